// FAT short names are decoded through the OEM code page, CP850 unless --codepage names another:
// a name holding CP850's "É" (0x90) used to be listed without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/cli/RunCli.h"
#include "tests/support/TestFiles.h"

namespace keldrin::testing {
namespace {

namespace fs = std::filesystem;

// A 1.44 MB floppy holding one file whose short name is "CAF" 0x90 0x9B ".TXT": "CAFÉø.TXT" in
// CP850, "CAFÉ¢.TXT" in CP437. mtools writes the name in ASCII and the bytes are set after.
bool MakeFloppy(const fs::path& dir, std::string& image) {
    image = (dir / "floppy.img").string();
    const fs::path content = dir / "content.txt";
    std::ofstream(content) << "du lait\n";
    if (!Shell("mkfs.fat -C '" + image + "' 1440 >/dev/null 2>&1") ||
        !Shell("mcopy -i '" + image + "' '" + content.string() + "' ::/CAFEX.TXT"))
        return false;
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t at = bytes.find("CAFEX   TXT");
    if (at == std::string::npos) return false;
    file.seekp(static_cast<std::streamoff>(at + 3));
    file.write("\x90\x9B", 2);
    return static_cast<bool>(file);
}

TEST(CodePage, ShortNamesAreDecodedThroughTheChosenCodePage) {
    if (!HaveTool("mkfs.fat") || !HaveTool("mcopy")) GTEST_SKIP() << "needs mkfs.fat and mtools";
    ScopedTempDir dir;
    std::string image;
    ASSERT_TRUE(MakeFloppy(dir.path(), image));

    const CliRun standard = RunCli({"ls", image, "--all"});
    EXPECT_EQ(standard.status, 0) << standard.err;
    EXPECT_NE(standard.out.find("\tCAFÉø.TXT\n"), std::string::npos) << standard.out;
    const CliRun us = RunCli({"ls", image, "--all", "--codepage", "CP437"});
    EXPECT_EQ(us.status, 0) << us.err;
    EXPECT_NE(us.out.find("\tCAFÉ¢.TXT\n"), std::string::npos) << us.out;

    // The recovered file carries the decoded name.
    const fs::path out = dir.path() / "out";
    const CliRun recover = RunCli({"recover", image, "--all", "--out", out.string(), "--no-hashes"});
    EXPECT_EQ(recover.status, 0) << recover.err;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"CAFÉø.TXT"});

    // An unknown code page is a usage error, before anything is read or made.
    const fs::path refused = dir.path() / "refused";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"ls", image, "--codepage", "NO-SUCH-PAGE"},
          std::vector<std::string>{"recover", image, "--codepage", "NO-SUCH-PAGE", "--out", refused.string()},
          std::vector<std::string>{"info", image, "--codepage", "NO-SUCH-PAGE"}}) {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, 1) << arguments[0];
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_NE(run.err.find("unknown code page NO-SUCH-PAGE"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(refused));
}

}  // namespace
}  // namespace keldrin::testing
