// Arbitrary superblocks, group tables, inodes and directory blocks over an in-memory device. The
// input is XORed onto a small valid volume (from its superblock on), so zero bytes keep a working
// structure and every other byte breaks one field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/ext2/Ext2FileSystem.h"
#include "engine/ext2/Ext2Layout.h"
#include "engine/ext2/Ext2TreeBuilder.h"
#include "engine/ext2/Ext2VolumeEntry.h"
#include "engine/model/FileTree.h"
#include "fuzz/Ext2FuzzRead.h"
#include "tests/support/MemoryDevice.h"

namespace {

using keldrin::IStorageDevice;
using namespace keldrin::ext2;
using keldrin::test::MemoryDevice;

constexpr size_t kBlock = 1024;
constexpr size_t kBlocks = 64;

void Put(std::vector<uint8_t>& b, size_t at, uint32_t v, int width = 4) {
    for (int i = 0; i < width; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void Record(std::vector<uint8_t>& b, size_t at, uint32_t inode, uint16_t length, const char* name) {
    Put(b, at + kDirInode, inode);
    Put(b, at + kDirRecLen, length, 2);
    b[at + kDirNameLen] = static_cast<uint8_t>(std::strlen(name));
    b[at + kDirFileType] = 2;
    std::memcpy(b.data() + at + kDirName, name, std::strlen(name));
}

std::vector<uint8_t> Template() {
    std::vector<uint8_t> b(kBlock * kBlocks, 0);
    const size_t sb = kSuperBlockOffset;
    Put(b, sb + kSbInodesCount, 32);
    Put(b, sb + kSbBlocksCount, kBlocks);
    Put(b, sb + kSbFirstDataBlock, 1);
    Put(b, sb + kSbBlocksPerGroup, 8192);
    Put(b, sb + kSbInodesPerGroup, 32);
    Put(b, sb + kSbMagic, kExt2Magic, 2);
    Put(b, sb + kSbRevLevel, 1);
    Put(b, sb + kSbFirstIno, kGoodOldFirstIno);
    Put(b, sb + kSbInodeSize, kGoodOldInodeSize, 2);
    Put(b, sb + kSbFeatureRoCompat, kRoCompatLargeFile);
    Put(b, 2 * kBlock + kBgBlockBitmap, 3);
    Put(b, 2 * kBlock + kBgInodeBitmap, 4);
    Put(b, 2 * kBlock + kBgInodeTable, 5);  // inode table: blocks 5 to 8
    auto inode = [&](uint32_t n, uint16_t mode, uint32_t size, std::initializer_list<uint32_t> blocks) {
        const size_t at = 5 * kBlock + (n - 1) * kGoodOldInodeSize;
        Put(b, at + kIMode, mode, 2);
        Put(b, at + kISize, size);
        Put(b, at + kIBlocks, size / kIBlocksUnit);
        int i = 0;
        for (uint32_t blk : blocks) Put(b, at + kIBlock + 4 * i++, blk);
    };
    inode(2, 0x41ED, 1024, {10});
    inode(11, 0x41ED, 1024, {11});
    inode(12, 0x81A4, 3000, {12, 0, 14});
    inode(13, 0x81A4, 20 * 1024, {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27});  // single indirect 27
    for (uint32_t e = 0; e < 8; ++e) Put(b, 27 * kBlock + 4 * e, 28 + e);
    Record(b, 10 * kBlock, 2, 12, ".");
    Record(b, 10 * kBlock + 12, 2, 12, "..");
    Record(b, 10 * kBlock + 24, 11, 20, "lost+found");
    Record(b, 10 * kBlock + 44, 12, 20, "file.txt");
    Record(b, 10 * kBlock + 64, 13, 1024 - 64, "big.bin");
    Record(b, 11 * kBlock, 11, 12, ".");
    Record(b, 11 * kBlock + 12, 2, 1012, "..");
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> base = Template();
    std::vector<uint8_t> image = base;
    for (size_t i = 0; i < size && kSuperBlockOffset + i < image.size(); ++i)
        image[kSuperBlockOffset + i] ^= data[i];
    MemoryDevice device(std::move(image));
    ReadExt2Volume(&device);
    return 0;
}
