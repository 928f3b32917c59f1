/*
 * Reads the data that ext4 keeps inside an inode. InlineDataAttribute walks the extended-attribute
 * entries stored after the inode's extra fields, looking for the system.data entry. InlineFileData
 * joins the i_block bytes with that entry's value, cut to the file size.
 */
#include "engine/ext2/Ext2InlineData.h"

#include <algorithm>
#include <string_view>

#include "engine/bytes/LeReader.h"
#include "engine/ext2/Ext2Layout.h"

namespace keldrin::ext2 {

std::span<const uint8_t> InlineDataAttribute(const CExt2Inode& inode) {
    const std::span<const uint8_t> slot = inode.Bytes();
    // Too short to hold the 2-byte extra-size field after the standard bytes, so there are no
    // attributes.
    if (slot.size() <= kInodeBytes + 2) return {};
    const LeReader fields(slot);
    const size_t base = kInodeBytes + fields.U16(kIExtraIsize);
    if (base + 4 > slot.size() || fields.U32(base) != kXattrMagic) return {};
    const size_t first = base + 4;  // value offsets count from here
    // Entries are 4-byte aligned and at least 16 bytes: the walk ends.
    for (size_t at = first; at + kXattrEntry <= slot.size();) {
        if (fields.U32(at) == 0) break;
        const size_t nameLength = fields.U8(at);
        const uint8_t index = fields.U8(at + 1);
        const size_t valueOffset = fields.U16(at + 2);
        const uint32_t valueInode = fields.U32(at + 4);
        const size_t valueSize = fields.U32(at + 8);
        if (at + kXattrEntry + nameLength > slot.size()) break;
        const std::span<const uint8_t> name = slot.subspan(at + kXattrEntry, nameLength);
        if (index == kXattrIndexSystem && valueInode == 0 &&
            std::string_view(reinterpret_cast<const char*>(name.data()), name.size()) == "data") {
            // Checks the value's span without adding offset and size, so a huge valueSize cannot
            // wrap the sum past the slot's end.
            if (first + valueOffset > slot.size() || valueSize > slot.size() - first - valueOffset) return {};
            return slot.subspan(first + valueOffset, valueSize);
        }
        // Steps to the next entry by rounding its header plus name up to a multiple of 4, so 21
        // bytes step 24.
        at += (kXattrEntry + nameLength + 3) & ~size_t{3};
    }
    return {};
}

std::vector<uint8_t> InlineFileData(const CExt2Inode& inode, uint64_t size) {
    std::vector<uint8_t> data;
    const uint8_t* block = inode.bytes.data() + kIBlock;
    // Up to kInlineBlockBytes come from i_block; only a larger size reads the attribute.
    const size_t head = static_cast<size_t>(std::min<uint64_t>(size, kInlineBlockBytes));
    data.assign(block, block + head);
    if (size > head) {
        const std::span<const uint8_t> rest = InlineDataAttribute(inode);
        // Takes no more bytes than are still wanted; a missing or short attribute leaves the
        // result shorter than size.
        data.insert(data.end(), rest.begin(),
                    rest.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(rest.size(), size - head)));
    }
    return data;
}

}  // namespace keldrin::ext2
