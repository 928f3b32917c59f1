// The command line as a user meets it: the real binary, its exit statuses and messages.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/RunCli.h"
#include "tests/support/TestFiles.h"

namespace keldrin::testing {
namespace {

// A number that can only be a mistake is a usage error, before the source is even opened:
// --partition -1 used to mean "no partition" and listed the whole source without a word.
TEST(CommandLine, NegativeNumbersAreUsageErrors) {
    ScopedTempDir dir;
    const std::string image = UnpackSample(dir.path()).string();
    ASSERT_FALSE(image.empty());
    const std::string out = (dir.path() / "out").string();
    const std::vector<std::vector<std::string>> cases = {
        {"ls", image, "--partition", "-1"},
        {"ls", image, "--partition", "-7"},
        {"ls", image, "--partition=-1"},
        {"ls", image, "--offset", "-1"},
        {"recover", image, "--partition", "-1", "--out", out},
        {"recover", image, "--offset", "-63", "--out", out},
        {"ls", image, "--size-min", "-1"},
        {"carve", image, "--max-size", "-1", "--out", out},
    };
    for (const std::vector<std::string>& arguments : cases) {
        std::string line;
        for (const std::string& word : arguments) line += word + " ";
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, 1) << line << run.err;
        EXPECT_TRUE(run.out.empty()) << line << run.out;
        EXPECT_NE(run.err.find("keldrin-cli: "), std::string::npos) << line;
    }
    // Nothing was written by any of them.
    EXPECT_FALSE(std::filesystem::exists(out));
    // Zero stays a partition number: the file system on the whole source.
    EXPECT_EQ(RunCli({"ls", image, "--partition", "0", "--all"}).status, 0);
}

// Every file the destination does not take is named on standard error with its reason, counted
// in the summary, and the status says so; a destination that took none used to give "Recovered 0
// of 5" and nothing else. The sample's five deleted files go to small file systems.
TEST(CommandLine, EveryFileNotRecoveredIsNamedWithItsReason) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount the destinations";
    ScopedTempDir dir;
    const std::string image = UnpackSample(dir.path()).string();
    ASSERT_FALSE(image.empty());
    struct Case {
        unsigned long flags;
        const char* options;
        const char* reason;
    } cases[] = {
        {MS_RDONLY, "size=1m", "read-only file system"},
        // Its own folder, the volume's and a first subfolder: no inode is left for a file.
        {0, "size=1m,nr_inodes=3", "no inodes left"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path out = dir.path() / "out";
        std::filesystem::create_directories(out);
        if (::mount("tmpfs", out.c_str(), "tmpfs", c.flags, c.options) != 0)
            GTEST_SKIP() << "cannot mount a tmpfs";
        const CliRun run = RunCli({"recover", image, "--out", out.string()});
        ::umount(out.c_str());
        EXPECT_EQ(run.status, 3) << c.reason;
        size_t named = 0;
        for (size_t at = 0; (at = run.err.find("keldrin-cli: not recovered: ", at)) != std::string::npos;
             ++at)
            ++named;
        EXPECT_EQ(named, 5u) << run.err;
        for (const char* path :
             {"Data/old-prices.csv", "Documents/Letters/letter-1.txt", "Pictures/harbour.bmp"})
            EXPECT_NE(run.err.find(std::string("not recovered: ") + path + ": " + c.reason),
                      std::string::npos)
                << run.err;
        // Counted on the summary line, which still ends with the folder.
        EXPECT_EQ(run.out.rfind(std::string("Recovered 0 of 5 files (0 bytes, 5 not recovered: 5 ") +
                                    c.reason + ") to " + out.string() + "/",
                                0),
                  0u)
            << run.out;
    }
}

}  // namespace
}  // namespace keldrin::testing
