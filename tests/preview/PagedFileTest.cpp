// The text and hex pages: the line index (line feeds, the forced break, a double-byte character at
// the break), the hex layout at the edges of a line, the read window moving through the file, and
// the place kept when the view switches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/preview/PagedFile.h"
#include "engine/preview/PreviewChecks.h"
#include "tests/support/TestFiles.h"

namespace keldrin::preview {
namespace {

namespace fs = std::filesystem;
using testing::ScopedTempDir;

fs::path WriteFile(const ScopedTempDir& dir, const std::string& bytes) {
    static int count = 0;
    const fs::path path = dir.path() / ("f" + std::to_string(count++));
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(PagedFile, LineStartsBreakAtLineFeedsAnd160BytesWithoutSplittingACharacter) {
    const std::string dbcs = "\x82\xA0";
    const struct {
        const char* label;
        std::string bytes;
        std::vector<uint64_t> starts;
    } cases[] = {
        {"empty", "", {0}},
        {"one byte", "a", {0, 1}},
        {"line feeds", "a\nbb\n", {0, 2, 5}},
        {"no final line feed", "a\nbc", {0, 2, 4}},
        {"blank lines", "\n\n\n", {0, 1, 2, 3}},
        // The first forced line is 160 bytes, then each break is 159 bytes after the last one.
        {"forced breaks", std::string(400, 'x'), {0, 160, 319, 400}},
        {"line feed at the break", std::string(159, 'x') + "\n" + "y", {0, 160, 161}},
        {"character ends at the break", std::string(158, 'a') + dbcs + "zz", {0, 160, 162}},
        {"character crosses the break", std::string(159, 'a') + dbcs + "zz", {0, 159, 163}},
        // An even run before the crossing character: still one byte back.
        {"run of characters crosses the break",
         std::string(155, 'a') + dbcs + dbcs + dbcs + "zz",
         {0, 159, 163}},
    };
    ScopedTempDir dir;
    for (const auto& c : cases) {
        for (const size_t window : {kReadWindowBytes, size_t{7}}) {
            PagedFile file(window);
            ASSERT_TRUE(file.Open(WriteFile(dir, c.bytes).string())) << c.label;
            EXPECT_EQ(BuildLineStarts(file), c.starts) << c.label << ", window " << window;
        }
    }
}

TEST(PagedFile, TextPageShowsControlBytesAsBlanksAndLeavesOutUnreadableLines) {
    ScopedTempDir dir;
    PagedFile file(8);
    ASSERT_TRUE(file.Open(WriteFile(dir, std::string("ab\tc\r\n\x01z\nlast", 13)).string()));
    const std::vector<uint64_t> starts = BuildLineStarts(file);
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(TextPage(file, starts, 0, 10), "ab c\n z\nlast\n");
    EXPECT_EQ(TextPage(file, starts, 1, 1), " z\n");
    EXPECT_EQ(TextPage(file, starts, 3, 5), "");
    // A line longer than the read window cannot be read and is left out, never shown garbled.
    PagedFile small(4);
    ASSERT_TRUE(small.Open(WriteFile(dir, "0123456789\nab").string()));
    EXPECT_EQ(TextPage(small, BuildLineStarts(small), 0, 10), "ab\n");
}

TEST(PagedFile, HexPageAtTheEdgesOfALine) {
    ScopedTempDir dir;
    std::string bytes;
    for (int i = 0; i < 17; ++i) bytes.push_back(static_cast<char>(i == 1 ? 'A' : i == 2 ? 0x7F : 0x30 + i));
    const std::string full = "00000000  30 41 7F 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F  0A.3456789:;<=>?\n";
    const struct {
        size_t length;
        uint64_t lines;
        std::string page;
    } cases[] = {
        {0, 0, ""},
        {15, 1, "00000000  30 41 7F 33 34 35 36 37 38 39 3A 3B 3C 3D 3E     0A.3456789:;<=>\n"},
        {16, 1, full},
        {17, 2, full + "00000010  40                                               @\n"},
    };
    for (const auto& c : cases) {
        PagedFile file;
        ASSERT_TRUE(file.Open(WriteFile(dir, bytes.substr(0, c.length)).string()));
        EXPECT_EQ(HexLineCount(file.Length()), c.lines) << c.length;
        EXPECT_EQ(HexPage(file, 0, 100), c.page) << c.length;
    }
    // Columns line up with the header.
    EXPECT_EQ(HexHeader().find("00 01"), full.find("30 41"));
}

TEST(PagedFile, TopIsClampedSoThatTheLastPageIsFull) {
    const struct {
        uint64_t top, lines, perPage, expected;
    } cases[] = {
        {0, 0, 10, 0}, {0, 5, 10, 0}, {3, 5, 10, 0}, {0, 100, 10, 0}, {90, 100, 10, 90}, {95, 100, 10, 90},
    };
    for (const auto& c : cases) EXPECT_EQ(ClampTop(c.top, c.lines, c.perPage), c.expected) << c.top;
}

TEST(PagedFile, SwitchingViewsKeepsThePlace) {
    ScopedTempDir dir;
    // Lines of 1, 40, 3 and 200 bytes (the last broken 159 bytes after its line feed), so hex lines and text
    // lines differ.
    std::string bytes = "\n" + std::string(39, 'a') + "\n" + "bb\n" + std::string(200, 'c');
    PagedFile file;
    ASSERT_TRUE(file.Open(WriteFile(dir, bytes).string()));
    const std::vector<uint64_t> starts = BuildLineStarts(file);
    ASSERT_EQ(starts, (std::vector<uint64_t>{0, 1, 41, 44, 203, 244}));
    EXPECT_EQ(HexLineOfTextLine(starts, 2), 2u);  // offset 41
    EXPECT_EQ(HexLineOfTextLine(starts, 4), 12u);
    EXPECT_EQ(TextLineOfHexLine(starts, 0), 0u);
    EXPECT_EQ(TextLineOfHexLine(starts, 1), 1u);   // offset 16, inside the second line
    EXPECT_EQ(TextLineOfHexLine(starts, 2), 1u);   // offset 32
    EXPECT_EQ(TextLineOfHexLine(starts, 3), 3u);   // offset 48
    EXPECT_EQ(TextLineOfHexLine(starts, 15), 4u);  // offset 240, the last line
    EXPECT_EQ(TextLineOfHexLine(starts, 99), 4u);
    // Every way there and back lands on the line that holds the place.
    for (uint64_t line = 0; line + 1 < starts.size(); ++line)
        EXPECT_EQ(TextLineOfHexLine(starts, HexLineOfTextLine(starts, line)),
                  TextLineOfHexLine(starts, starts[line] / kHexBytesPerLine))
            << line;
}

TEST(PagedFile, RefusesFilesBeyondTheLimitAndReadsOnlyInside) {
    ScopedTempDir dir;
    const fs::path path = dir.path() / "sparse";
    std::ofstream(path).close();
    for (const uint64_t length : {kMaxPreviewBytes, kMaxPreviewBytes + 1}) {
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0);
        PagedFile file;
        EXPECT_EQ(file.Open(path.string()), length <= kMaxPreviewBytes) << length;
    }
    PagedFile file(4);
    ASSERT_TRUE(file.Open(WriteFile(dir, "0123456789").string()));
    EXPECT_EQ(file.Read(10, 1), nullptr);
    EXPECT_EQ(file.Read(8, 3), nullptr);
    EXPECT_EQ(file.Read(0, 5), nullptr);  // more than the window
    ASSERT_NE(file.Read(8, 2), nullptr);
    EXPECT_EQ(*file.Read(8, 2), '8');
    ASSERT_NE(file.Read(1, 1), nullptr);
    EXPECT_EQ(*file.Read(1, 1), '1');
    PagedFile none;
    EXPECT_FALSE(none.Open((dir.path() / "missing").string()));
    EXPECT_EQ(none.Read(0, 1), nullptr);
}

}  // namespace
}  // namespace keldrin::preview
