// A volume made by mkfs.exfat and written through exfat-fuse (make-exfat-image.sh), read as a user
// would with keldrin-cli and compared with the Sleuth Kit's fls and icat: the same paths, live and
// deleted; live files byte for byte as icat gives them; deleted contiguous files byte for byte as
// they were written. Skipped without root or the tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/cli/RunCli.h"
#include "tests/support/TestFiles.h"

namespace keldrin::exfat {
namespace {

namespace fs = std::filesystem;
using keldrin::testing::Capture;
using keldrin::testing::CliRun;
using keldrin::testing::HaveTool;
using keldrin::testing::Quoted;
using keldrin::testing::RunCli;
using keldrin::testing::ScopedTempDir;
using keldrin::testing::Shell;

struct Entry {
    bool deleted = false;
    bool folder = false;
    std::string inode;  // fls only
    friend bool operator==(const Entry& a, const Entry& b) {
        return a.deleted == b.deleted && a.folder == b.folder;
    }
};
using Listing = std::map<std::string, Entry>;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// fls -r -p, without its own entries ($ files, the label, the orphan folder).
Listing Fls(const fs::path& image) {
    Listing out;
    std::istringstream lines(Capture("fls -r -p " + Quoted(image)));
    const std::regex line(R"(^(\S)/(\S) (\* )?(\d+):\t(.*)$)");
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        const std::string path = m[5];
        if (path.starts_with("$") || path.ends_with("(Volume Label Entry)")) continue;
        out[path] = {m[3].matched, m[2] == "d", m[4]};
    }
    return out;
}

// keldrin-cli ls --all, tab-separated: state flags, size, time, path (folders end with "/").
Listing Ours(const fs::path& image) {
    Listing out;
    const CliRun run = RunCli({"ls", image.string(), "--all"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    for (std::string text; std::getline(lines, text);) {
        const size_t last = text.rfind('\t');
        if (last == std::string::npos) continue;
        std::string path = text.substr(last + 1);
        const bool folder = path.ends_with("/");
        if (folder) path.pop_back();
        out[path] = {text.starts_with("D"), folder, {}};
    }
    return out;
}

// The files of the scan's first volume in a listing of ls --scan, with its "1 EXFAT/" taken off.
Listing ScannedVolume(const std::string& listing) {
    Listing out;
    std::istringstream lines(listing);
    for (std::string text; std::getline(lines, text);) {
        const std::string top = "\t1 EXFAT/";
        const size_t at = text.find(top);
        if (at == std::string::npos || text.ends_with(top)) continue;
        std::string path = text.substr(at + top.size());
        const bool folder = path.ends_with("/");
        if (folder) path.pop_back();
        out[path] = {text.starts_with("D"), folder, {}};
    }
    return out;
}

class ExFatToolImage : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!HaveTool("fls") || !HaveTool("icat") || !HaveTool("mkfs.exfat") || !HaveTool("mount.exfat-fuse"))
            return;
        dir_ = new ScopedTempDir;
        // Made once per build folder: every test runs in a process of its own.
        const fs::path made = fs::path(KELDRIN_BINARY_DIR) / "tests" / "exfat" / "images";
        image_ = made / "exfat.img";
        image4k_ = made / "exfat-4k.img";
        made_ = Make(image_, "32") && Make(image4k_, "32 4K 4096");
    }
    // Runs the image script unless its image is there already, newer than the script.
    static bool Make(const fs::path& image, const std::string& options) {
        const fs::path script = fs::path(KELDRIN_SOURCE_DIR) / "tests" / "exfat" / "make-exfat-image.sh";
        const fs::path done = image.string() + ".done";
        std::error_code error;
        if (fs::exists(done) && fs::last_write_time(done, error) > fs::last_write_time(script, error))
            return true;
        fs::create_directories(image.parent_path(), error);
        fs::remove(done, error);
        return Shell(Quoted(script) + " " + Quoted(image) + " " + options + " >/dev/null 2>&1") &&
               Shell("touch " + Quoted(done));
    }
    // Volumes of 512-byte and of 4 KiB sectors.
    static std::vector<fs::path> Images() { return {image_, image4k_}; }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!made_) GTEST_SKIP() << "no exFAT test image here (needs root, mkfs.exfat, exfat-fuse and fls)";
    }

    static inline ScopedTempDir* dir_ = nullptr;
    static inline fs::path image_;
    static inline fs::path image4k_;
    static inline bool made_ = false;
};

