/*
 * Checks that SafeFileName keeps a name inside its folder by escaping separators, dot names, the
 * empty name and control bytes, and that it shortens long names on a character boundary.
 */
#include <gtest/gtest.h>

#include "engine/output/SafeName.h"

namespace keldrin::output {
namespace {

TEST(SafeFileName, NamesNeverLeaveTheirFolder) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"report.doc", "report.doc"},
        {"..", "_.."},
        {".", "_."},
        {"", "_"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"/abs", "_abs"},
        {std::string("nul\0byte", 8), "nul_byte"},
        {"Größe.txt", "Größe.txt"},
        {"a\tb\nc\x1b[31m\x7f.txt", "a_b_c_[31m_.txt"},
        {"\n", "_"},
        {"csi\xc2\x9b"
         "31m \xc2\xa0nbsp \xc2",
         "csi_31m \xc2\xa0nbsp \xc2"},  // C1 CSI; no-break space stays
    };
    for (const Case& c : cases) EXPECT_EQ(SafeFileName(c.in), c.out) << c.in;
}

TEST(SafeFileName, LongNamesAreCutOnACharacterKeepingTheExtension) {
    std::string name;
    for (int i = 0; i < 200; ++i) name += "ä";  // 400 bytes
    const std::string safe = SafeFileName(name + ".jpeg");
    EXPECT_LE(safe.size(), kMaxNameBytes);
    EXPECT_EQ(safe.substr(safe.size() - 5), ".jpeg");
    // 400 bytes of two-byte letters plus ".jpeg" exceed the limit. A cut on a letter boundary
    // keeps an even count of bytes before the five-byte extension, so the total is odd.
    EXPECT_EQ(safe.size() % 2, 1u);  // whole two-byte letters plus ".jpeg"
    // A "." far from the end is no extension to keep.
    const std::string dotted = SafeFileName("a." + std::string(300, 'b'));
    EXPECT_EQ(dotted.size(), kMaxNameBytes);
    // The dot sits at byte 1, so the name is cut to the limit from its end and its start is kept
    // unchanged.
    EXPECT_EQ(dotted.substr(0, 3), "a.b");
}

}  // namespace
}  // namespace keldrin::output
