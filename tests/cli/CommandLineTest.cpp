// The command line as a user meets it: the real binary, its exit statuses and messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

// Ext2/3 symbolic links come back as links with their stored target: one short enough to live in
// the inode, one long enough to need a block, and one pointing at an absolute path outside the
// volume, which the writer must neither follow nor touch (its times included).
TEST(CommandLine, Ext2SymbolicLinksAreRecreatedAsLinks) {
    if (!HaveTool("mke2fs")) GTEST_SKIP() << "needs mke2fs";
    namespace fs = std::filesystem;
    ScopedTempDir dir;
    const fs::path victim = dir.path() / "victim.txt";
    std::ofstream(victim) << "not to be touched\n";
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, victim.c_str(), old, 0), 0);
    const fs::path tree = dir.path() / "tree";
    fs::create_directories(tree / "sub");
    std::ofstream(tree / "sub" / "target.txt") << "hello\n";
    std::string longTarget;
    for (int i = 0; i < 30; ++i) longTarget += "folder/";
    longTarget += "end.txt";  // 217 bytes: kept in a data block
    struct Link {
        const char* name;
        std::string target;
    } links[] = {
        {"short", "sub/target.txt"},
        {"long", longTarget},
        {"outside", victim.string()},
        {"sub/dangling", "/nonexistent/keldrin/nothing"},
    };
    for (const Link& link : links) fs::create_symlink(link.target, tree / link.name);
    const fs::path image = dir.path() / "links.img";
    ASSERT_TRUE(Shell("mke2fs -q -F -t ext2 -b 1024 -d '" + tree.string() + "' '" + image.string() +
                      "' 2M >/dev/null 2>&1"));
    const fs::path out = dir.path() / "out";
    const CliRun run = RunCli({"recover", image.string(), "--all", "--out", out.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Recovered 5 of 5 files"), std::string::npos) << run.out;
    for (const Link& link : links) {
        const fs::path made = out / "Ext2" / link.name;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(made))) << link.name;
        std::error_code error;
        EXPECT_EQ(fs::read_symlink(made, error).string(), link.target) << link.name;
        // The link's own time, as the volume keeps it.
        struct stat source {
        }, written{};
        ASSERT_EQ(::lstat((tree / link.name).c_str(), &source), 0);
        ASSERT_EQ(::lstat(made.c_str(), &written), 0);
        EXPECT_EQ(written.st_mtim.tv_sec, source.st_mtim.tv_sec) << link.name;
    }
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not to be touched\n");
    struct stat st {};
    ASSERT_EQ(::stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

// Lines of a listing, those of a scan's tree with its top folder taken off; the lines of the top
// folders themselves and of "Raw Files" are left out.
std::vector<std::string> ListingLines(const std::string& text, const std::string& top = {}) {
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
            if (line.back() == '\t' || line.find("\tRaw Files/") != std::string::npos) continue;
        }
        lines.push_back(line);
    }
    return lines;
}

// ls and recover with --scan: the sample volume found by the scan gives the listing and the files
// of its quick build under its own top folder; Ctrl+C aside, the numbers are checked as typed.
TEST(CommandLine, ScanBuildsTheTreesOfTheFileSystemsFound) {
    namespace fs = std::filesystem;
    ScopedTempDir dir;
    const std::string image = UnpackSample(dir.path()).string();
    ASSERT_FALSE(image.empty());
    const CliRun quick = RunCli({"ls", image, "--all"});
    ASSERT_EQ(quick.status, 0) << quick.err;
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--candidate", "1"}}) {
        std::vector<std::string> arguments = {"ls", image, "--scan", "--all"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const CliRun scanned = RunCli(arguments);
        ASSERT_EQ(scanned.status, 0) << scanned.err;
        EXPECT_EQ(ListingLines(scanned.out, "1 NTFS/"), ListingLines(quick.out));
        EXPECT_NE(scanned.out.find("\t1 NTFS/\n"), std::string::npos) << "the candidate's own folder";
    }
    // The deleted-files view and the filters work on the scan's trees too.
    const CliRun deleted = RunCli({"ls", image, "--scan", "--name", "letter-*"});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(ListingLines(deleted.out, "1 NTFS/"),
              ListingLines(RunCli({"ls", image, "--name", "letter-*"}).out));

    const fs::path out = dir.path() / "out";
    const CliRun recovered =
        RunCli({"recover", image, "--scan", "--out", (out / "scan").string(), "--no-hashes"});
    EXPECT_EQ(recovered.status, 0) << recovered.err;
    ASSERT_EQ(RunCli({"recover", image, "--out", (out / "quick").string(), "--no-hashes"}).status, 0);
    const std::string same = Capture("diff -r '" + (out / "scan" / "Root" / "1 NTFS").string() + "' '" +
                                     (out / "quick" / "1 NTFS").string() + "' && echo same");
    EXPECT_EQ(same, "same");

    const std::vector<std::vector<std::string>> refused = {
        {"ls", image, "--scan", "--candidate", "2"},
        {"ls", image, "--scan", "--candidate", "0"},
        {"ls", image, "--candidate", "1"},
        {"ls", image, "--scan", "--offset", "0"},
        {"recover", image, "--scan", "--partition", "0", "--out", out.string()},
    };
    for (const std::vector<std::string>& arguments : refused) {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, 1) << arguments[3] << " " << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

// Ext2/3 hard links, end to end: every name is listed, and recovered as links to one file when
// all are written, or as a copy when only one name is chosen.
TEST(CommandLine, Ext2HardLinksAreListedAndRecoveredAsLinks) {
    if (!HaveTool("mke2fs")) GTEST_SKIP() << "needs mke2fs";
    namespace fs = std::filesystem;
    ScopedTempDir dir;
    const fs::path tree = dir.path() / "tree";
    fs::create_directories(tree / "d");
    std::ofstream(tree / "a") << "hello\n";
    fs::create_hard_link(tree / "a", tree / "c");
    fs::create_hard_link(tree / "a", tree / "d" / "b");
    std::ofstream(tree / "one") << "x\n";
    const fs::path image = dir.path() / "hard.img";
    ASSERT_TRUE(Shell("mke2fs -q -F -t ext2 -b 1024 -d '" + tree.string() + "' '" + image.string() +
                      "' 2M >/dev/null 2>&1"));
    const CliRun listing = RunCli({"ls", image.string(), "--all"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    for (const char* name : {"\ta\n", "\tc\n", "\td/b\n", "\tone\n"})
        EXPECT_NE(listing.out.find(name), std::string::npos) << name << " in\n" << listing.out;

    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> written;
        nlink_t links;  // of each written name of the linked file
    } cases[] = {
        {{"--all"}, {"a", "c", "d/b"}, 3},
        {{"--all", "--path", "d"}, {"d/b"}, 1},
    };
    int run = 0;
    for (const Case& c : cases) {
        const fs::path out = dir.path() / ("out" + std::to_string(run++));
        std::vector<std::string> arguments{"recover", image.string(), "--out", out.string()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const CliRun recover = RunCli(arguments);
        EXPECT_EQ(recover.status, 0) << recover.err;
        struct stat first {};
        ASSERT_EQ(::stat((out / "Ext2" / c.written[0]).c_str(), &first), 0);
        for (const std::string& name : c.written) {
            const fs::path made = out / "Ext2" / name;
            struct stat st {};
            ASSERT_EQ(::stat(made.c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_ino, first.st_ino) << name;
            EXPECT_EQ(st.st_nlink, c.links) << name;
            std::ifstream in(made);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hello\n") << name;
        }
    }
}

}  // namespace
}  // namespace keldrin::testing
