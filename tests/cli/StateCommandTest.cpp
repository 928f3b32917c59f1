// Scan-state files on the command line: scan --save, then ls and recover --state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/RunCli.h"
#include "tests/support/TestFiles.h"

namespace keldrin::testing {
namespace {

// Every file under folder by its relative path, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[std::filesystem::relative(e.path(), folder).string()] = {std::istreambuf_iterator<char>(in),
                                                                       {}};
    }
    return files;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(StateCommand, TreesFromTheSavedScanEqualThoseOfAScan) {
    ScopedTempDir dir;
    const std::string image = UnpackSample(dir.path()).string();
    ASSERT_FALSE(image.empty());
    const std::string state = (dir.path() / "scan.rdf").string();
    const CliRun scan = RunCli({"scan", image, "--save", state});
    ASSERT_EQ(scan.status, 0) << scan.err;
    ASSERT_TRUE(std::filesystem::exists(state));

    const CliRun scanned = RunCli({"ls", image, "--scan", "--all"});
    const CliRun restored = RunCli({"ls", image, "--state", state, "--all"});
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_FALSE(restored.out.empty());
    EXPECT_EQ(restored.out, scanned.out);
    EXPECT_EQ(RunCli({"ls", image, "--state", state, "--candidate", "1"}).status, 0);
    EXPECT_EQ(RunCli({"ls", image, "--state", state, "--candidate", "99"}).status, 1);

    // recover --state writes the same files as recover --scan.
    const std::string a = (dir.path() / "a").string();
    const std::string b = (dir.path() / "b").string();
    ASSERT_EQ(RunCli({"recover", image, "--scan", "--all", "--out", a}).status, 0);
    ASSERT_EQ(RunCli({"recover", image, "--state", state, "--all", "--out", b}).status, 0);
    EXPECT_EQ(FilesUnder(b), FilesUnder(a));
    EXPECT_FALSE(FilesUnder(a).empty());
}

TEST(StateCommand, StatesOfAnotherSourceOrDamagedAreRefusedClearly) {
    ScopedTempDir dir;
    const std::string image = UnpackSample(dir.path()).string();
    ASSERT_FALSE(image.empty());
    const std::string state = (dir.path() / "scan.rdf").string();
    ASSERT_EQ(RunCli({"scan", image, "--save", state}).status, 0);

    // The same image with one byte of its boot sector changed is another source.
    const std::string other = (dir.path() / "other.img").string();
    std::filesystem::copy_file(image, other);
    {
        std::fstream f(other, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(3);
        f.put('X');
    }
    const std::string cut = (dir.path() / "cut.rdf").string();
    std::filesystem::copy_file(state, cut);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
    const std::string text = (dir.path() / "text.rdf").string();
    std::ofstream(text) << "not a state file";

    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"ls", other, "--state", state}, "was saved from another source"},
        {{"recover", other, "--state", state, "--out", (dir.path() / "o").string()},
         "was saved from another source"},
        {{"ls", image, "--state", cut}, "damaged"},
        {{"ls", image, "--state", text}, "not a scan-state file"},
        {{"ls", image, "--state", (dir.path() / "missing.rdf").string()}, "cannot be opened"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments[0] << " " << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "o"));
    EXPECT_EQ(RunCli({"ls", image, "--candidate", "1"}).status, 1) << "--candidate needs --scan or --state";
}

// A scan stopped by Ctrl+C or killed outright goes on from its file when run again, and ends with the
// very state file of a scan that never stopped.
TEST(StateCommand, AStoppedOrKilledScanGoesOnWhereItWas) {
    ScopedTempDir dir;
    const std::filesystem::path sample = UnpackSample(dir.path());
    ASSERT_FALSE(sample.empty());
    // The sample volume at the start of a large, mostly empty disk: the scan takes long enough
    // to be stopped half way when it writes a checkpoint every megabyte.
    const std::string image = (dir.path() / "disk.img").string();
    std::filesystem::copy_file(sample, image);
    std::filesystem::resize_file(image, uint64_t{256} << 20);
    const std::string whole = (dir.path() / "whole.rdf").string();
    ASSERT_EQ(RunCli({"scan", image, "--save", whole}).status, 0);

    for (const char* signal : {"INT", "KILL"}) {
        SCOPED_TRACE(signal);
        const std::string state = (dir.path() / (std::string(signal) + ".rdf")).string();
        ASSERT_TRUE(Shell(std::string(KELDRIN_CLI) + " scan " + Quoted(image) + " --save " + Quoted(state) +
                          " --checkpoint-size 1M >/dev/null 2>&1 & p=$!; "
                          "for i in $(seq 1 1200); do [ -e " +
                          Quoted(state) +
                          " ] && break; sleep 0.05; done; "
                          "sleep 0.1; kill -" +
                          signal + " $p; wait $p; true"));
        const CliRun listed = RunCli({"ls", image, "--state", state});
        EXPECT_EQ(listed.status, 2);
        EXPECT_NE(listed.err.find("holds an unfinished scan"), std::string::npos) << listed.err;

        const CliRun resumed = RunCli({"scan", image, "--save", state});
        ASSERT_EQ(resumed.status, 0) << resumed.err;
        EXPECT_NE(resumed.err.find("going on with the scan saved in"), std::string::npos) << resumed.err;
        EXPECT_TRUE(FileBytes(state) == FileBytes(whole));
    }
}

}  // namespace
}  // namespace keldrin::testing
