// The command line as a user meets it: the real binary, its exit statuses and messages.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace keldrin::testing
