// Data kept in the inode itself (ext4 inline_data): the 60 bytes of i_block, then the value of the
// "system.data" attribute among the attributes kept in the slot after the extra fields.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/ext2/Ext2Inode.h"

namespace keldrin::ext2 {

// The value of "system.data" in the inode's slot; empty when there is none or it does not fit.
std::span<const uint8_t> InlineDataAttribute(const CExt2Inode& inode);
// A file's inline bytes: size bytes at most of i_block and the attribute, in that order.
std::vector<uint8_t> InlineFileData(const CExt2Inode& inode, uint64_t size);

}  // namespace keldrin::ext2