TEST_F(ExFatToolImage, InfoNamesTheTypeAndLabel) {
    const CliRun run = RunCli({"info", image_.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("EXFAT"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Prüfung"), std::string::npos) << run.out;
    // In an MBR partition of type 0x07, which NTFS uses too: the content decides.
    if (!HaveTool("sfdisk")) return;
    const fs::path disk = dir_->path() / "mbr.img";
    ASSERT_TRUE(Shell("truncate -s 1M " + Quoted(disk) + " && cat " + Quoted(image_) + " >>" + Quoted(disk) +
                      " && echo 'start=2048, type=7' | sfdisk -q " + Quoted(disk) + " >/dev/null 2>&1"));
    const CliRun mbr = RunCli({"info", disk.string()});
    ASSERT_EQ(mbr.status, 0) << mbr.err;
    EXPECT_TRUE(std::regex_search(mbr.out, std::regex("\\n1 +2048 +65536 +0x07 +EXFAT +Prüfung\\n")))
        << mbr.out;
}

TEST_F(ExFatToolImage, ListsWhatFlsListsLiveAndDeleted) {
    for (const fs::path& image : Images()) {
        SCOPED_TRACE(image.filename().string());
        const Listing fls = Fls(image);
        ASSERT_GT(fls.size(), 20u);
        EXPECT_EQ(Ours(image), fls);
        // The same from the backup boot region when the main one is gone.
        const fs::path damaged = dir_->path() / "damaged.img";
        fs::copy_file(image, damaged, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(
            Shell("dd if=/dev/zero of=" + Quoted(damaged) + " bs=512 count=1 conv=notrunc status=none"));
        EXPECT_EQ(Ours(damaged), fls);
    }
}

TEST_F(ExFatToolImage, RecoversLiveFilesAsIcatAndDeletedContiguousFilesAsWritten) {
    for (const fs::path& image : Images()) {
        SCOPED_TRACE(image.filename().string());
        ScopedTempDir out;
        const CliRun run = RunCli({"recover", image.string(), "--all", "--out", out.path().string()});
        // The deleted fragmented file comes out as far as its chain holds (the volume freed the rest),
        // and says so.
        ASSERT_EQ(run.status, 3) << run.err;
        EXPECT_NE(run.err.find("damaged size: fragdel.bin"), std::string::npos) << run.err;
        const fs::path top = out.path() / "1 EXFAT";
        int compared = 0;
        for (const auto& [path, entry] : Fls(image)) {
            if (entry.folder || entry.deleted) continue;
            SCOPED_TRACE(path);
            const std::string expected =
                Capture("icat " + Quoted(image) + " " + entry.inode + " | base64 -w0");
            EXPECT_EQ(Capture("base64 -w0 <" + Quoted(top / path)), expected);
            ++compared;
        }
        EXPECT_GE(compared, 10);
        // Deleted contiguous files: the bytes written before the deletion (kept by the image script).
        std::map<std::string, fs::path> recovered;
        for (const auto& file : fs::recursive_directory_iterator(top))
            if (file.is_regular_file()) recovered[file.path().filename().string()] = file.path();
        int deleted = 0;
        for (const auto& saved : fs::directory_iterator(fs::path(image.string() + ".deleted"))) {
            const std::string name = saved.path().filename().string();
            SCOPED_TRACE(name);
            ASSERT_TRUE(recovered.count(name));
            EXPECT_EQ(ReadFile(recovered[name]), ReadFile(saved.path()));
            ++deleted;
        }
        EXPECT_EQ(deleted, 4);
    }
}

TEST_F(ExFatToolImage, LostPartitionAndScanFindTheVolumeWithAndWithoutItsFirstSector) {
    // The volume 1 MiB into a disk without a partition table.
    const fs::path disk = dir_->path() / "disk.img";
    ASSERT_TRUE(Shell("truncate -s 1M " + Quoted(disk) + " && cat " + Quoted(image_) + " >>" + Quoted(disk) +
                      " && truncate -s +1M " + Quoted(disk)));
    const Listing quick = Ours(image_);
    struct Case {
        const char* what;
        bool destroyFirst;
        const char* how;
    };
    for (const Case& c : {Case{"intact", false, "\texFAT boot region"},
                          Case{"first sector destroyed", true, "\texFAT backup boot region"}}) {
        SCOPED_TRACE(c.what);
        if (c.destroyFirst) {
            ASSERT_TRUE(Shell("dd if=/dev/zero of=" + Quoted(disk) +
                              " bs=512 seek=2048 count=1 conv=notrunc status=none"));
        }
        const CliRun found = RunCli({"partitions", disk.string()});
        ASSERT_EQ(found.status, 0) << found.err;
        EXPECT_NE(found.out.find(std::string("2048\t65536\tEXFAT\tPrüfung") + c.how + "\n"),
                  std::string::npos)
            << found.out;
        // The scan's tree of the volume lists what the quick build of the volume lists, and so does
        // the same scan read back from its state file.
        const std::string state = (dir_->path() / "scan.rdf").string();
        fs::remove(state);
        const CliRun saved = RunCli({"scan", disk.string(), "--save", state});
        ASSERT_EQ(saved.status, 0) << saved.err;
        for (const std::vector<std::string>& how : {std::vector<std::string>{"--scan"}, {"--state", state}}) {
            SCOPED_TRACE(how[0]);
            std::vector<std::string> arguments{"ls", disk.string(), "--all"};
            arguments.insert(arguments.end(), how.begin(), how.end());
            const CliRun scanned = RunCli(arguments);
            ASSERT_EQ(scanned.status, 0) << scanned.err;
            EXPECT_EQ(ScannedVolume(scanned.out), quick);
        }
    }
}

}  // namespace
}  // namespace keldrin::exfat
