// The complete build of the volumes the Ext2/3 analyser found, over volumes made with mke2fs:
// the tree is the quick build's whether the copy was the primary or a backup, a candidate read
// back from a scan-state file reads its structures again, and the RAW files of free blocks join it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/ext2/EXT2SearchController.h"
#include "engine/ext2/Ext2Reader.h"
#include "engine/ext2/Ext2VolumeEntry.h"
#include "engine/model/FileTree.h"
#include "engine/model/TreeWalk.h"
#include "engine/raw/RawFileStore.h"
#include "engine/raw/RawFileType.h"
#include "tests/ext2/TreeTestSupport.h"
#include "tests/support/TestFiles.h"

namespace keldrin::ext2 {
namespace {

using test::Bytes;
using test::MemoryDevice;

// Returns kCancelled from every call, so a build stops at the first progress check it makes.
class CancelEverything final : public IDIRBuildCallback {
  public:
    int BeginPhase(const char*, int64_t) override { return kCancelled; }
    int Step(int64_t) override { return kCancelled; }
    int SetPosition(int64_t) override { return kCancelled; }
    int Finish() override { return kCancelled; }
    int IsCancelled() override { return kCancelled; }
};

// 4 MiB, 1 KiB blocks, four groups (backups in groups 1 and 3), with files of direct, indirect
// and double-indirect blocks.
class Ext2CompleteBuild : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::Shell("command -v mke2fs")) GTEST_SKIP() << "e2fsprogs is not installed";
        const std::filesystem::path staging = dir_.path() / "staging";
        std::filesystem::create_directories(staging / "dir" / "sub");
        const auto put = [&](const std::string& name, size_t size) {
            Bytes content(size);
            // Byte i is (i * 7 + size) mod 256, so files of different sizes differ even at the
            // same offset.
            for (size_t i = 0; i < size; ++i) content[i] = static_cast<uint8_t>(i * 7 + size);
            test::WriteFile(staging / name, content);
        };
        // With 1 KiB blocks, 3000 bytes fit in the 12 direct blocks, 70000 bytes (69 blocks) need
        // the single-indirect tree, and 300000 bytes (293 blocks, past 12 + 256) need the
        // double-indirect tree.
        put("a.txt", 3000);
        put("dir/b.bin", 70000);
        put("dir/sub/c", 1);
        put("big", 300000);
        const std::filesystem::path image = dir_.path() / "fs.img";
        // Sets 1 KiB blocks, 1024 blocks per group and 128 inodes, and labels the volume "vol".
        ASSERT_TRUE(test::MakeImage(image, "-t ext2 -b 1024 -g 1024 -N 128 -L vol", staging, 4096));
        bytes_ = test::ReadFile(image);
        MemoryDevice device(bytes_);
        TreeOwner<CFileSystemNode> quick = BuildExt2VolumeTree(&device, 0, nullptr);
        ASSERT_TRUE(quick);
        // The quick build's file contents are the reference every test compares with.
        quick_ = test::TreeContents(bytes_, quick.get());
        // Guards the reference itself: the double-indirect file must come out whole.
        ASSERT_EQ(quick_.at("big").size(), 300000u);
    }

    // The candidate at sector 0 of a scan of bytes.
    std::unique_ptr<CSearchedPartitionInfo> ScanForVolume(MemoryDevice& device,
                                                          CEXT2SearchController& analyser) {
        // The analyser needs SetDevice and BeginSearch before any AnalyzeSectors call, and
        // EndSearch before GetResults.
        SearchCounters counters;
        analyser.SetDevice(&device);
        analyser.BeginSearch();
        // Feeds the device in chunks of 1000 sectors; the min shortens the last chunk to what is
        // left.
        for (int64_t s = 0; s < device.GetTotalSectors(); s += 1000)
            analyser.AnalyzeSectors(s, std::min<int64_t>(1000, device.GetTotalSectors() - s), counters);
        analyser.EndSearch();
        CandidateList results;
        analyser.GetResults(results);
        // Only a candidate starting at sector 0 counts; if there is none, the result is null.
        for (auto& c : results)
            if (c->partitionStartSector == 0) return std::move(c);
        return nullptr;
    }

    keldrin::testing::ScopedTempDir dir_;
    Bytes bytes_;
    std::map<std::string, Bytes> quick_;
};

TEST_F(Ext2CompleteBuild, TreeOfThePrimaryOrABackupCopyIsTheQuickBuilds) {
    for (const bool zeroed : {false, true}) {
        SCOPED_TRACE(zeroed ? "primary superblock zeroed" : "intact");
        Bytes bytes = bytes_;
        // Zeroing the primary superblock leaves the analyser only the backup copies.
        if (zeroed) std::fill_n(bytes.begin() + kSuperBlockOffset, kSuperBlockSize, 0);
        MemoryDevice device(bytes);
        CEXT2SearchController analyser;
        const auto candidate = ScanForVolume(device, analyser);
        ASSERT_TRUE(candidate);
        // The primary superblock sits at byte 1024, which is sector 2. The group 1 backup sits at
        // block 1025, byte 1049600, which is sector 2050.
        EXPECT_EQ(candidate->dataAreaStartSector, zeroed ? 2050 : 2);
        TreeOwner<CFileSystemNode> root(analyser.BuildTree(candidate.get(), &device, 1, nullptr));
        ASSERT_TRUE(root);
        EXPECT_STREQ(root->GetProperties()->GetName(), "2 Ext2(vol)");
        // The volume still starts at sector 0 whichever superblock copy was used.
        EXPECT_EQ(root->GetVolumeLocation().firstSector, 0);
        EXPECT_EQ(test::TreeContents(bytes, root.get()), quick_);
    }
}

