#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/ext2/Ext2FileSystem.h"
#include "engine/ext2/Ext2Layout.h"
#include "engine/ext2/Ext2VolumeEntry.h"
#include "engine/model/FileTree.h"
#include "shared/Log.h"
#include "tests/ext2/Ext2TestSupport.h"
#include "tests/support/TestFiles.h"

namespace keldrin::ext2 {
namespace {

using test::Bytes;

constexpr size_t kBlock = 1024;

// Where the descriptor table of group g lies: the block after its superblock copy (1 KiB blocks,
// groups of 1024 blocks).
size_t DescriptorTable(uint32_t g) {
    return (size_t{g} * 1024 + 2) * kBlock;
}

// 4 MiB, 1 KiB blocks, groups of 1024 blocks: copies of the descriptors in groups 1 and 3.
class FileSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::Shell("command -v mke2fs")) GTEST_SKIP() << "e2fsprogs is not installed";
        image_ = dir_.path() / "fs.img";
        ASSERT_TRUE(test::MakeImage(image_, "-t ext2 -b 1024 -g 1024 -N 128 -L vol", {}, 4096));
        bytes_ = test::ReadFile(image_);
    }
    keldrin::testing::ScopedTempDir dir_;
    std::filesystem::path image_;
    Bytes bytes_;
};

TEST_F(FileSystemTest, ReadsGeometryAndVolume) {
    test::MemoryDevice device(bytes_);
    const auto fs = CExt2FileSystem::Open(&device, kSuperBlockSector);
    ASSERT_TRUE(fs);
    EXPECT_EQ(fs->BlockSize(), 1024u);
    EXPECT_EQ(fs->GroupCount(), 4u);
    EXPECT_EQ(fs->PartitionStart(), 0);
    EXPECT_EQ(fs->Type(), kFsExt2);
    auto volume = AnalyzeExt2Volume(&device, 0);
    EXPECT_EQ(volume->GetFileSystemType(), kFsExt2);
    EXPECT_EQ(volume->GetTotalSectors(), 8192);
    char label[100];
    volume->GetVolumeLabel(label, sizeof label);
    EXPECT_STREQ(label, "vol");
    // Blocks are read relative to the partition; a read starting past the device reads nothing.
    EXPECT_EQ(fs->ReadBlocks(label, 5000, 1), BlockRead::kOutside);
}

TEST_F(FileSystemTest, DamagedPrimaryDescriptorsFallBackToACopy) {
    // Group 0's inode table moved outside group 0 in the primary table only.
    test::Put32(bytes_, DescriptorTable(0) + kBgInodeTable, 5000);
    test::MemoryDevice device(bytes_);
    const auto fs = CExt2FileSystem::Open(&device, kSuperBlockSector);
    ASSERT_TRUE(fs);
    EXPECT_LT(fs->InodeTableBlock(0), 1025u);
    CExt2Inode root;
    ASSERT_TRUE(fs->ReadInode(kRootInode, root));
    EXPECT_TRUE(root.IsDirectory());
}

TEST_F(FileSystemTest, RefusesWhatItCannotRead) {
    struct Case {
        const char* what;
        size_t offset;
        size_t length;
    };
    const Case cases[] = {
        {"zeroed superblock", kSuperBlockOffset, kSuperBlockSize},
        {"every descriptor table copy", 0, 0},
    };
    for (const Case& c : cases) {
        Bytes broken = bytes_;
        if (c.length) {
            std::fill_n(broken.begin() + static_cast<ptrdiff_t>(c.offset), c.length, 0);
        } else {
            for (uint32_t g : {0u, 1u, 3u}) test::Put32(broken, DescriptorTable(g) + kBgInodeTable, 5000);
        }
        test::MemoryDevice device(broken);
        EXPECT_FALSE(CExt2FileSystem::Open(&device, kSuperBlockSector)) << c.what;
        EXPECT_EQ(AnalyzeExt2Volume(&device, 0)->GetFileSystemType(), kFsUnknown) << c.what;
        EXPECT_EQ(BuildExt2VolumeTree(&device, 0, nullptr), nullptr) << c.what;
    }
    test::MemoryDevice tiny(Bytes(bytes_.begin(), bytes_.begin() + 2048));
    EXPECT_EQ(AnalyzeExt2Volume(&tiny, 0)->GetFileSystemType(), kFsUnknown);
    EXPECT_EQ(AnalyzeExt2Volume(nullptr, 0)->GetFileSystemType(), kFsUnknown);
}

