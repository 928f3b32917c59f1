// One inode as the reader hands it out: the first 128 bytes of its slot (all that Ext2/3 keeps
// there besides extended attributes) and its number, with its fields decoded.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/bytes/LeReader.h"
#include "engine/ext2/Ext2Layout.h"

namespace keldrin::ext2 {

struct CExt2Inode {
    std::array<uint8_t, kInodeBytes> bytes{};
    uint32_t number = 0;

    std::span<const uint8_t> Bytes() const { return bytes; }
    uint16_t Mode() const { return Fields().U16(kIMode); }
    uint16_t Type() const { return Mode() & kModeTypeMask; }
    bool IsDirectory() const { return Type() == kModeDirectory; }
    bool IsRegular() const { return Type() == kModeRegular; }
    uint32_t SizeLow() const { return Fields().U32(kISize); }
    // Regular files keep the high half in i_size_high once the volume allows large files; in
    // directories that field means something else.
    uint64_t Size(bool largeFiles) const {
        uint64_t size = SizeLow();
        if (largeFiles && IsRegular()) size |= uint64_t{Fields().U32(kISizeHigh)} << 32;
        return size;
    }
    uint32_t AccessTime() const { return Fields().U32(kIAtime); }
    uint32_t ChangeTime() const { return Fields().U32(kICtime); }
    uint32_t ModificationTime() const { return Fields().U32(kIMtime); }
    uint32_t DeletionTime() const { return Fields().U32(kIDtime); }
    uint32_t AllocatedSectors() const { return Fields().U32(kIBlocks); }
    uint32_t Block(int index) const { return Fields().U32(kIBlock + 4 * static_cast<size_t>(index)); }

  private:
    LeReader Fields() const { return LeReader(bytes); }
};

}  // namespace keldrin::ext2
