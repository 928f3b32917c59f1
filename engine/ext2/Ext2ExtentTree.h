// The extent tree of an ext4 inode, read whole: the root in i_block, index nodes down to the
// leaves, each extent checked against the volume and against the ones before it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/ext2/Ext2FileSystem.h"
#include "engine/ext2/Ext2Inode.h"

namespace keldrin::ext2 {

struct MappedExtent {
    uint64_t logical = 0;   // first logical block
    uint64_t physical = 0;  // its volume block
    uint32_t length = 0;
    bool uninitialised = false;  // allocated but never written: reads as zeros
};

// Whether the root in i_block has the extent magic and a sound header; a deleted ext4 file keeps
// its header with no entries.
bool ExtentRootValid(std::span<const uint8_t> iBlock);
// The entries of the root: 0 for a root that is not valid.
uint32_t ExtentRootEntries(std::span<const uint8_t> iBlock);

// The extents of the tree rooted in iBlock (the 60 bytes of i_block), in logical order without
// overlaps. Damage leaves out what it touches: an entry out of order or outside the volume, a node
// without the magic or at the wrong depth, a node seen before. False when the root is not valid.
bool ReadExtentTree(const CExt2FileSystem& fs, std::span<const uint8_t> iBlock,
                    std::vector<MappedExtent>& out);

}  // namespace keldrin::ext2
