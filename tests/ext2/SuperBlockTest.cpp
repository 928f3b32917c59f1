#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/ext2/Ext2SuperBlock.h"
#include "tests/ext2/Ext2TestSupport.h"

namespace keldrin::ext2 {
namespace {

using test::Bytes;
using test::Put16;
using test::Put32;

struct SuperBlockCase {
    const char* what;
    std::function<void(Bytes&)> change;
    bool valid;
};

TEST(Ext2SuperBlock, TestAfterNormalising) {
    const SuperBlockCase cases[] = {
        {"consistent", [](Bytes&) {}, true},
        {"bad magic", [](Bytes& b) { Put16(b, kSbMagic, 0xEF54); }, false},
        {"no blocks", [](Bytes& b) { Put32(b, kSbBlocksCount, 0); }, false},
        {"no inodes per group", [](Bytes& b) { Put32(b, kSbInodesPerGroup, 0); }, false},
        {"no blocks per group", [](Bytes& b) { Put32(b, kSbBlocksPerGroup, 0); }, false},
        {"block size 128 KiB", [](Bytes& b) { Put32(b, kSbLogBlockSize, 7); }, false},
        {"block size 64 KiB",
         [](Bytes& b) {
             Put32(b, kSbLogBlockSize, 6);
             Put32(b, kSbBlocksCount, 70000);
             Put32(b, kSbBlocksPerGroup, 65536);
         },
         true},
        {"group number past the groups", [](Bytes& b) { Put16(b, kSbBlockGroupNr, 5); }, false},
        {"group larger than a bitmap covers", [](Bytes& b) { Put32(b, kSbBlocksPerGroup, 8193); }, false},
        {"as many inodes as blocks",
         [](Bytes& b) {
             Put32(b, kSbInodesCount, 8192);
             Put32(b, kSbInodesPerGroup, 8192);
         },
         true},
        {"first inode past the inodes", [](Bytes& b) { Put32(b, kSbFirstIno, 300); }, false},
        {"revision 1 with 256-byte inodes", [](Bytes& b) { Put16(b, kSbInodeSize, 256); }, true},
        {"revision 1 with 100-byte inodes", [](Bytes& b) { Put16(b, kSbInodeSize, 100); }, false},
        {"revision 1 with inodes larger than a block", [](Bytes& b) { Put16(b, kSbInodeSize, 2048); }, false},
        {"revision 0 ignores the inode size field",
         [](Bytes& b) {
             Put32(b, kSbRevLevel, kGoodOldRev);
             Put16(b, kSbInodeSize, 100);
         },
         true},
    };
    for (const SuperBlockCase& c : cases) {
        Bytes bytes = test::MakeSuperBlock();
        c.change(bytes);
        CExt2SuperBlock sb(bytes);
        sb.Normalise();
        EXPECT_EQ(sb.IsValid(), c.valid) << c.what;
    }
}

TEST(Ext2SuperBlock, InodeSizeFollowsTheRevision) {
    Bytes bytes = test::MakeSuperBlock();
    Put16(bytes, kSbInodeSize, 256);
    CExt2SuperBlock dynamic(bytes);
    dynamic.Normalise();
    EXPECT_EQ(dynamic.InodeSize(), 256u);
    Put32(bytes, kSbRevLevel, kGoodOldRev);
    CExt2SuperBlock old(bytes);
    old.Normalise();
    EXPECT_EQ(old.InodeSize(), 128u);
}

TEST(Ext2SuperBlock, NormaliseMendsFirstDataBlockAndInodesCount) {
    Bytes bytes = test::MakeSuperBlock();
    Put32(bytes, kSbFirstDataBlock, 0);  // wrong for 1 KiB blocks
    Put32(bytes, kSbInodesCount, 9999);  // more than one group holds
    CExt2SuperBlock sb(bytes);
    sb.Normalise();
    EXPECT_EQ(sb.FirstDataBlock(), 1u);
    EXPECT_EQ(sb.InodesCount(), 256u);
    EXPECT_TRUE(sb.IsValid());
}

TEST(Ext2SuperBlock, DerivedValuesAndName) {
    Bytes bytes = test::MakeSuperBlock();
    Put32(bytes, kSbLogBlockSize, 2);
    Put32(bytes, kSbBlocksCount, 20000);
    std::memcpy(bytes.data() + kSbVolumeName, "my disk!", 8);
    CExt2SuperBlock sb(bytes);
    sb.Normalise();
    EXPECT_EQ(sb.BlockSize(), 4096u);
    EXPECT_EQ(sb.SectorsPerBlock(), 8u);
    EXPECT_EQ(sb.FirstDataBlock(), 0u);
    EXPECT_EQ(sb.GroupCount(), 3u);  // 20000 blocks in groups of 8192
    EXPECT_EQ(sb.VolumeName(), "my disk!");
}

}  // namespace
}  // namespace keldrin::ext2
