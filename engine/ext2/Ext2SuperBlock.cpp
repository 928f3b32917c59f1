#include "engine/ext2/Ext2SuperBlock.h"

#include <algorithm>
#include <boost/crc.hpp>

#include "engine/devices/Volume.h"

namespace keldrin::ext2 {
namespace {

// Linux mounts block sizes of 1 KiB to 64 KiB; e2fsprogs makes all of them.
constexpr uint32_t kMaxLogBlockSize = 6;

}  // namespace

CExt2SuperBlock::CExt2SuperBlock(std::span<const uint8_t> bytes) {
    bytes_.fill(0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), bytes_.size()), bytes_.begin());
}

void CExt2SuperBlock::Store(size_t offset, uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string CExt2SuperBlock::VolumeName() const {
    const std::span<const uint8_t> name = LeReader(bytes_).Sub(kSbVolumeName, kVolumeNameSize);
    return std::string(name.begin(), std::find(name.begin(), name.end(), 0));
}

int CExt2SuperBlock::TypeCode() const {
    if (IsExt4()) return kFsExt4;
    return JournalInode() != 0 ? kFsExt3 : kFsExt2;
}

uint32_t CExt2SuperBlock::DescriptorSize() const {
    if (!Is64Bit()) return kGroupDescriptorSize;
    const uint32_t size = Field16(kSbDescSize);
    if (size < kGroupDescriptor64Size || size > 1024 || (size & (size - 1)) != 0) return 0;
    return size;
}

bool CExt2SuperBlock::ChecksumMatches() const {
    if (!HasMetadataChecksums()) return true;
    // Castagnoli, reflected, seeded with all ones and not inverted at the end.
    boost::crc_optimal<32, 0x1EDC6F41, 0xFFFFFFFF, 0, true, true> crc;
    crc.process_bytes(bytes_.data(), kSbChecksum);
    return crc.checksum() == Field(kSbChecksum);
}

uint32_t CExt2SuperBlock::BlockSize() const {
    return LogBlockSize() > kMaxLogBlockSize ? 0 : kMinBlockSize << LogBlockSize();
}

uint64_t CExt2SuperBlock::GroupCount() const {
    const uint64_t perGroup = BlocksPerGroup();
    if (perGroup == 0 || BlocksCount() <= FirstDataBlock()) return 0;
    return (BlocksCount() - FirstDataBlock() + perGroup - 1) / perGroup;
}

void CExt2SuperBlock::Normalise() {
    // Revision 0 has no inode size field; the slot size is fixed.
    if (RevisionLevel() == kGoodOldRev) Store(kSbInodeSize, kGoodOldInodeSize, 2);
    // The first data block is the one that holds the superblock: block 1 with 1 KiB blocks, block 0
    // with larger ones.
    Store(kSbFirstDataBlock, BlockSize() == kMinBlockSize ? 1 : 0, 4);
    if (BlocksPerGroup() == 0) return;
    const uint64_t groups = GroupCount();
    const uint64_t perGroup = InodesPerGroup();
    const uint64_t inodes = InodesCount();
    if (FirstInode() < inodes && groups > 0 && (groups - 1) * perGroup < inodes &&
        inodes <= groups * perGroup)
        return;
    const uint64_t fixed = groups * perGroup;
    Store(kSbInodesCount, fixed > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(fixed), 4);
}

bool CExt2SuperBlock::IsValid() const {
    if (Magic() != kExt2Magic) return false;
    if (BlocksCount() == 0 || InodesCount() == 0 || BlocksPerGroup() == 0 || InodesPerGroup() == 0)
        return false;
    const uint32_t blockSize = BlockSize();
    if (blockSize == 0) return false;
    const uint32_t descriptorSize = DescriptorSize();
    if (descriptorSize == 0 || descriptorSize > blockSize) return false;
    // An external journal device holds no files.
    if ((FeatureIncompat() & kIncompatJournalDev) != 0) return false;
    const uint64_t groups = GroupCount();
    if (groups == 0 || groups < GroupNumber()) return false;
    // A slot must hold the 128 bytes the reader uses, and whole slots must fill a block.
    const uint32_t inodeSize = InodeSize();
    if (inodeSize < kGoodOldInodeSize || inodeSize > blockSize || (inodeSize & (inodeSize - 1)) != 0)
        return false;
    // One block of bitmap covers 8 × block size blocks or inodes: no group can hold more.
    const uint64_t bitsPerBitmap = uint64_t{8} * blockSize;
    if (BlocksPerGroup() > bitsPerBitmap || InodesPerGroup() > bitsPerBitmap) return false;
    // More inodes than blocks is legal (mke2fs -N, small volumes with 4 KiB blocks), so that is
    // not part of the test.
    return FirstInode() < InodesCount() && groups * InodesPerGroup() >= InodesCount();
}

bool CExt2SuperBlock::IsValidAsFound() const {
    CExt2SuperBlock copy(*this);
    if (copy.RevisionLevel() == kGoodOldRev) copy.Store(kSbInodeSize, kGoodOldInodeSize, 2);
    const uint32_t firstDataBlock = copy.BlockSize() == kMinBlockSize ? 1 : 0;
    return copy.FirstDataBlock() == firstDataBlock && copy.IsValid();
}

bool CExt2SuperBlock::SameVolume(const CExt2SuperBlock& other) const {
    return Magic() == other.Magic() && LogBlockSize() == other.LogBlockSize() &&
           BlocksCount() == other.BlocksCount() && InodesCount() == other.InodesCount() &&
           BlocksPerGroup() == other.BlocksPerGroup() && InodesPerGroup() == other.InodesPerGroup() &&
           InodeSize() == other.InodeSize() && FirstDataBlock() == other.FirstDataBlock() &&
           DescriptorSize() == other.DescriptorSize() &&
           std::equal(VolumeId().begin(), VolumeId().end(), other.VolumeId().begin());
}

}  // namespace keldrin::ext2
