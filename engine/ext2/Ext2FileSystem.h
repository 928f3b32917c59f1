// An Ext2/3 volume on a sector device: its superblock, group descriptors, blocks and inodes.
// Reads answer what became of them and a volume that cannot be read is never made: nothing here
// throws but std::bad_alloc.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/devices/StorageDevice.h"
#include "engine/ext2/Ext2Gc.h"
#include "engine/ext2/Ext2Inode.h"
#include "engine/ext2/Ext2Layout.h"
#include "engine/ext2/Ext2SuperBlock.h"

namespace keldrin::ext2 {

// Where the primary superblock lies, in sectors from the start of the volume.
inline constexpr int64_t kSuperBlockSector = kSuperBlockOffset / kSectorSize;

// What became of a read of blocks.
enum class BlockRead {
    kRead,
    kOutside,  // the read starts outside the device (or asks for nothing): nothing was read
    kFailed,   // the device failed: the buffer holds zeros
};

// What became of reading one inode in a walk.
enum class InodeRead {
    kRead,
    kEnded,       // past the last group, or its inode table lies outside the device: the walk ends
    kUnreadable,  // the device failed: the inode is left out
};

// Whether the first groups × descriptor size bytes of table describe groups of superBlock
// (normalised): the bitmaps and the inode table start inside their group (inside the volume with
// flex_bg, which packs them together) and the table ends inside the volume.
bool DescriptorTableUsable(const CExt2SuperBlock& superBlock, std::span<const uint8_t> table);
// A block field of a group's descriptor (kBgBlockBitmap, kBgInodeBitmap, kBgInodeTable), with its
// high half when the volume has 64-bit numbers. The table must hold the group.
uint64_t DescriptorBlock(const CExt2SuperBlock& superBlock, std::span<const uint8_t> table, uint64_t group,
                         size_t field);

class CExt2FileSystem {
  public:
    // The volume whose superblock lies at superBlockSector, with a usable descriptor table;
    // nothing when the sectors cannot be read, the superblock fails its test, the device cannot
    // hold the first group or no descriptor table copy is usable.
    static std::optional<CExt2FileSystem> Open(IStorageDevice* device, int64_t superBlockSector);
    // Takes both structures from the caller (a scan that found them elsewhere, perhaps as a backup
    // copy: the copy is read as the primary of the volume at partitionStart); nothing when the
    // superblock fails its test or the table is too short for its groups or not usable.
    static std::optional<CExt2FileSystem> FromParts(IStorageDevice* device, int64_t partitionStart,
                                                    const CExt2SuperBlock& superBlock,
                                                    std::vector<uint8_t> descriptors);
    CExt2FileSystem(const CExt2FileSystem&) = default;
    // The same volume read through another device that holds the same sectors.
    CExt2FileSystem(const CExt2FileSystem& other, IStorageDevice* device) : CExt2FileSystem(other) {
        device_ = device;
    }
    CExt2FileSystem& operator=(const CExt2FileSystem&) = delete;

    const CExt2SuperBlock& SuperBlock() const { return superBlock_; }
    const std::vector<uint8_t>& Descriptors() const { return descriptors_; }
    IStorageDevice* Device() const { return device_; }
    int64_t PartitionStart() const { return primarySector_ - kSuperBlockSector; }
    uint32_t BlockSize() const { return blockSize_; }
    uint32_t SectorsPerBlock() const { return blockSize_ / kSectorSize; }
    uint64_t BlocksCount() const { return superBlock_.BlocksCount(); }
    uint32_t InodesCount() const { return superBlock_.InodesCount(); }
    uint32_t InodesPerGroup() const { return superBlock_.InodesPerGroup(); }
    uint32_t InodeSize() const { return superBlock_.InodeSize(); }
    uint64_t GroupCount() const { return groupCount_; }
    // Blocks of the volume that the device holds: no file or directory can have more.
    uint64_t DeviceBlocks() const;
    bool HasLargeFiles() const { return superBlock_.HasLargeFiles(); }
    // kFsExt4 with any ext4 feature, kFsExt3 with a journal inode, else kFsExt2.
    int Type() const;
    bool IsExt4() const { return superBlock_.IsExt4(); }

    // Reads count blocks from first into buffer (count × block size bytes). Blocks past the
    // device's end read as zeros.
    BlockRead ReadBlocks(void* buffer, uint64_t first, uint64_t count) const;
    // Byte offset on the device of a block, and of an inode's slot, for the log.
    int64_t BlockOffset(uint64_t block) const;
    int64_t InodeOffset(uint32_t n) const;

    uint64_t InodeTableBlock(uint64_t group) const;
    // Blocks an inode table takes.
    uint32_t InodeTableBlocks() const;
    // Inodes at the start of a group's table that may have been used: all of them, unless the
    // descriptors are trusted to say the table was never written (kBgInodeUninit) or where its
    // unused tail begins.
    uint32_t InodesInUse(uint64_t group) const;
    // Bytes of an inode slot that the reader keeps (kInodeBytes up to kMaxInodeSlot).
    uint32_t SlotBytes() const { return std::min<uint32_t>(InodeSize(), kMaxInodeSlot); }
    // False when n is not an inode of the volume or its block cannot be read.
    bool ReadInode(uint32_t n, CExt2Inode& out) const;

  private:
    explicit CExt2FileSystem(IStorageDevice* device) : device_(device) {}
    bool ReadGroupDescriptors();
    // meta_bg: the descriptor blocks are spread over the volume (the primary copies only).
    bool ReadMetaGroupDescriptors();
    // Whether two descriptor tables place every group's bitmaps and inode table alike.
    bool SamePlaces(std::span<const uint8_t> a, std::span<const uint8_t> b) const;

    CExt2SuperBlock superBlock_;
    std::vector<uint8_t> descriptors_;
    IStorageDevice* device_;
    int64_t primarySector_ = kSuperBlockSector;
    int64_t deviceSectors_ = 0;
    uint32_t blockSize_ = kMinBlockSize;
    uint64_t groupCount_ = 0;
};

// Walks the inodes in number order, reading each group's inode table a window at a time.
class CExt2InodeWalker {
  public:
    explicit CExt2InodeWalker(const CExt2FileSystem& fs) : fs_(fs) {}
    // Copies inode n (which must lie inside the volume); loads the window of its group's table
    // that holds it when the walk gets there.
    InodeRead Read(uint32_t n, CExt2Inode& out);

    static constexpr uint64_t kWindowBytes = uint64_t{1} << 20;

  private:
    const CExt2FileSystem& fs_;
    GcBytes table_;        // one window
    uint64_t loaded_ = 0;  // blocks of the current group's table that the device holds
    uint32_t inUse_ = 0;   // inodes of the current group that may have been used
    uint64_t group_ = UINT64_MAX;
    uint64_t window_ = UINT64_MAX;  // of the current group
    uint64_t windowStart_ = 0;      // byte offset of the window in the table
};

}  // namespace keldrin::ext2
