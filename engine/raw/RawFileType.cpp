#include "engine/raw/RawFileType.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace keldrin {
namespace {

struct BuiltInType {
    const char* extension;
    const char* description;
};

constexpr BuiltInType kBuiltIn[kRawBuiltInTypeCount] = {
    {"Raw", "Raw"},
    {"3DS", "3DS file"},
    {"3GP", "3GP Multimedia file"},
    {"ADP", "Access Project file"},
    {"ANI", "ANI file"},
    {"AI", "Adobe Illustrator file"},
    {"ASF", "Audio Streaming Format file"},
    {"AU", "AU file"},
    {"AVI", "Audio Video Interleave file"},
    {"BMP", "Bitmap file"},
    {"CAB", "Cabinet file"},
    {"CDR", "COREL Darw file"},
    {"CHM", "CHM file"},
    {"CLK", "Corel Draw Corel RAVE Image file"},
    {"CMX", "Corel Draw Vector Image file"},
    {"CPT", "Corel Photo Paint Image file"},
    {"CRW", "Canon Raw graphics file"},
    {"CSL", "CSL file"},
    {"CUR", "Cursor file"},
    {"DBX", "Outlook Express Email file"},
    {"DLL", "DLL file"},
    {"DOC", "Microsoft Word Document"},
    {"DWG", "AutoCAD Drawing file"},
    {"DXF", "AutoCad DX File"},
    {"EMF", "Enhanced Metafile"},
    {"EPS", "Encapsulated Postscript file"},
    {"EXE", "EXE file"},
    {"FH11", "Freehand 10 file"},
    {"GIF", "GIF graphics file"},
    {"GZ", "GZIP compression file"},
    {"HLP", "Help file"},
    {"HTM", "HTML Documents file"},
    {"ICO", "Icon file"},
    {"JPG", "JPEG Graphics file"},
    {"LZH", "LZH compression file"},
    {"MAX", "3d Studio Max file"},
    {"MID", "Musical Instrument Digital Interface file"},
    {"MDB", "Access Database file"},
    {"MNY", "Microsoft Money file"},
    {"MOF", "MOF file"},
    {"MOV", "MOV Multimedia file"},
    {"MP3", "MP3 Music file"},
    {"MP4", "MP4 Multimedia file"},
    {"MPP", "Microsoft Project file"},
    {"OLE", "Compound file"},
    {"ONE", "Microsoft OneNote file"},
    {"PDF", "Adobe Portable Document"},
    {"PNG", "Portable Network Graphic file"},
    {"PPT", "Microsoft PowerPoint Presentation file"},
    {"PUB", "Microsoft Publisher Document"},
    {"PSD", "Adobe Photoshop file"},
    {"PSP", "Paint Shop Pro file"},
    {"PST", "Outlook Email file"},
    {"QPW", "QuattroPro 7 File"},
    {"RAR", "RAR compression file"},
    {"RIFF", "RIFF Multimedia file"},
    {"RTF", "Rich Text Document"},
    {"SHW", "Corel Presentation File"},
    {"SWF", "ShockWave Flash file"},
    {"TAR", "TAR archive file"},
    {"TIF", "Tagged Image File"},
    {"TTF", "True Type Font file"},
    {"VSD", "Microsoft Visio Drawing"},
    {"WAV", "WAVE Multimedia file"},
    {"WPD", "WordPerfect file"},
    {"WPG", "WordPerfect Documents and Graphics v8"},
    {"WMF", "WMF Multimedia file"},
    {"XLS", "Microsoft Excel XML Documents"},
    {"ZIP", "Zip compression file"},
};

struct CustomTables {
    std::array<std::array<char, kRawCustomExtensionCapacity + 1>,
               kLastCustomRawType - kFirstCustomRawType + 1>
        extension{};
    std::array<std::array<char, kRawDescriptionCapacity + 1>, kLastCustomRawType - kFirstCustomRawType + 1>
        description{};
};

CustomTables& Custom() {
    static CustomTables tables;
    return tables;
}

template <size_t N>
void CopyCut(std::array<char, N>& to, std::string_view from) {
    const size_t n = std::min(from.size(), N - 1);
    std::memcpy(to.data(), from.data(), n);
    to[n] = '\0';
}

bool SameText(std::string_view a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

const char* RawFileType::Extension(int index) {
    if (index >= 0 && index < kRawBuiltInTypeCount) return kBuiltIn[index].extension;
    if (index >= kFirstCustomRawType && index <= kLastCustomRawType)
        return Custom().extension[index - kFirstCustomRawType].data();
    return "";
}

const char* RawFileType::Description(int index) {
    if (index >= 0 && index < kRawBuiltInTypeCount) return kBuiltIn[index].description;
    if (index >= kFirstCustomRawType && index <= kLastCustomRawType)
        return Custom().description[index - kFirstCustomRawType].data();
    return "";
}

int RawFileType::AddCustomType(std::string_view extension, std::string_view description) {
    if (extension.empty()) return -1;
    CustomTables& t = Custom();
    for (size_t i = 0; i < t.extension.size(); ++i) {
        if (t.extension[i][0] != '\0') continue;
        CopyCut(t.extension[i], extension);
        CopyCut(t.description[i], description);
        return kFirstCustomRawType + static_cast<int>(i);
    }
    return -1;
}

std::vector<int> RawFileType::CustomTypes() {
    std::vector<int> types;
    for (int type = kFirstCustomRawType; type <= kLastCustomRawType && IsRegistered(type); ++type)
        types.push_back(type);
    return types;
}

void RawFileType::ClearCustomTypes() {
    Custom() = CustomTables{};
}

namespace {

// An extension of up to 8 characters, lowercased, in one number; nullopt for longer ones.
std::optional<uint64_t> ExtensionKey(std::string_view extension) {
    if (extension.size() > 8) return std::nullopt;
    uint64_t key = 0;
    for (size_t i = 0; i < extension.size(); ++i)
        key |= uint64_t{static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(extension[i])))}
               << (8 * i);
    return key;
}

// The built-in types by extension key, the first type of an extension kept: the scans look up the
// extension of every file entry they meet, so this is a binary search, not a walk of the list.
const std::vector<std::pair<uint64_t, int>>& BuiltInByKey() {
    static const std::vector<std::pair<uint64_t, int>> table = [] {
        std::vector<std::pair<uint64_t, int>> t;
        for (int i = 0; i < kRawBuiltInTypeCount; ++i)
            if (const auto key = ExtensionKey(kBuiltIn[i].extension)) t.emplace_back(*key, i);
        std::stable_sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        t.erase(
            std::unique(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
            t.end());
        return t;
    }();
    return table;
}

}  // namespace

int RawFileType::FindByExtension(std::string_view extension) {
    if (extension.empty()) return -1;
    if (const auto key = ExtensionKey(extension)) {
        const auto& table = BuiltInByKey();
        const auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(*key, -1));
        if (it != table.end() && it->first == *key) return it->second;
    } else {
        for (int i = 0; i < kRawBuiltInTypeCount; ++i)
            if (SameText(extension, kBuiltIn[i].extension)) return i;
    }
    // Custom types fill their slots in order and are only ever cleared together: the first empty
    // slot ends them.
    const CustomTables& custom = Custom();
    for (size_t i = 0; i < custom.extension.size() && custom.extension[i][0] != '\0'; ++i)
        if (SameText(extension, custom.extension[i].data())) return kFirstCustomRawType + static_cast<int>(i);
    return -1;
}

}  // namespace keldrin
