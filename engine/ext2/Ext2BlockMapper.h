// Where the logical blocks of one inode lie: the twelve direct pointers, then the single, double
// and triple indirect blocks (one indirect block cached per depth, read again only when the walk
// needs another block at that depth); or, for an ext4 inode with extents, its extent tree, read
// whole when the mapper is made.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/bytes/LeReader.h"
#include "engine/ext2/Ext2ExtentTree.h"
#include "engine/ext2/Ext2FileSystem.h"
#include "engine/ext2/Ext2Gc.h"
#include "engine/ext2/Ext2Inode.h"

namespace keldrin::ext2 {

class CExt2BlockMapper {
  public:
    CExt2BlockMapper(const CExt2FileSystem& fs, const CExt2Inode& inode);

    // The volume block of logical block k, or 0 for a hole (no block, a pointer outside the
    // volume, an unreadable indirect block, or an uninitialised extent, which reads as zeros).
    // With a hole, holeRun (when given) receives how many logical blocks from k on are certainly
    // holes too (at least 1), so walks can skip a missing indirect subtree at once.
    uint64_t Map(uint64_t k, uint64_t* holeRun = nullptr);
    // The same, with the run: how many logical blocks from k on follow on the volume (for a
    // block) or are holes (for 0), at least 1.
    uint64_t MapRun(uint64_t k, uint64_t& run);

    // Logical blocks the inode can address: 12 + n + n² + n³ with n pointers per block, 2³² with
    // extents.
    uint64_t AddressableBlocks() const;
    bool UsesExtents() const { return extents_.has_value(); }
    // Indirect blocks read from the device so far.
    uint32_t IndirectReads() const { return reads_; }

  private:
    struct Level {
        uint32_t block = 0;  // 0: nothing cached
        GcBytes data;
        bool allZero = true;
    };
    // The pointers of an indirect block, cached for its depth.
    LeReader Load(int depth, uint32_t block);
    bool Valid(uint32_t block) const { return block != 0 && block < blocksCount_; }

    const CExt2FileSystem& fs_;
    uint32_t pointers_[kBlockPointers];
    uint64_t blocksCount_;
    std::optional<std::vector<MappedExtent>> extents_;
    uint64_t perBlock_;
    Level levels_[3];
    uint32_t reads_ = 0;
};

}  // namespace keldrin::ext2
