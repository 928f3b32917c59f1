// A copy of the 1024 bytes of an Ext2/3/4 superblock, its derived values and its test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/bytes/LeReader.h"
#include "engine/ext2/Ext2Layout.h"

namespace keldrin::ext2 {

class CExt2SuperBlock {
  public:
    CExt2SuperBlock() { bytes_.fill(0); }
    // Copies up to 1024 bytes; the rest stays zero.
    explicit CExt2SuperBlock(std::span<const uint8_t> bytes);

    uint32_t InodesCount() const { return Field(kSbInodesCount); }
    // With 64-bit block numbers, the high half comes from its own field.
    uint64_t BlocksCount() const {
        const uint64_t high = Is64Bit() ? Field(kSbBlocksCountHi) : 0;
        return high << 32 | Field(kSbBlocksCount);
    }
    uint32_t FirstDataBlock() const { return Field(kSbFirstDataBlock); }
    uint32_t LogBlockSize() const { return Field(kSbLogBlockSize); }
    uint32_t BlocksPerGroup() const { return Field(kSbBlocksPerGroup); }
    uint32_t InodesPerGroup() const { return Field(kSbInodesPerGroup); }
    uint16_t Magic() const { return Field16(kSbMagic); }
    uint32_t RevisionLevel() const { return Field(kSbRevLevel); }
    uint32_t FirstInode() const { return Field(kSbFirstIno); }
    uint16_t InodeSizeField() const { return Field16(kSbInodeSize); }
    uint16_t GroupNumber() const { return Field16(kSbBlockGroupNr); }
    uint32_t FeatureRoCompat() const { return Field(kSbFeatureRoCompat); }
    uint32_t FeatureIncompat() const { return Field(kSbFeatureIncompat); }
    bool Is64Bit() const { return (FeatureIncompat() & kIncompat64Bit) != 0; }
    bool HasFlexBg() const { return (FeatureIncompat() & kIncompatFlexBg) != 0; }
    bool HasMetaBg() const { return (FeatureIncompat() & kIncompatMetaBg) != 0; }
    uint32_t FirstMetaBg() const { return Field(kSbFirstMetaBg); }
    bool HasMetadataChecksums() const { return (FeatureRoCompat() & kRoCompatMetadataCsum) != 0; }
    // kFsExt4 with any ext4 feature, kFsExt3 with a journal inode, else kFsExt2.
    int TypeCode() const;
    // Group descriptors with kBgInodeUninit and bg_itable_unused that the reader may trust.
    bool HasGroupFlags() const {
        return (FeatureRoCompat() & (kRoCompatGdtCsum | kRoCompatMetadataCsum)) != 0;
    }
    // Any feature that only ext4 sets.
    bool IsExt4() const {
        return (FeatureIncompat() & kIncompatExt4) != 0 || (FeatureRoCompat() & kRoCompatExt4) != 0;
    }
    // Bytes of one group descriptor: 32, or s_desc_size with 64-bit numbers (0 when that is not
    // a power of two from 64 to 1024).
    uint32_t DescriptorSize() const;
    // With metadata_csum, whether the stored crc32c matches; true without it.
    bool ChecksumMatches() const;
    uint32_t JournalInode() const { return Field(kSbJournalInum); }
    std::span<const uint8_t, kUuidSize> VolumeId() const {
        return std::span<const uint8_t, kUuidSize>(bytes_.data() + kSbUuid, kUuidSize);
    }
    // Up to the first zero of the 16 bytes.
    std::string VolumeName() const;

    // 1024 << log block size; 0 when the shift is out of range.
    uint32_t BlockSize() const;
    uint32_t SectorsPerBlock() const { return BlockSize() / 512; }
    // Groups that the blocks count needs; 0 without blocks per group.
    uint64_t GroupCount() const;
    // The size of one inode table slot: 128 before revision 1, else the field (after Normalise).
    uint32_t InodeSize() const { return InodeSizeField(); }
    bool HasLargeFiles() const { return (FeatureRoCompat() & kRoCompatLargeFile) != 0; }

    void SetGroupNumber(uint16_t group) { Store(kSbBlockGroupNr, group, 2); }

    // Puts the fields the reader relies on into a consistent form before the test.
    void Normalise();
    // All the conditions under which the reader can trust the geometry.
    bool IsValid() const;
    // The test on the copy as it lies on disk, before Normalise mends it: a first data block that
    // disagrees with the block size, or an inodes count that does not fit the groups, fails it.
    // A revision-0 copy has no inode size field and gets the fixed slot, as the reader gives it.
    bool IsValidAsFound() const;
    // Whether a backup copy describes the same volume as this one.
    bool SameVolume(const CExt2SuperBlock& other) const;

    std::span<const uint8_t> Bytes() const { return bytes_; }

  private:
    // Inline: the inode pass asks for the geometry several times per inode.
    uint32_t Field(size_t offset) const { return LeReader(bytes_).U32(offset); }
    uint16_t Field16(size_t offset) const { return LeReader(bytes_).U16(offset); }
    void Store(size_t offset, uint32_t value, size_t width);

    std::array<uint8_t, kSuperBlockSize> bytes_;
};

}  // namespace keldrin::ext2
