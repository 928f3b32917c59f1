/*
 * Holds the fixed RAW type groups that the options dialog lists as a tree, and turns the types
 * ticked there into the list stored in the RAW settings. The group table is built once, on the
 * first call, and every later call gets the same list by reference. ChosenTypesFromTicked keeps
 * the ticked types in their order and appends a companion type after certain of them.
 */
#include "ui/controller/RawTypeGroups.h"

#include <algorithm>
#include <iterator>

#include "ui/controller/Messages.h"

namespace keldrin::ui {

namespace {
constexpr int kOleType = 44;
constexpr int kPdfType = 46;
constexpr int kAiType = 5;
constexpr int kOleStoredTypes[] = {39, 21, 67, 48, 35, 62, 64, 57, 65, 49, 53, 43, 3};
}  // namespace

const std::vector<RawTypeGroup>& RawTypeGroups() {
    static const std::vector<RawTypeGroup> groups = {
        {QT_TRANSLATE_NOOP("Keldrin", "Graphics"),
         "file.bmp",
         {35, 4, 5, 9, 11, 13, 14, 15, 16, 18, 22, 23, 24, 25, 27, 28, 32, 33, 47, 50, 51, 53, 57, 60}},
        {QT_TRANSLATE_NOOP("Keldrin", "Documents"),
         "file.doc",
         {21, 30, 31, 39, 43, 45, 46, 48, 49, 56, 61, 62, 64, 65, 67}},
        {QT_TRANSLATE_NOOP("Keldrin", "Archives"), "file.cab", {1, 10, 12, 17, 29, 34, 54, 59, 68}},
        {QT_TRANSLATE_NOOP("Keldrin", "Multimedia"), "file.wav", {2, 6, 7, 8, 36, 40, 41, 42, 58, 63, 66}},
        {QT_TRANSLATE_NOOP("Keldrin", "Email"), "file.pst", {19, 52}},
        {QT_TRANSLATE_NOOP("Keldrin", "Databases and Financials"), "file.mdb", {3, 37, 38}},
    };
    return groups;
}

std::vector<int> ChosenTypesFromTicked(const std::vector<int>& ticked, bool typeFilterOn, bool rawOnly) {
    std::vector<int> chosen = ticked;
    // With a file-type choice active and RAW-only off, the ticked list comes back unchanged.
    if (typeFilterOn && !rawOnly) return chosen;
    // Each matching ticked type appends its companion at the end, once per type. Ticked {39, 5,
    // 21} gives {39, 5, 21, kOleType, kPdfType, kOleType}, so the OLE type can appear more than
    // once.
    for (int type : ticked) {
        if (std::find(std::begin(kOleStoredTypes), std::end(kOleStoredTypes), type) !=
            std::end(kOleStoredTypes))
            chosen.push_back(kOleType);
        else if (type == kAiType)
            chosen.push_back(kPdfType);
    }
    return chosen;
}

}  // namespace keldrin::ui
