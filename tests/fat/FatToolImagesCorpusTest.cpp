// The full scan and complete build over the FAT volumes of the image tools, as users meet them:
// boot sector and both FAT copies wiped, a volume formatted again, a disk without its partition
// table. Every file whose contents can be known must come back byte-exact under its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/fat/FATBootRecord.h"
#include "engine/fat/FATSearchController.h"
#include "engine/model/FileTree.h"
#include "engine/ntfs/NTFSSearchController.h"
#include "engine/output/RecoverJobs.h"
#include "engine/raw/RAWSearchController.h"
#include "engine/raw/RawFileStore.h"
#include "engine/search/SectorScan.h"
#include "tests/support/ImageTools.h"
#include "tests/support/MemoryDevice.h"
#include "tests/support/TestFiles.h"

namespace keldrin::fat {
namespace {

namespace fs = std::filesystem;
using keldrin::test::MemoryDevice;
using keldrin::testing::ManifestFile;

class QuietRecover final : public IFileRecoverCallback {
  public:
    int Begin(uint32_t, uint64_t) override { return kGoOn; }
    int AddFiles(uint32_t) override { return kGoOn; }
    int AddBytes(uint64_t) override { return kGoOn; }
    int SubtractBytes(uint32_t) override { return kGoOn; }
    int SetCurrentFile(const char*) override { return kGoOn; }
    int IsCancelled() override { return kGoOn; }
};

struct Scanned {
    CandidateList results;
    std::set<std::pair<std::string, std::string>> written;  // (sha256, name) of the recovered files
    std::string summary;
};

bool FirstSelected(const CSearchedPartitionInfo& c) {
    return c.selected != 0;
}

// Scans bytes with every analyser, builds the first candidate pick accepts (with the RAW files of
// its free clusters) and recovers all of it into out.
Scanned ScanBuildRecover(std::vector<uint8_t> bytes, const fs::path& out,
                         const std::function<bool(const CSearchedPartitionInfo&)>& pick = FirstSelected) {
    Scanned scanned;
    MemoryDevice device(std::move(bytes));
    CFATSearchController fat;
    ntfs::CNTFSSearchController ntfs;
    CRAWSearchController raw;
    CRawFileStore store;
    const AnalyserList analysers = {&ntfs, &fat, &raw};
    ShareRawFileStore(analysers, &store);
    EXPECT_TRUE(RunSectorScan(&device, analysers, scanned.results, nullptr));
    CSearchedPartitionInfo* best = nullptr;
    for (auto& c : scanned.results)
        if (best == nullptr && pick(*c)) best = c.get();
    if (best == nullptr) return scanned;
    char summary[160];
    std::snprintf(summary, sizeof summary, "type %d at sector %lld, data area %lld, score %lld",
                  best->fileSystemType, static_cast<long long>(best->partitionStartSector),
                  static_cast<long long>(best->dataAreaStartSector), static_cast<long long>(best->baseScore));
    scanned.summary = summary;
    TreeOwner<CFileSystemNode> tree(BuildTreeForCandidate(analysers, best, &device, 0, nullptr));
    EXPECT_TRUE(tree);
    if (!tree) return scanned;
    tree->ToggleCheck(tree.get(), false);
    QuietRecover quiet;
    EXPECT_TRUE(output::RecoverTree(&quiet, &device, tree.get(), out.string()));
    scanned.written = testing::WrittenFiles(out);
    return scanned;
}

// Whether a manifest file's contents stand in one run of clusters that nothing overwrote.
bool Contiguous(const ManifestFile& file) {
    return file.note.find("fragments=") == std::string::npos && file.note.find("reused") == std::string::npos;
}

class FatToolImages : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        work_ = new testing::ScopedTempDir;
        made_ = testing::MakeToolImages(work_->path(), "fat12,fat16,fat32,fat32-formatted,disk-mbr");
    }
    static void TearDownTestSuite() {
        delete work_;
        work_ = nullptr;
    }
    void SetUp() override {
        if (!made_) GTEST_SKIP() << "the image tools cannot run here (they need root)";
    }
    static fs::path Image(const char* name) { return work_->path() / name; }

    static testing::ScopedTempDir* work_;
    static bool made_;
};

testing::ScopedTempDir* FatToolImages::work_ = nullptr;
bool FatToolImages::made_ = false;

// Intact: the volume is the best selected candidate and every live file comes back byte-exact,
// fragmented ones too (the FAT still chains them).
TEST_F(FatToolImages, IntactVolumesGiveEveryLiveFile) {
    for (const char* name : {"fat12.img", "fat16.img", "fat32.img"}) {
        SCOPED_TRACE(name);
        const Scanned scanned = ScanBuildRecover(testing::ReadImageBytes(Image(name)),
                                                 work_->path() / (std::string(name) + ".intact"));
        ASSERT_FALSE(scanned.summary.empty()) << "no candidate";
        EXPECT_EQ(scanned.results.front()->partitionStartSector, 0);
        EXPECT_EQ(scanned.results.front()->baseScore, 100);
        size_t expected = 0;
        for (const ManifestFile& file : testing::ReadManifest(Image(name).string() + ".manifest.tsv")) {
            if (file.deleted) continue;
            ++expected;
            EXPECT_TRUE(scanned.written.count({file.sha256, file.Name()}) > 0) << file.path;
        }
        EXPECT_GT(expected, 50u);
    }
}

