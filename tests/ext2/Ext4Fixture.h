// A small hand-made ext4 volume (1 KiB blocks, 64-bit descriptors, 256-byte inodes) with one of
// each structure the ext4 reader adds: shared by the tests and the fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/ext2/Ext2Layout.h"

namespace keldrin::ext2::fixture {

inline constexpr size_t kBlock = 1024;
inline constexpr size_t kBlocks = 64;
inline constexpr size_t kSlot = 256;
inline constexpr size_t kTable = 5;  // the inode table: blocks 5 to 12

inline void Put(std::vector<uint8_t>& b, size_t at, uint32_t v, int width = 4) {
    for (int i = 0; i < width; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void Record(std::vector<uint8_t>& b, size_t at, uint32_t inode, uint16_t length, const char* name) {
    Put(b, at + kDirInode, inode);
    Put(b, at + kDirRecLen, length, 2);
    b[at + kDirNameLen] = static_cast<uint8_t>(std::strlen(name));
    b[at + kDirFileType] = 1;
    std::memcpy(b.data() + at + kDirName, name, std::strlen(name));
}

inline size_t Slot(uint32_t n) {
    return kTable * kBlock + (n - 1) * kSlot;
}

// An extent node header at at.
inline void Header(std::vector<uint8_t>& b, size_t at, uint16_t entries, uint16_t max, uint16_t depth) {
    Put(b, at, kExtentMagic, 2);
    Put(b, at + kEhEntries, entries, 2);
    Put(b, at + 4, max, 2);
    Put(b, at + kEhDepth, depth, 2);
}

inline void Leaf(std::vector<uint8_t>& b, size_t at, uint32_t logical, uint16_t length, uint32_t start) {
    Put(b, at + kEeBlock, logical);
    Put(b, at + kEeLen, length, 2);
    Put(b, at + kEeStartLo, start);
}

inline void Inode(std::vector<uint8_t>& b, uint32_t n, uint16_t mode, uint32_t size, uint32_t flags) {
    const size_t at = Slot(n);
    Put(b, at + kIMode, mode, 2);
    Put(b, at + kISize, size);
    Put(b, at + kIFlags, flags);
    Put(b, at + kIExtraIsize, 32, 2);
}

// The volume: root (2) holds a (12, an index node over two leaves, the second uninitialised),
// b (13, 80 bytes inline), c (14, an inline folder naming a as x), e (16, a hashed folder whose
// first block is an index root and whose second names a as y) and, in the slack of e's record,
// the deleted d (15, its extents gone). Blocks 30 and 31 hold a's data ('P'), block 32 its
// uninitialised third block ('Q', which must read as zeros).
inline std::vector<uint8_t> Ext4Template() {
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
    Put(b, sb + kSbInodeSize, kSlot, 2);
    Put(b, sb + kSbFeatureIncompat,
        kIncompatExtents | kIncompat64Bit | kIncompatFlexBg | kIncompatInlineData);
    Put(b, sb + kSbFeatureRoCompat, kRoCompatLargeFile | kRoCompatMetadataCsum | kRoCompatExtraIsize);
    Put(b, sb + kSbDescSize, kGroupDescriptor64Size, 2);
    const size_t gd = 2 * kBlock;
    Put(b, gd + kBgBlockBitmap, 3);
    Put(b, gd + kBgInodeBitmap, 4);
    Put(b, gd + kBgInodeTable, kTable);
    Put(b, gd + kBgItableUnused, 16, 2);  // inodes 17 to 32 never used

    // The root: one extent, block 20.
    Inode(b, 2, 0x41ED, 1024, kFlagExtents);
    Header(b, Slot(2) + kIBlock, 1, 4, 0);
    Leaf(b, Slot(2) + kIBlock + kExtentHeader, 0, 1, 20);
    Record(b, 20 * kBlock, 2, 12, ".");
    Record(b, 20 * kBlock + 12, 2, 12, "..");
    Record(b, 20 * kBlock + 24, 12, 12, "a");
    Record(b, 20 * kBlock + 36, 13, 12, "b");
    Record(b, 20 * kBlock + 48, 14, 12, "c");
    Record(b, 20 * kBlock + 60, 16, 1024 - 60, "e");
    Record(b, 20 * kBlock + 72, 15, 12, "d");  // deleted: in the slack of "e"

    // a: an index node (block 21) over two leaves, the second uninitialised.
    Inode(b, 12, 0x81A4, 3 * 1024, kFlagExtents);
    Header(b, Slot(12) + kIBlock, 1, 4, 1);
    Put(b, Slot(12) + kIBlock + kExtentHeader + kEiLeafLo, 21);
    Header(b, 21 * kBlock, 2, 84, 0);
    Leaf(b, 21 * kBlock + kExtentHeader, 0, 2, 30);
    Leaf(b, 21 * kBlock + kExtentHeader + kExtentEntry, 2, kInitExtentMax + 1, 32);
    std::memset(b.data() + 30 * kBlock, 'P', 2 * kBlock);
    std::memset(b.data() + 32 * kBlock, 'Q', kBlock);  // must read as zeros

    // b: 80 bytes inline, 20 of them in "system.data".
    Inode(b, 13, 0x81A4, 80, kFlagInlineData);
    for (size_t i = 0; i < kInlineBlockBytes; ++i)
        b[Slot(13) + kIBlock + i] = static_cast<uint8_t>('A' + i % 26);
    const size_t xattr = Slot(13) + kInodeBytes + 32;
    Put(b, xattr, kXattrMagic);
    b[xattr + 4] = 4;
    b[xattr + 5] = kXattrIndexSystem;
    Put(b, xattr + 6, 32, 2);
    Put(b, xattr + 12, 20);
    std::memcpy(b.data() + xattr + 4 + kXattrEntry, "data", 4);
    std::memset(b.data() + xattr + 4 + 32, 'z', 20);

    // c: a folder in its inode, naming a.
    Inode(b, 14, 0x41ED, 60, kFlagInlineData);
    Put(b, Slot(14) + kIBlock, 2);
    Record(b, Slot(14) + kIBlock + 4, 12, 56, "x");

    // d: deleted, its extents gone; e: a hashed folder whose first block is an index root.
    Inode(b, 15, 0x81A4, 0, kFlagExtents);
    Put(b, Slot(15) + kIDtime, 1600000000);
    Header(b, Slot(15) + kIBlock, 0, 4, 0);
    Inode(b, 16, 0x41ED, 2048, kFlagExtents | kFlagIndex);
    Header(b, Slot(16) + kIBlock, 1, 4, 0);
    Leaf(b, Slot(16) + kIBlock + kExtentHeader, 0, 2, 40);
    Record(b, 40 * kBlock, 16, 12, ".");
    Record(b, 40 * kBlock + 12, 2, 1012, "..");
    Put(b, 40 * kBlock + 24 + 8, (1024 - 32) / 8, 2);
    Put(b, 40 * kBlock + 24 + 10, 1, 2);
    Record(b, 41 * kBlock, 12, 1024, "y");
    return b;
}

}  // namespace keldrin::ext2::fixture
