#include "engine/ext2/Ext2FileSystem.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "engine/bytes/LeReader.h"
#include "engine/devices/Volume.h"
#include "shared/Log.h"

namespace keldrin::ext2 {
namespace {

// The groups that hold superblock and descriptor copies, in the order they are tried.
constexpr uint32_t kCopyGroups[] = {0, 1, 3, 5, 7, 9, 25, 27, 49, 81, 125};
// A descriptor table larger than this is damage, not a volume (it would describe millions of groups).
constexpr uint64_t kMaxDescriptorBytes = uint64_t{64} << 20;
// The first blocks of the first group (boot block, superblock, descriptors, bitmaps): a device
// that cannot hold them holds no volume.
constexpr uint32_t kLeastBlocks = 4;

long long ByteOf(int64_t sector) {
    return static_cast<long long>(sector) * kSectorSize;
}

}  // namespace

uint64_t DescriptorBlock(const CExt2SuperBlock& superBlock, std::span<const uint8_t> table, uint64_t group,
                         size_t field) {
    const LeReader fields(table);
    const size_t at = static_cast<size_t>(group * superBlock.DescriptorSize()) + field;
    const uint64_t high = superBlock.Is64Bit() ? fields.U32(at + kBgHighHalf) : 0;
    return high << 32 | fields.U32(at);
}

bool DescriptorTableUsable(const CExt2SuperBlock& superBlock, std::span<const uint8_t> table) {
    const uint64_t groups = superBlock.GroupCount();
    const uint32_t blockSize = superBlock.BlockSize();
    const uint32_t descriptorSize = superBlock.DescriptorSize();
    if (blockSize == 0 || descriptorSize == 0 || table.size() / descriptorSize < groups) return false;
    const uint64_t perGroup = superBlock.BlocksPerGroup();
    const uint64_t tableBlocks =
        (uint64_t{superBlock.InodesPerGroup()} * superBlock.InodeSize() + blockSize - 1) / blockSize;
    const bool flex = superBlock.HasFlexBg();
    for (uint64_t i = 0; i < groups; ++i) {
        const uint64_t low = flex ? superBlock.FirstDataBlock() : superBlock.FirstDataBlock() + i * perGroup;
        const uint64_t high = flex ? superBlock.BlocksCount() : low + perGroup;
        // The block bitmap, the inode bitmap and the inode table start inside their group.
        for (size_t field = 0; field < 3; ++field) {
            const uint64_t block = DescriptorBlock(superBlock, table, i, kBgBlockBitmap + 4 * field);
            if (block < low || block >= high) return false;
        }
        // The whole inode table must lie inside the volume.
        if (DescriptorBlock(superBlock, table, i, kBgInodeTable) + tableBlocks > superBlock.BlocksCount())
            return false;
    }
    return true;
}

std::optional<CExt2FileSystem> CExt2FileSystem::Open(IStorageDevice* device, int64_t superBlockSector) {
    if (!device || superBlockSector < 0) return std::nullopt;
    CExt2FileSystem fs(device);
    fs.deviceSectors_ = device->GetTotalSectors();
    constexpr int64_t kSectors = kSuperBlockSize / kSectorSize;
    uint8_t bytes[kSuperBlockSize] = {};
    if (superBlockSector > fs.deviceSectors_ - kSectors ||
        !device->ReadSectors(bytes, superBlockSector, kSectors))
        return std::nullopt;
    CExt2SuperBlock& sb = fs.superBlock_;
    sb = CExt2SuperBlock(bytes);
    sb.Normalise();
    const auto reject = [&](const char* why) {
        // Sectors without the magic are another format, not a damaged volume: only those with it
        // are worth a line.
        if (sb.Magic() == kExt2Magic)
            DebugTrace("Ext2: superblock of group %u at byte %lld rejected: %s", unsigned{sb.GroupNumber()},
                       ByteOf(superBlockSector), why);
        return std::nullopt;
    };
    if (!sb.IsValid()) return reject("inconsistent geometry");
    // A checksum that fails is worth a line, not a refusal: the fields the reader needs passed
    // their own test, and damage is what recovery is for.
    if (!sb.ChecksumMatches())
        ReleaseTrace("Ext2: superblock at byte %lld fails its metadata checksum; read all the same",
                     ByteOf(superBlockSector));
    fs.blockSize_ = sb.BlockSize();
    fs.groupCount_ = sb.GroupCount();

    // A backup copy names its group: the primary lies that many groups before it. Backups start
    // at their block's first byte, the primary at byte 1024 also when that is inside block 0.
    const uint64_t group = sb.GroupNumber();
    const uint64_t back = group * sb.BlocksPerGroup() * fs.SectorsPerBlock();
    const int64_t adjust = sb.FirstDataBlock() == 0 ? kSuperBlockSector : 0;
    if (group != 0 && back > static_cast<uint64_t>(superBlockSector) + adjust)
        return reject("its group lies before the device");
    fs.primarySector_ =
        group == 0 ? superBlockSector : superBlockSector - static_cast<int64_t>(back) + adjust;
    if (fs.primarySector_ < kSuperBlockSector) return reject("its group lies before the device");

    // An image cut short (a disk read only in part) is still read: what lies past its end reads as
    // zeros, and the inode pass ends at the first inode table outside it. Only a device that cannot
    // even hold the first group's metadata is refused.
    const uint64_t available =
        static_cast<uint64_t>(std::max<int64_t>(0, fs.deviceSectors_ - fs.PartitionStart()));
    if (available * kSectorSize <
        uint64_t{std::min<uint64_t>(sb.BlocksCount(), kLeastBlocks)} * fs.blockSize_)
        return reject("the device cannot hold its first group");
    if (!fs.ReadGroupDescriptors()) return reject("no usable group descriptor table");
    return fs;
}

std::optional<CExt2FileSystem> CExt2FileSystem::FromParts(IStorageDevice* device, int64_t partitionStart,
                                                          const CExt2SuperBlock& superBlock,
                                                          std::vector<uint8_t> descriptors) {
    if (!device || partitionStart < 0) return std::nullopt;
    CExt2FileSystem fs(device);
    fs.superBlock_ = superBlock;
    fs.superBlock_.Normalise();
    if (!fs.superBlock_.IsValid()) return std::nullopt;
    if (!DescriptorTableUsable(fs.superBlock_, descriptors)) return std::nullopt;
    // The copy stands for the primary now: nothing is derived from the group that held it.
    fs.superBlock_.SetGroupNumber(0);
    fs.descriptors_ = std::move(descriptors);
    fs.deviceSectors_ = device->GetTotalSectors();
    fs.primarySector_ = partitionStart + kSuperBlockSector;
    fs.blockSize_ = fs.superBlock_.BlockSize();
    fs.groupCount_ = fs.superBlock_.GroupCount();
    return fs;
}

uint64_t CExt2FileSystem::DeviceBlocks() const {
    const int64_t sectors = deviceSectors_ - PartitionStart();
    if (sectors <= 0) return 0;
    return std::min<uint64_t>(BlocksCount(), static_cast<uint64_t>(sectors) / SectorsPerBlock());
}

int CExt2FileSystem::Type() const {
    return superBlock_.TypeCode();
}

BlockRead CExt2FileSystem::ReadBlocks(void* buffer, uint64_t first, uint64_t count) const {
    const uint64_t spb = SectorsPerBlock();
    const uint64_t limit = static_cast<uint64_t>(INT64_MAX) / 2;
    if (first > limit / spb || count > limit / spb || count == 0) return BlockRead::kOutside;
    const int64_t sector = PartitionStart() + static_cast<int64_t>(first * spb);
    const int64_t n = static_cast<int64_t>(count * spb);
    if (sector < 0 || sector >= deviceSectors_ || n > deviceSectors_) return BlockRead::kOutside;
    // A volume cut short by its image reads as zeros past the end.
    const int64_t inside = std::min(n, deviceSectors_ - sector);
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (inside < n)
        std::memset(bytes + inside * kSectorSize, 0, static_cast<size_t>(n - inside) * kSectorSize);
    if (!device_->ReadSectors(bytes, sector, inside)) {
        std::memset(bytes, 0, static_cast<size_t>(n) * kSectorSize);
        DebugTrace("Ext2: blocks %llu to %llu at byte %lld unreadable",
                   static_cast<unsigned long long>(first), static_cast<unsigned long long>(first + count - 1),
                   ByteOf(sector));
        return BlockRead::kFailed;
    }
    return BlockRead::kRead;
}

int64_t CExt2FileSystem::BlockOffset(uint64_t block) const {
    return ByteOf(PartitionStart()) + static_cast<int64_t>(block * blockSize_);
}

int64_t CExt2FileSystem::InodeOffset(uint32_t n) const {
    if (n == 0 || InodesPerGroup() == 0) return -1;
    const uint64_t group = (n - 1) / InodesPerGroup();
    const uint64_t index = (n - 1) % InodesPerGroup();
    return BlockOffset(InodeTableBlock(group)) + static_cast<int64_t>(index * InodeSize());
}

bool CExt2FileSystem::SamePlaces(std::span<const uint8_t> a, std::span<const uint8_t> b) const {
    for (uint64_t g = 0; g < groupCount_; ++g)
        for (size_t field = 0; field < 3; ++field) {
            const size_t at = kBgBlockBitmap + 4 * field;
            if (DescriptorBlock(superBlock_, a, g, at) != DescriptorBlock(superBlock_, b, g, at))
                return false;
        }
    return true;
}

// Whether a group holds a copy of the superblock: all of them, or with sparse_super groups 0, 1 and
// the powers of 3, 5 and 7.
bool HasSuperBlockCopy(const CExt2SuperBlock& sb, uint64_t group) {
    if ((sb.FeatureRoCompat() & kRoCompatSparseSuper) == 0 || group <= 1) return true;
    for (uint64_t base : {3, 5, 7}) {
        uint64_t power = base;
        while (power < group) power *= base;
        if (power == group) return true;
    }
    return false;
}

bool CExt2FileSystem::ReadMetaGroupDescriptors() {
    // The first s_first_meta_bg blocks of descriptors follow the superblock; after them, each
    // meta group of one block's worth of groups keeps its block in its first group, after that
    // group's superblock copy.
    const uint32_t size = superBlock_.DescriptorSize();
    const uint64_t perBlock = blockSize_ / size;
    const uint64_t blocks = (groupCount_ + perBlock - 1) / perBlock;
    if (blocks * blockSize_ > kMaxDescriptorBytes) return false;
    std::vector<uint8_t> table(static_cast<size_t>(blocks * blockSize_));
    for (uint64_t m = 0; m < blocks; ++m) {
        uint64_t block = superBlock_.FirstDataBlock() + 1 + m;
        if (m >= superBlock_.FirstMetaBg()) {
            const uint64_t group = m * perBlock;
            block = superBlock_.FirstDataBlock() + group * superBlock_.BlocksPerGroup() +
                    (HasSuperBlockCopy(superBlock_, group) ? 1 : 0);
        }
        if (ReadBlocks(table.data() + m * blockSize_, block, 1) != BlockRead::kRead) return false;
    }
    if (!DescriptorTableUsable(superBlock_, table)) return false;
    descriptors_ = std::move(table);
    return true;
}

bool CExt2FileSystem::ReadGroupDescriptors() {
    if (superBlock_.HasMetaBg()) return ReadMetaGroupDescriptors();
    const uint64_t tableBytes = groupCount_ * superBlock_.DescriptorSize();
    const uint64_t sectors = (tableBytes + kSectorSize - 1) / kSectorSize;
    if (tableBytes > kMaxDescriptorBytes) return false;
    std::vector<std::vector<uint8_t>> remembered;
    std::vector<uint8_t> inHand;
    for (uint32_t g : kCopyGroups) {
        if (g >= groupCount_) break;
        const uint64_t b = uint64_t{superBlock_.BlocksPerGroup()} * g + superBlock_.FirstDataBlock();
        try {
            if (g != 0) {
                // Backup copies start at their block's first byte.
                GcBytes copy = AllocateGcBytes(blockSize_);
                if (ReadBlocks(copy.get(), b, 1) != BlockRead::kRead) break;
                CExt2SuperBlock backup(std::span<const uint8_t>(copy.get(), kSuperBlockSize));
                backup.Normalise();
                if (!backup.SameVolume(superBlock_)) {
                    DebugTrace("Ext2: superblock copy of group %u at byte %lld describes another volume", g,
                               static_cast<long long>(BlockOffset(b)));
                    continue;
                }
            }
            // The table fills the blocks after the superblock's.
            const int64_t sector = PartitionStart() + static_cast<int64_t>((b + 1) * SectorsPerBlock());
            if (sector < 0 || sector + static_cast<int64_t>(sectors) > deviceSectors_) break;
            std::vector<uint8_t> table(static_cast<size_t>(sectors * kSectorSize));
            if (!device_->ReadSectors(table.data(), sector, static_cast<int64_t>(sectors))) break;
            if (!DescriptorTableUsable(superBlock_, table)) {
                DebugTrace("Ext2: group descriptor table of group %u at byte %lld rejected", g,
                           ByteOf(sector));
                continue;
            }
            // Copies agree when they place the same bitmaps and tables; the kernel keeps the
            // counts and flags of the primary only, so the earliest agreeing copy is taken.
            const auto same =
                std::find_if(remembered.begin(), remembered.end(),
                             [&](const std::vector<uint8_t>& other) { return SamePlaces(other, table); });
            if (same != remembered.end()) {
                descriptors_ = std::move(*same);
                return true;
            }
            inHand = table;
            remembered.push_back(std::move(table));
        } catch (const std::exception&) {
            // Out of memory: the copies read so far decide.
            break;
        }
    }
    if (!inHand.empty()) {
        descriptors_ = std::move(inHand);
        return true;
    }
    return false;
}

uint64_t CExt2FileSystem::InodeTableBlock(uint64_t group) const {
    return DescriptorBlock(superBlock_, descriptors_, group, kBgInodeTable);
}

uint32_t CExt2FileSystem::InodesInUse(uint64_t group) const {
    const uint32_t all = InodesPerGroup();
    if (!superBlock_.HasGroupFlags()) return all;
    const LeReader fields(descriptors_);
    const size_t at = static_cast<size_t>(group * superBlock_.DescriptorSize());
    if ((fields.U16(at + kBgFlags) & kBgInodeUninit) != 0) return 0;
    const uint32_t unused = fields.U16(at + kBgItableUnused);
    return unused < all ? all - unused : 0;
}

uint32_t CExt2FileSystem::InodeTableBlocks() const {
    const uint64_t bytes = uint64_t{InodesPerGroup()} * InodeSize();
    return static_cast<uint32_t>((bytes + blockSize_ - 1) / blockSize_);
}

bool CExt2FileSystem::ReadInode(uint32_t n, CExt2Inode& out) const {
    if (n == 0 || n > InodesCount()) return false;
    const uint64_t group = (n - 1) / InodesPerGroup();
    const uint64_t index = (n - 1) % InodesPerGroup();
    if (group >= groupCount_) return false;
    const uint64_t offset = index * InodeSize();
    const uint64_t block = InodeTableBlock(group) + offset / blockSize_;
    GcBytes buffer = AllocateGcBytes(blockSize_);
    if (ReadBlocks(buffer.get(), block, 1) != BlockRead::kRead) return false;
    const std::span<const uint8_t> slot =
        LeReader(std::span<const uint8_t>(buffer.get(), blockSize_)).Sub(offset % blockSize_, SlotBytes());
    out.bytes.fill(0);
    std::copy(slot.begin(), slot.end(), out.bytes.begin());
    out.number = n;
    out.slotBytes = static_cast<uint16_t>(slot.size());
    return true;
}

InodeRead CExt2InodeWalker::Read(uint32_t n, CExt2Inode& out) {
    if (n == 0 || n > fs_.InodesCount()) return InodeRead::kEnded;
    const uint64_t group = (n - 1) / fs_.InodesPerGroup();
    if (group >= fs_.GroupCount()) return InodeRead::kEnded;
    if (group != group_) {
        group_ = UINT64_MAX;
        window_ = UINT64_MAX;
        // Only the part of the table that the device holds is read; the rest reads as empty slots.
        const uint64_t first = fs_.InodeTableBlock(group);
        const uint64_t device = fs_.DeviceBlocks();
        loaded_ = first >= device ? 0 : std::min<uint64_t>(fs_.InodeTableBlocks(), device - first);
        if (loaded_ == 0) {
            DebugTrace("Ext2: inode table of group %llu at byte %lld lies outside the device",
                       static_cast<unsigned long long>(group),
                       static_cast<long long>(fs_.BlockOffset(first)));
            return InodeRead::kEnded;
        }
        group_ = group;
        inUse_ = fs_.InodesInUse(group);
    }
    const uint32_t index = (n - 1) % fs_.InodesPerGroup();
    const uint64_t offset = uint64_t{index} * fs_.InodeSize();
    // Slots past the part of the table ever written read as empty: a table never initialised
    // may hold anything.
    if (index >= inUse_ || offset + kInodeBytes > loaded_ * fs_.BlockSize()) {
        out.bytes.fill(0);
        out.number = n;
        out.slotBytes = kInodeBytes;
        return InodeRead::kRead;
    }
    // The table is read a window at a time into one buffer: a table is megabytes, and every
    // megabyte of fresh memory costs more to fault in than to read.
    const uint64_t windowBlocks = std::max<uint64_t>(1, kWindowBytes / fs_.BlockSize());
    const uint64_t block = offset / fs_.BlockSize();
    const uint64_t window = block / windowBlocks;
    if (window != window_) {
        if (!table_) table_ = AllocateGcBytes(static_cast<size_t>(windowBlocks) * fs_.BlockSize(), false);
        const uint64_t start = window * windowBlocks;
        // An inode lies inside one block, so it never spans two windows.
        windowStart_ = start * fs_.BlockSize();
        window_ = window;
        // A window that fails reads as zeros: its inodes are empty, read once. The inode that
        // asked for it is left out.
        const BlockRead read = fs_.ReadBlocks(table_.get(), fs_.InodeTableBlock(group) + start,
                                              std::min(windowBlocks, loaded_ - start));
        if (read == BlockRead::kOutside) return InodeRead::kEnded;
        if (read == BlockRead::kFailed) return InodeRead::kUnreadable;
    }
    const uint32_t slot = fs_.SlotBytes();
    std::memcpy(out.bytes.data(), table_.get() + (offset - windowStart_), slot);
    if (slot < out.bytes.size()) std::memset(out.bytes.data() + slot, 0, out.bytes.size() - slot);
    out.number = n;
    out.slotBytes = static_cast<uint16_t>(slot);
    return InodeRead::kRead;
}

}  // namespace keldrin::ext2
