// The Ext2/3 analyser in a full scan (every registered analyser) of the volumes the image tools
// make: each volume is the best selected candidate and its tree holds every file the quick build
// lists, byte for byte; with the primary superblock zeroed a backup copy finds it; on a partitioned
// disk the logical Ext2 partition is found where it starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ext2/Ext2SearchedPartitionInfo.h"
#include "engine/ext2/Ext2VolumeEntry.h"
#include "engine/identify/ReaderRegistry.h"
#include "engine/model/FileTree.h"
#include "engine/search/SectorScan.h"
#include "tests/ext2/TreeTestSupport.h"
#include "tests/support/ImageTools.h"
#include "tests/support/TestFiles.h"

namespace keldrin::ext2 {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::MemoryDevice;

// Scans bytes with every registered analyser; checks that the Ext2/3 volume at start is a selected
// candidate found from the copy at copySector (-1: any) whose tree holds reference.
void CheckScan(const std::string& what, const Bytes& bytes, int64_t start, int64_t copySector,
               const std::map<std::string, Bytes>& reference) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(reference.empty());
    std::vector<std::unique_ptr<IFileSystemSearchController>> owned;
    AnalyserList analysers;
    for (const FileSystemReader* reader : RegisteredReaders()) {
        if (!reader->makeScanAnalyser) continue;
        owned.push_back(reader->makeScanAnalyser());
        analysers.push_back(owned.back().get());
    }
    MemoryDevice device(bytes);
    CandidateList results;
    ASSERT_TRUE(RunSectorScan(&device, analysers, results, nullptr));
    CSearchedPartitionInfo* found = nullptr;
    for (const auto& c : results)
        if (c->GetInfoKind() == kInfoExt2 && c->partitionStartSector == start && c->selected) found = c.get();
    ASSERT_NE(found, nullptr);
    if (copySector >= 0) {
        EXPECT_EQ(found->dataAreaStartSector, copySector);
    }
    if (start == 0) {
        EXPECT_EQ(found, results.front().get()) << "the best candidate";
    }
    TreeOwner<CFileSystemNode> root(BuildTreeForCandidate(analysers, found, &device, 0, nullptr));
    ASSERT_TRUE(root);
    EXPECT_EQ(test::TreeContents(bytes, root.get(), "Raw Files"), reference);
}

std::map<std::string, Bytes> QuickContents(const Bytes& bytes, int64_t start) {
    MemoryDevice device(bytes);
    TreeOwner<CFileSystemNode> quick = BuildExt2VolumeTree(&device, start, nullptr);
    return quick ? test::TreeContents(bytes, quick.get()) : std::map<std::string, Bytes>{};
}

void CheckVolume(const std::string& name, const Bytes& bytes) {
    ASSERT_FALSE(bytes.empty()) << name;
    const std::map<std::string, Bytes> quick = QuickContents(bytes, 0);
    CheckScan(name, bytes, 0, 2, quick);
    Bytes zeroed = bytes;
    std::fill_n(zeroed.begin() + kSuperBlockOffset, kSuperBlockSize, 0);
    ASSERT_TRUE(QuickContents(zeroed, 0).empty()) << "the quick build needs the primary";
    CheckScan(name + " without its primary superblock", zeroed, 0, -1, quick);
}

TEST(Ext2ScanCorpus, ImagesOfTheImageTools) {
    const keldrin::testing::ScopedTempDir work;
    if (!keldrin::testing::MakeToolImages(work.path(), "ext2,ext3,disk-mbr", "--keep-staging"))
        GTEST_SKIP() << "the image tools cannot run here (they need root)";

    CheckVolume("ext2.img", test::ReadFile(work.path() / "ext2.img"));
    // One group only: no backup to find it by when its primary is gone.
    const Bytes ext3 = test::ReadFile(work.path() / "ext3.img");
    CheckScan("ext3.img", ext3, 0, 2, QuickContents(ext3, 0));

    // The same tree in an Ext3 volume of four groups of 4 KiB blocks and 256-byte inodes.
    const fs::path staging = work.path() / ".work" / "ext3";
    const fs::path groups = work.path() / "ext3-groups.img";
    if (fs::is_directory(staging) &&
        test::MakeImage(groups, "-t ext3 -b 4096 -g 4096 -I 256 -L groups", staging, 65536))
        CheckVolume("ext3 of four groups", test::ReadFile(groups));
    else
        ADD_FAILURE() << "no Ext3 volume of several groups could be made";

    const Bytes disk = test::ReadFile(work.path() / "disk-mbr.img");
    if (disk.empty()) GTEST_SKIP() << "disk-mbr.img was not made (it needs root for its NTFS partition)";
    int64_t ext2Start = -1;
    std::ifstream layout(work.path() / "disk-mbr.img.layout.tsv");
    for (std::string line; std::getline(layout, line);) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        if (f.size() >= 5 && f[4].rfind("ext2", 0) == 0) ext2Start = std::stoll(f[1]);
    }
    ASSERT_GT(ext2Start, 0);
    CheckScan("disk-mbr.img", disk, ext2Start, ext2Start + 2, QuickContents(disk, ext2Start));
}

}  // namespace
}  // namespace keldrin::ext2