// Boot sector, backup boot sector and both FAT copies wiped: the volume is made from its folders,
// and every live file in a folder whose clusters follow each other comes back byte-exact (the
// root's own entries cannot be known without a boot record).
TEST_F(FatToolImages, WipedBootSectorAndBothFatsGiveEveryUnfragmentedFileOfEveryFolder) {
    for (const char* name : {"fat12.img", "fat16.img", "fat32.img"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = testing::ReadImageBytes(Image(name));
        ASSERT_FALSE(bytes.empty());
        const CFATBootRecord boot{std::span<const uint8_t>(bytes).first(kSectorSize)};
        ASSERT_TRUE(boot.IsValid());
        const size_t fatsEnd =
            (boot.GetReservedSectors() + size_t{boot.GetNumberOfFATs()} * boot.GetSectorsPerFAT()) *
            kSectorSize;
        std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(fatsEnd), 0);

        const fs::path out = work_->path() / (std::string(name) + ".wiped");
        const Scanned scanned = ScanBuildRecover(std::move(bytes), out);
        ASSERT_FALSE(scanned.summary.empty()) << "no candidate";
        size_t expected = 0;
        size_t back = 0;
        for (const ManifestFile& file : testing::ReadManifest(Image(name).string() + ".manifest.tsv")) {
            if (file.deleted || !file.InFolder() || !Contiguous(file)) continue;
            ++expected;
            const bool found = scanned.written.count({file.sha256, file.Name()}) > 0;
            back += found;
            EXPECT_TRUE(found) << file.path;
        }
        std::printf("%s, boot sector and FATs wiped (%s): %zu of %zu unfragmented files in folders back\n",
                    name, scanned.summary.c_str(), back, expected);
        EXPECT_GT(expected, 0u);
    }
}

// Formatted again with nothing written after: every file the format lost whose clusters were
// neither fragmented nor reused comes back under its own name; fls names are counted beside.
TEST_F(FatToolImages, FormattedVolumeGivesBackItsLostFiles) {
    const fs::path image = Image("fat32-formatted.img");
    const Scanned scanned = ScanBuildRecover(testing::ReadImageBytes(image), work_->path() / "formatted.out");
    ASSERT_FALSE(scanned.summary.empty()) << "no candidate";
    const std::set<std::string> flsNames = testing::FlsNames(image);
    size_t lost = 0;
    size_t knowable = 0;
    size_t back = 0;
    size_t inFls = 0;
    for (const ManifestFile& file : testing::ReadManifest(image.string() + ".manifest.tsv")) {
        if (file.note.find("lost by quick re-format") == std::string::npos) continue;
        ++lost;
        const bool found = scanned.written.count({file.sha256, file.Name()}) > 0;
        back += found;
        inFls += flsNames.count(file.Name()) > 0;
        if (!Contiguous(file)) continue;
        ++knowable;
        EXPECT_TRUE(found) << file.path;
    }
    std::printf(
        "fat32-formatted.img (%s): %zu of %zu files lost by the format come back under their names, "
        "byte-exact (%zu unfragmented and not reused); fls names %zu of them\n",
        scanned.summary.c_str(), back, lost, knowable, inFls);
    EXPECT_GT(knowable, 200u);
}

// A disk whose sector 0 is gone: the FAT16 partition is found at its start and read whole.
TEST_F(FatToolImages, DiskWithoutPartitionTableGivesTheFatPartitionAtItsStart) {
    std::vector<uint8_t> disk = testing::ReadImageBytes(Image("disk-mbr.img"));
    ASSERT_FALSE(disk.empty());
    const int64_t start = testing::LayoutStart(Image("disk-mbr.img.layout.tsv"), "FAT16").value_or(-1);
    ASSERT_GT(start, 0);
    std::fill(disk.begin(), disk.begin() + kSectorSize, 0);
    const Scanned scanned = ScanBuildRecover(
        std::move(disk), work_->path() / "disk.out", [start](const CSearchedPartitionInfo& c) {
            return c.fileSystemType == kFsFat16 && c.partitionStartSector == start;
        });
    ASSERT_FALSE(scanned.summary.empty()) << "no FAT16 candidate at " << start;
    size_t expected = 0;
    size_t back = 0;
    for (const ManifestFile& file : testing::ReadManifest(Image("disk-mbr.img").string() + ".manifest.tsv")) {
        if (file.path.rfind("p1:", 0) != 0 || file.deleted || !Contiguous(file)) continue;
        ++expected;
        const bool found = scanned.written.count({file.sha256, file.Name()}) > 0;
        back += found;
        EXPECT_TRUE(found) << file.path;
    }
    EXPECT_GT(expected, 0u);
    std::printf("disk-mbr.img without sector 0: FAT16 at %lld (%s); %zu of %zu live files of p1 recovered\n",
                static_cast<long long>(start), scanned.summary.c_str(), back, expected);
}

}  // namespace
}  // namespace keldrin::fat
