/*
 * Tests CFATDirEntry's reading of 32-byte directory entries and AssembleEntryName's joining of
 * long-name pieces, over entries that WriteEntry writes into byte vectors. Short-name formatting
 * is checked against the deleted mark, the case flags, labels and the OEM code page chosen in the
 * global ScanSettings. Validity is checked against the cluster rule, the name bytes and the date
 * and time checks those settings switch on and off. The fixture resets those settings after each
 * test because the tests change them in place.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "engine/fat/FATDirEntry.h"
#include "engine/fat/OemCodePage.h"
#include "shared/ScanSettings.h"
#include "tests/fat/FatTestImage.h"

namespace keldrin::fat {
namespace {

using test::EntrySpec;
using test::WriteEntry;

// Room for 32 slots, then shrunk to the slots WriteEntry used (long pieces plus the short entry);
// a 312-character name needs 25.
std::vector<uint8_t> Entry(const EntrySpec& spec) {
    std::vector<uint8_t> bytes(32 * kDirEntrySize, 0);
    bytes.resize(WriteEntry(bytes.data(), spec) * kDirEntrySize);
    return bytes;
}

// Stores v little-endian into two bytes, like Set16 in the boot record test.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Restores the date and time checks whatever a test did to them.
class FatDirEntryTest : public ::testing::Test {
  protected:
    void TearDown() override {
        GetScanSettings().fatCheckDate = true;
        GetScanSettings().fatCheckTime = true;
        // The code page goes back to a default-constructed ScanSettings' value.
        GetScanSettings().fatCodePage = ScanSettings().fatCodePage;
    }
};

TEST_F(FatDirEntryTest, ShortNames) {
    struct Case {
        const char* stored;
        uint8_t first;  // 0: as stored
        uint8_t caseFlags;
        bool asLabel;
        const char* shown;
    };
    // A deleted mark shows as '#'. A label joins base and extension with no dot and ignores the
    // case flags ("NOTESTXT"). The two flags lower the base and the extension separately.
    const Case cases[] = {
        {"FOO     TXT", 0, 0, false, "FOO.TXT"},
        {"README     ", 0, 0, false, "README"},
        {"FOO     TXT", kDeletedMark, 0, false, "#OO.TXT"},
        {"MY DISK    ", 0, 0, true, "MY DISK"},
        {"HELLOWORLD1", 0, 0, true, "HELLOWORLD1"},
        {"NOTES   TXT", 0, kLowerCaseBase, false, "notes.TXT"},
        {"NOTES   TXT", 0, kLowerCaseBase | kLowerCaseExtension, false, "notes.txt"},
        {"NOTES   TXT", 0, kLowerCaseBase | kLowerCaseExtension, true, "NOTESTXT"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Entry({c.stored, c.asLabel ? kEntryAttrLabel : kEntryAttrArchive});
        // A zero first byte leaves the stored name as written.
        if (c.first) bytes[dirent::kName] = c.first;
        bytes[dirent::kCaseFlags] = c.caseFlags;
        EXPECT_EQ(CFATDirEntry(bytes).FormatShortName(c.asLabel), c.shown) << c.stored;
    }
}

// Short names hold bytes of the OEM code page they were written under; they used to be read as
// Latin-1 ("CAF\u0090.TXT" for CP850's "CAFÉ.TXT").
TEST_F(FatDirEntryTest, ShortNamesThroughTheCodePage) {
    struct Case {
        const char* codePage;
        const char* stored;
        uint8_t caseFlags;
        bool asLabel;
        const char* shown;
    };
    // Lowering affects only ASCII, so "cafÉ.txt" keeps its É. A lone lead byte and a byte the page
    // leaves empty both show as '_'.
    const Case cases[] = {
        {"CP850", "CAF\x90    TXT", 0, false, "CAFÉ.TXT"},
        {"CP850", "M\x81LLER  DOC", 0, false, "MüLLER.DOC"},
        {"CP850", "NOTE    \x82T ", 0, false, "NOTE.éT"},
        {"CP850", "\x05TE     TXT", 0, false, "ÕTE.TXT"},  // 0x05 stands for a first 0xE5
        {"CP850", "\xE5TE     TXT", 0, false, "#TE.TXT"},  // the deleted mark
        {"CP850", "CAF\x90    TXT", kLowerCaseBase | kLowerCaseExtension, false, "cafÉ.txt"},
        {"CP850", "D\x9BGN     ", 0, true, "DøGN"},
        {"CP437", "D\x9BGN     ", 0, true, "D¢GN"},
        {"CP437", "\x05       TXT", 0, false, "σ.TXT"},
        {"CP866", "\x8F\xE0\xA8\xA2\xA5\xE2  TXT", 0, false, "Привет.TXT"},
        {"CP932", "\x83\x65\x83\x58\x83\x67  TXT", 0, false, "テスト.TXT"},
        {"CP932", "AB\x83     TXT", 0, false, "AB_.TXT"},               // a lead byte without its second
        {"CP874", "AB\xDB     TXT", 0, false, "AB_.TXT"},               // a byte the page leaves empty
        {"NO-SUCH-PAGE", "CAF\x90    TXT", 0, false, "CAF\u0090.TXT"},  // Latin-1 then
    };
    // The setting is changed in place for each row; the fixture restores it afterwards.
    for (const Case& c : cases) {
        GetScanSettings().fatCodePage = c.codePage;
        std::vector<uint8_t> bytes = Entry({c.stored, c.asLabel ? kEntryAttrLabel : kEntryAttrArchive});
        bytes[dirent::kCaseFlags] = c.caseFlags;
        EXPECT_EQ(CFATDirEntry(bytes).FormatShortName(c.asLabel), c.shown) << c.codePage << " " << c.stored;
    }
    // Lookup ignores case, since "cp437" is accepted like "CP850".
    EXPECT_TRUE(IsKnownCodePage("CP850"));
    EXPECT_TRUE(IsKnownCodePage("cp437"));
    EXPECT_FALSE(IsKnownCodePage("NO-SUCH-PAGE"));
    EXPECT_FALSE(IsKnownCodePage(""));
    EXPECT_FALSE(IsKnownCodePage("UTF-16"));  // not ASCII below 0x80
}

TEST_F(FatDirEntryTest, KindsAndFields) {
    std::vector<uint8_t> dot = Entry({".", kEntryAttrDirectory, 7});
    std::vector<uint8_t> dotDot = Entry({"..", kEntryAttrDirectory, 0});
    std::vector<uint8_t> file = Entry({".", kEntryAttrArchive, 7});
    EXPECT_TRUE(CFATDirEntry(dot).IsDot());
    EXPECT_FALSE(CFATDirEntry(dot).IsDotDot());
    EXPECT_TRUE(CFATDirEntry(dotDot).IsDotDot());
    EXPECT_FALSE(CFATDirEntry(file).IsDot());  // no folder bit
    // This cluster needs the high word, so GetFirstCluster joins the high and low words.
    std::vector<uint8_t> big = Entry({"BIG     BIN", kEntryAttrArchive, 0x00123456, 0xFFFFFFFF});
    EXPECT_EQ(CFATDirEntry(big).GetFirstCluster(), 0x00123456u);
    EXPECT_EQ(CFATDirEntry(big).GetSize(), 0xFFFFFFFFu);
    // A view over a cut entry reads zeros past the cut, never the bytes that follow it.
    const CFATDirEntry cut(std::span<const uint8_t>(big).first(dirent::kFirstClusterHigh));
    EXPECT_EQ(cut.FormatShortName(false), "BIG.BIN");
    EXPECT_EQ(cut.GetFirstCluster(), 0u);
    EXPECT_EQ(cut.GetSize(), 0u);
    // Three bytes are not enough for an entry to be valid.
    EXPECT_FALSE(CFATDirEntry(std::span<const uint8_t>(big).first(3)).IsValid(false));
}

TEST_F(FatDirEntryTest, Validity) {
    struct Case {
        const char* what;
        EntrySpec spec;
        bool checkClusters;
        bool valid;
    };
    // With the cluster rule on, a file of size 0 that names a cluster fails, and so does a file
    // with a size and no cluster. A folder with a size and a high cluster word fails. Labels and a
    // 0x05 first byte pass, while a leading blank, '?' or a control byte fails.
    const Case cases[] = {
        {"a file", {"FILE    TXT", kEntryAttrArchive, 5, 100}, true, true},
        {"a file of size 0 at cluster 5", {"FILE    TXT", kEntryAttrArchive, 5, 0}, true, false},
        {"the same without the cluster rule", {"FILE    TXT", kEntryAttrArchive, 5, 0}, false, true},
        {"a file with size and no cluster", {"FILE    TXT", kEntryAttrArchive, 0, 10}, true, false},
        {"an empty file", {"FILE    TXT", kEntryAttrArchive, 0, 0}, true, true},
        {"a folder of size 0", {"DIR        ", kEntryAttrDirectory, 9, 0}, true, true},
        {"a folder with size and a high cluster word",
         {"DIR        ", kEntryAttrDirectory, 0x10009, 512},
         true,
         false},
        {"attribute 0x40", {"FILE    TXT", kEntryAttrArchive | kEntryAttrNeverValid, 5, 1}, false, false},
        {"a label", {"MY LABEL   ", kEntryAttrLabel}, false, true},
        {"a leading blank", {" FILE   TXT", kEntryAttrArchive}, false, false},
        {"a '?' in the name", {"FI?E    TXT", kEntryAttrArchive}, false, false},
        {"a control byte",
         {"FI\x05"
          "E    TXT",
          kEntryAttrArchive},
         false,
         false},
        {"0x05 first, standing for 0xE5", {"\x05TE     TXT", kEntryAttrArchive}, false, true},
        {"an end marker", {"", kEndMark}, false, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Entry(c.spec);
        EXPECT_EQ(CFATDirEntry(bytes).IsValid(c.checkClusters), c.valid) << c.what;
    }
    // WriteEntry puts the long-name pieces before the short entry, so this view starts on a piece,
    // which IsValid accepts.
    std::vector<uint8_t> piece = Entry({"LONG    TXT", kEntryAttrArchive, 5, 1, 0, 0, u"x"});
    EXPECT_TRUE(CFATDirEntry(piece).IsValid(true));  // a long-name piece passes as it is
}

TEST_F(FatDirEntryTest, DateAndTimeChecksFollowTheSettings) {
    std::vector<uint8_t> bytes = Entry({"FILE    TXT", kEntryAttrArchive, 5, 1});
    // The entry reads straight from the vector: later Put16 writes change what IsValid sees, and
    // the vector never resizes.
    const CFATDirEntry entry(bytes);
    Put16(bytes, dirent::kCreationDate, 0);  // creation date 0 passes
    EXPECT_TRUE(entry.IsValid(false));
    // The date packs the year offset from bit 9, the month from bit 5 and the day from bit 0, so
    // this is month 13, day 1.
    Put16(bytes, dirent::kCreationDate, (40 << 9) | (13 << 5) | 1);  // month 13
    EXPECT_FALSE(entry.IsValid(false));
    GetScanSettings().fatCheckDate = false;
    EXPECT_TRUE(entry.IsValid(false));
    // The hour sits from bit 11, so 24 is out of range; the bad date no longer matters with the
    // date check off.
    Put16(bytes, dirent::kWriteTime, (24 << 11));  // hour 24
    EXPECT_FALSE(entry.IsValid(false));
    GetScanSettings().fatCheckTime = false;
    EXPECT_TRUE(entry.IsValid(false));
    GetScanSettings().fatCheckDate = true;
    // With the date check back on, month 1 day 0 fails; hour 24 still passes since the time check
    // stays off.
    Put16(bytes, dirent::kCreationDate, (40 << 9) | (1 << 5));  // day 0
    EXPECT_FALSE(entry.IsValid(false));
}

TEST_F(FatDirEntryTest, LongNames) {
    struct Case {
        const char* what;
        EntrySpec spec;
        std::string name;
    };
    const Case cases[] = {
        {"a long name over two pieces",
         {"LONGFI~1TXT", kEntryAttrArchive, 5, 1, 0, 0, u"long file name.txt"},
         "long file name.txt"},
        {"exactly one piece",
         {"ABCDEF~1TXT", kEntryAttrArchive, 5, 1, 0, 0, u"abcdefghi.txt"},
         "abcdefghi.txt"},
        {"Cyrillic and Japanese to UTF-8",
         {"12345~1 TXT", kEntryAttrArchive, 5, 1, 0, 0, u"привет日本.txt"},
         "привет日本.txt"},
        {"a character outside the BMP",
         {"EMOJI~1 TXT", kEntryAttrArchive, 5, 1, 0, 0, u"a\U0001F600.txt"},
         "a\xF0\x9F\x98\x80.txt"},
        {"a ':' falls back to the short name",
         {"BADNAM~1TXT", kEntryAttrArchive, 5, 1, 0, 0, u"bad:name.txt"},
         "BADNAM~1.TXT"},
        {"no pieces", {"PLAIN   TXT", kEntryAttrArchive, 5, 1}, "PLAIN.TXT"},
        {"a deleted entry keeps its long name",
         {"\xE5"
          "ELETE~1TXT",
          kEntryAttrArchive, 5, 1, 0, 0, u"deleted one.txt"},
         "deleted one.txt"},
    };
    // "abcdefghi.txt" is 13 characters, exactly one piece, and the 18-character name needs two.
    // U+1F600 comes back as a four-byte UTF-8 sequence.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Entry(c.spec);
        std::string name;
        ASSERT_TRUE(AssembleEntryName(bytes, name)) << c.what;
        EXPECT_EQ(name, c.name) << c.what;
    }
    // Pieces without their short entry give no name.
    std::vector<uint8_t> bytes = Entry({"LONGFI~1TXT", kEntryAttrArchive, 5, 1, 0, 0, u"long file name.txt"});
    std::string name;
    // Dropping the last 32 bytes removes the short entry and leaves only the pieces.
    EXPECT_FALSE(
        AssembleEntryName(std::span<const uint8_t>(bytes).first(bytes.size() - kDirEntrySize), name));
}

TEST_F(FatDirEntryTest, OverlongNamesAreCutOnACharacterBoundary) {
    // 24 pieces of Cyrillic: 312 characters, 624 bytes of UTF-8.
    std::u16string units(312, u'ж');
    std::vector<uint8_t> bytes = Entry({"LONG~1     ", kEntryAttrArchive, 5, 1, 0, 0, units});
    std::string name;
    ASSERT_TRUE(AssembleEntryName(bytes, name));
    // 312 two-byte characters, 624 bytes, are cut to 518 bytes: 259 whole characters with no
    // sequence split.
    EXPECT_EQ(name.size(), 518u);
    // "ж" is two bytes of UTF-8, so these first two bytes must form one whole character.
    EXPECT_EQ(name.substr(0, 2), "ж");
}

}  // namespace
}  // namespace keldrin::fat
