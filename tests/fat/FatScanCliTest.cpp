// ls and recover --scan over the corpus's FAT volumes, run as a user would: the FAT candidate the
// scan finds lists every file the quick build lists, and its files come out byte for byte alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/RunCli.h"
#include "tests/support/TestFiles.h"

namespace keldrin::fat {
namespace {

namespace fs = std::filesystem;
using keldrin::testing::Capture;
using keldrin::testing::CliRun;
using keldrin::testing::RunCli;
using keldrin::testing::ScopedTempDir;
using keldrin::testing::Shell;

// The listing's lines; of a scan's listing only those under top, with top taken off.
std::vector<std::string> Lines(const std::string& text, const std::string& top = {}) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        from = end + 1;
        if (!top.empty()) {
            const size_t at = line.find("\t" + top);
            if (at == std::string::npos) continue;
            line.erase(at + 1, top.size());
            if (line.back() == '\t') continue;  // the top folder itself
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(FatScanCli, ScannedVolumeListsAndRecoversWhatTheQuickBuildDoes) {
    struct Case {
        const char* image;
        const char* top;
    };
    for (const Case& c :
         {Case{"rust-fatfs/fat12.img", "1 FAT12/"}, Case{"dfir_ntfs/fat16.raw.gz", "1 FAT16/"}}) {
        SCOPED_TRACE(c.image);
        const fs::path source = fs::path(KELDRIN_CORPUS_DIR) / c.image;
        if (!fs::is_regular_file(source)) GTEST_SKIP() << "corpus image missing";
        ScopedTempDir dir;
        const fs::path image = dir.path() / "volume.img";
        ASSERT_TRUE(Shell("gzip -dcf '" + source.string() + "' >'" + image.string() + "'"));

        const CliRun quick = RunCli({"ls", image.string(), "--all"});
        ASSERT_EQ(quick.status, 0) << quick.err;
        const CliRun scanned = RunCli({"ls", image.string(), "--scan", "--all"});
        ASSERT_EQ(scanned.status, 0) << scanned.err;
        const std::vector<std::string> found = Lines(scanned.out, c.top);
        for (const std::string& line : Lines(quick.out))
            EXPECT_NE(std::find(found.begin(), found.end(), line), found.end()) << line;

        const fs::path out = dir.path() / "out";
        ASSERT_EQ(
            RunCli({"recover", image.string(), "--all", "--out", (out / "quick").string(), "--no-hashes"})
                .status,
            0);
        const CliRun recovered =
            RunCli({"recover", image.string(), "--scan", "--all", "--out", (out / "scan").string()});
        ASSERT_EQ(recovered.status, 0) << recovered.err;
        // Every file the quick build wrote (into the one folder named after the volume) is among
        // those of the scan's volume, byte for byte.
        const std::string scanRoot = (out / "scan" / "Root" / std::string(c.top)).string();
        EXPECT_EQ(Capture("cd '" + (out / "quick").string() +
                          "'/* && test \"$(find . -type f | wc -l)\" -gt 0 && " +
                          "find . -type f -exec sh -c 'cmp -s \"$1\" \"$0/$1\" || echo differs \"$1\"' '" +
                          scanRoot + "' {} \\; && echo checked"),
                  "checked");
    }
}

// The candidate's property list travels in the JSON form, in order, for the window and scripts.
TEST(FatScanCli, ScanJsonCarriesThePropertyRows) {
    const fs::path source = fs::path(KELDRIN_CORPUS_DIR) / "dfir_ntfs/fat16.raw.gz";
    if (!fs::is_regular_file(source)) GTEST_SKIP() << "corpus image missing";
    ScopedTempDir dir;
    const fs::path image = dir.path() / "volume.img";
    ASSERT_TRUE(Shell("gzip -dcf '" + source.string() + "' >'" + image.string() + "'"));
    const CliRun scan = RunCli({"scan", image.string(), "--format", "json"});
    ASSERT_EQ(scan.status, 0) << scan.err;
    EXPECT_NE(
        scan.out.find(
            "\"properties\":[[\"Rank\",\"100%\"],[\"File System\",\"FAT16\"],[\"From FAT32 DBR\",\"-\"]"),
        std::string::npos)
        << scan.out;
    EXPECT_NE(scan.out.find("[\"From FAT16 DBR\",\"Yes\"]"), std::string::npos);
    EXPECT_NE(scan.out.find("[\"Partition Start Sector\",\"0\"]"), std::string::npos);
}

}  // namespace
}  // namespace keldrin::fat