TEST_F(FileSystemTest, FailedReadsAreErrorsNotData) {
    test::MemoryDevice device(bytes_);
    const auto fs = CExt2FileSystem::Open(&device, kSuperBlockSector);
    ASSERT_TRUE(fs);
    device.failFrom = 100;
    Bytes buffer(1024, 0xAA);
    EXPECT_EQ(fs->ReadBlocks(buffer.data(), 60, 1), BlockRead::kFailed);
    EXPECT_EQ(buffer, Bytes(1024, 0));
}

// A rejected structure leaves one line in the trace log, with its number and where it lies.
TEST_F(FileSystemTest, RejectedStructuresAreLoggedOnce) {
    test::MemoryDevice probe(bytes_);
    const auto fs = CExt2FileSystem::Open(&probe, kSuperBlockSector);
    ASSERT_TRUE(fs);
    CExt2Inode root;
    ASSERT_TRUE(fs->ReadInode(kRootInode, root));
    const size_t dotDot = size_t{root.Block(0)} * kBlock + DirRecordLength(1);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::string line;
    };
    const Case cases[] = {
        {"primary descriptor table",
         [](Bytes& b) { test::Put32(b, DescriptorTable(0) + kBgInodeTable, 5000); },
         "Ext2: group descriptor table of group 0 at byte " + std::to_string(DescriptorTable(0)) +
             " rejected"},
        {"record of the root", [dotDot](Bytes& b) { test::Put16(b, dotDot + kDirRecLen, 6); },
         "Ext2: directory record of inode 2 in block " + std::to_string(root.Block(0)) + " at byte " +
             std::to_string(dotDot) + " rejected"},
    };
    for (const Case& c : cases) {
        Bytes damaged = bytes_;
        c.damage(damaged);
        test::MemoryDevice device(damaged);
        const auto log = dir_.path() / "trace.log";
        InitLog(log.c_str(), LOGLEVEL_TRACE, LOGTYPE_NORMAL);
        TreeOwner<CFileSystemNode> tree(BuildExt2VolumeTree(&device, 0, nullptr));
        InitLog("", LOGLEVEL_TRACE, LOGTYPE_NORMAL);
        EXPECT_TRUE(tree) << c.what;
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        const size_t first = all.find(c.line);
        EXPECT_NE(first, std::string::npos) << c.what << "\n" << all;
        EXPECT_EQ(all.find(c.line, first + 1), std::string::npos) << c.what << "\n" << all;
        std::filesystem::remove(log);
    }
}

// A scan hands over the superblock and table it found, perhaps a backup copy: the copy then
// stands for the primary of the volume at the given start, and a table that does not describe
// the volume's groups is refused.
TEST(Ext2FileSystemFromParts, TakesACopyAsThePrimaryAndChecksTheTable) {
    test::MemoryDevice device(int64_t{16384});
    Bytes backup = test::MakeSuperBlock();
    test::Put16(backup, kSbBlockGroupNr, 1);
    Bytes outside = test::MakeDescriptors();
    test::Put32(outside, kBgInodeTable, 8190);  // the table would run past the volume
    Bytes shortTable = test::MakeDescriptors();
    shortTable.resize(kGroupDescriptorSize - 1);
    struct Case {
        const char* what;
        Bytes superBlock;
        Bytes table;
        bool made;
    };
    const Case cases[] = {
        {"backup copy", backup, test::MakeDescriptors(), true},
        {"inode table outside the volume", test::MakeSuperBlock(), outside, false},
        {"table shorter than its groups", test::MakeSuperBlock(), shortTable, false},
        {"no table", test::MakeSuperBlock(), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fs = CExt2FileSystem::FromParts(&device, 100, CExt2SuperBlock(c.superBlock), c.table);
        ASSERT_EQ(fs.has_value(), c.made);
        if (!fs) continue;
        EXPECT_EQ(fs->PartitionStart(), 100);
        EXPECT_EQ(fs->SuperBlock().GroupNumber(), 0);
        EXPECT_EQ(fs->BlockOffset(5), (100 + 5 * 2) * 512);
    }
}

}  // namespace
}  // namespace keldrin::ext2
