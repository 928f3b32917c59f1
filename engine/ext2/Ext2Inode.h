// One inode as the reader hands it out: its slot (the first 128 bytes are all that Ext2/3 keeps
// there; ext4 adds extra fields and attributes, inline data among them) and its number, with its
// fields decoded.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/bytes/LeReader.h"
#include "engine/ext2/Ext2Layout.h"

namespace keldrin::ext2 {

struct CExt2Inode {
    std::array<uint8_t, kMaxInodeSlot> bytes{};
    uint32_t number = 0;
    uint16_t slotBytes = kInodeBytes;  // how much of bytes the slot filled

    std::span<const uint8_t> Bytes() const { return std::span<const uint8_t>(bytes).first(slotBytes); }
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
    uint32_t Flags() const { return Fields().U32(kIFlags); }
    bool UsesExtents() const { return (Flags() & kFlagExtents) != 0; }
    bool HasInlineData() const { return (Flags() & kFlagInlineData) != 0; }
    bool IsHashedDirectory() const { return (Flags() & kFlagIndex) != 0; }
    uint32_t Block(int index) const { return Fields().U32(kIBlock + 4 * static_cast<size_t>(index)); }

  private:
    LeReader Fields() const { return LeReader(bytes); }
};

}  // namespace keldrin::ext2