TEST_F(Ext2CompleteBuild, CandidateReadBackReadsItsStructuresAgain) {
    MemoryDevice device(bytes_);
    CEXT2SearchController analyser;
    const auto candidate = ScanForVolume(device, analyser);
    ASSERT_TRUE(candidate);
    std::vector<uint8_t> saved;
    // Save serialises the candidate, and Load fills a fresh object, as a scan-state file would.
    dynamic_cast<CExt2SearchedPartitionInfo&>(*candidate).Save(saved);

    CExt2SearchedPartitionInfo loaded;
    ASSERT_TRUE(loaded.Load(saved));
    // buildCompleteTree is a function member, so the reader must provide it.
    ASSERT_TRUE(Ext2Reader().buildCompleteTree);
    TreeOwner<CFileSystemNode> root = Ext2Reader().buildCompleteTree(loaded, &device, 0, nullptr);
    ASSERT_TRUE(root);
    EXPECT_EQ(test::TreeContents(bytes_, root.get()), quick_);
    // All four group descriptors were read back.
    EXPECT_EQ(loaded.descriptorsCollected, 4u);

    // Structures that are gone since the scan give no tree.
    for (const int64_t sector : {loaded.dataAreaStartSector, loaded.descriptorTableSector}) {
        Bytes damaged = bytes_;
        std::fill_n(damaged.begin() + sector * 512, 512, 0);
        MemoryDevice other(std::move(damaged));
        CExt2SearchedPartitionInfo again;
        ASSERT_TRUE(again.Load(saved));
        EXPECT_FALSE(Ext2Reader().buildCompleteTree(again, &other, 0, nullptr)) << "sector " << sector;
    }
}

TEST_F(Ext2CompleteBuild, CancelGivesNoTree) {
    MemoryDevice device(bytes_);
    CEXT2SearchController analyser;
    const auto candidate = ScanForVolume(device, analyser);
    ASSERT_TRUE(candidate);
    CancelEverything cancel;
    EXPECT_FALSE(analyser.BuildTree(candidate.get(), &device, 0, &cancel));
}

// RAW files in blocks a listed file uses are that file, and those outside the volume another
// volume's; only the one in a free block hangs under "Raw Files".
TEST_F(Ext2CompleteBuild, RawFilesOfUnusedBlocks) {
    const int jpg = RawFileType::FindByExtension("jpg");
    ASSERT_GT(jpg, 0);
    Bytes bytes = bytes_;
    // Adds 100 sectors past the volume's 4096 blocks, so a raw file can lie outside the volume.
    bytes.resize(bytes.size() + 100 * 512);
    MemoryDevice device(bytes);
    TreeOwner<CFileSystemNode> quick = BuildExt2VolumeTree(&device, 0, nullptr);
    ASSERT_TRUE(quick);
    const auto runs = test::FindPath(quick.get(), "big")->GetProperties()->GetDataRunList();
    ASSERT_TRUE(runs);
    const Extent* used = runs->First();
    ASSERT_TRUE(used);
    CRawFileStore store;
    // Sectors are 512 bytes, so block b starts at sector 2b; 10 sectors in lands inside the file
    // big.
    store.AddRawFile({.startSector = static_cast<int64_t>(used->start) * 2 + 10, .size = 3000, .type = jpg});
    store.AddRawFile({.startSector = 4000 * 2, .size = 4000, .type = jpg});  // late in group 3: free
    // Block 4097 is past the volume's last block, so this one lies in the appended sectors.
    store.AddRawFile({.startSector = 4097 * 2 + 20, .size = 5000, .type = jpg});
    CEXT2SearchController analyser;
    analyser.SetRawFileStore(&store);
    const auto candidate = ScanForVolume(device, analyser);
    ASSERT_TRUE(candidate);
    TreeOwner<CFileSystemNode> root(analyser.BuildTree(candidate.get(), &device, 0, nullptr));
    ASSERT_TRUE(root);
    std::vector<uint64_t> sizes;
    // Only the top-level "Raw Files" folder is searched.
    for (CFileNode* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (std::string(child->GetProperties()->GetName()) != "Raw Files") continue;
        ForEachNode(child, [&](CFileNode* node) {
            if (!IsFolder(node->GetProperties())) sizes.push_back(node->GetProperties()->GetFileSize());
        });
    }
    EXPECT_EQ(sizes, (std::vector<uint64_t>{4000}));
    // Apart from "Raw Files", the tree must equal the quick build's.
    EXPECT_EQ(test::TreeContents(bytes, root.get(), "Raw Files"), quick_);
}

}  // namespace
}  // namespace keldrin::ext2
