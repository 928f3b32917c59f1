// cat writes one found file's bytes to standard output, byte for byte, refuses folders and paths
// that are not in the listing, and leaves nothing in its private temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/RunCli.h"
#include "tests/support/TestFiles.h"

namespace keldrin::testing {
namespace {

namespace fs = std::filesystem;

TEST(CatCommand, WritesTheFileAndRefusesWhatIsNoFile) {
    if (!HaveTool("mke2fs")) GTEST_SKIP() << "needs mke2fs";
    ScopedTempDir dir;
    const fs::path tree = dir.path() / "tree";
    fs::create_directories(tree / "sub");
    // Every byte value, over more than one block, so that a text-mode copy or a lost block shows.
    std::string big;
    for (int i = 0; i < 9000; ++i) big.push_back(static_cast<char>((i * 7) & 0xFF));
    std::ofstream(tree / "sub" / "big.bin", std::ios::binary) << big;
    std::ofstream(tree / "hello.txt") << "hello\n";
    const fs::path image = dir.path() / "cat.img";
    ASSERT_TRUE(Shell("mke2fs -q -F -t ext2 -b 1024 -d '" + tree.string() + "' '" + image.string() +
                      "' 2M >/dev/null 2>&1"));
    // The copies go below this folder; the child inherits it.
    const fs::path runtime = dir.path() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string errPart;
    } cases[] = {
        {{"hello.txt", "--all"}, 0, "hello\n", ""},
        {{"/sub//big.bin", "--all"}, 0, big, ""},
        {{"sub", "--all"}, 1, "", "is a folder"},
        {{"sub/none.bin", "--all"}, 1, "", "not in the listing"},
        // A live file is not in the deleted-files view, as with ls.
        {{"hello.txt"}, 1, "", "add --all"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"cat", image.string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const CliRun run = RunCli(arguments);
        const std::string label = c.arguments.front();
        EXPECT_EQ(run.status, c.status) << label << ": " << run.err;
        EXPECT_TRUE(run.out == c.out) << label << ": " << run.out.size() << " bytes";
        EXPECT_NE(run.err.find(c.errPart), std::string::npos) << label << ": " << run.err;
    }
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    // The private folders of the runs are gone with their copies.
    EXPECT_TRUE(fs::is_empty(runtime));
}

}  // namespace
}  // namespace keldrin::testing
