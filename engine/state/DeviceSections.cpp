#include "engine/state/DeviceSections.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <span>

#include "engine/devices/DiskDisplayName.h"
#include "engine/state/StateSections.h"
#include "platform/BlockTopology.h"

namespace keldrin {
namespace {

// Fields of the volume record (image flag 0 and 1).
namespace volume_record {
constexpr size_t kImageFlag = 0;
constexpr size_t kKind = 8;  // image: its number on the page
constexpr size_t kFileSystemType = 12;
constexpr size_t kDisplayName = 12;  // image
constexpr size_t kLetter = 16;
constexpr size_t kLabel = 17;
constexpr size_t kLabelSize = 100;
constexpr size_t kFloppy = 117;
constexpr size_t kUsb = 121;
constexpr size_t kMembers = 125;
constexpr size_t kMemberSize = 20;
constexpr size_t kDiskText = 765;
constexpr size_t kDiskTextSize = 512;
constexpr size_t kTotalSectors = 272;  // image
constexpr size_t kImagePath = 280;     // image
}  // namespace volume_record

// Fields of the disk record (kind 0 disk, 1 image).
namespace disk_record {
constexpr size_t kKind = 0;
constexpr size_t kDiskNumber = 8;  // image: the number of the disk it was made from
constexpr size_t kUsb = 12;        // image: its number on the page
constexpr size_t kText = 20;
constexpr size_t kTextSize = 528;
constexpr size_t kDisplayName = 16;  // image
constexpr size_t kTotalSectors = 276;
constexpr size_t kImagePath = 284;
}  // namespace disk_record

// Fields of the device descriptor at the start of an identity.
constexpr size_t kDescriptorText = 260;
constexpr size_t kVendor = 4;
constexpr size_t kProduct = kVendor + kDescriptorText;
constexpr size_t kBusName = kProduct + 3 * kDescriptorText;  // after revision and serial number
constexpr size_t kTableStart = 446;                          // the four partition-table entries
constexpr size_t kTableEnd = 510;

constexpr size_t kLostLabelSize = 40;
// No search finds this many partitions on a disk; a larger count is damage.
constexpr uint32_t kMaxLostPartitions = 1u << 20;

void PutU32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutI64(uint8_t* at, int64_t value) {
    const auto v = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{at[i]} << (8 * i);
    return v;
}
int64_t GetI64(const uint8_t* at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t{at[i]} << (8 * i);
    return static_cast<int64_t>(v);
}
// text cut to size - 1 bytes on a character boundary, zero-padded: the field is always terminated.
void PutText(uint8_t* at, size_t size, const std::string& text) {
    size_t length = std::min(text.size(), size - 1);
    while (length > 0 && length < text.size() && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(at, text.data(), length);
}
std::string GetText(const uint8_t* at, size_t size) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(at, 0, size));
    return std::string(reinterpret_cast<const char*>(at), end ? static_cast<size_t>(end - at) : size);
}

// The bus codes the descriptor holds, as the system's storage interface numbers them.
uint32_t BusType(const std::string& bus) {
    static const std::map<std::string, uint32_t> codes = {{"scsi", 1}, {"ata", 3},     {"usb", 7},
                                                          {"mmc", 13}, {"virtio", 14}, {"nvme", 17}};
    const auto it = codes.find(bus);
    return it == codes.end() ? 0 : it->second;
}

bool ReadIdentity(IRSData& in, DiskIdentity& identity) {
    return in.Read(identity.data(), identity.size());
}

}  // namespace

DiskIdentity ComputeDiskIdentity(IStorageDevice* disk, const std::string& kernelName) {
    DiskIdentity identity{};
    if (!kernelName.empty()) {
        // Revision and serial number are not among what sysfs gives every disk: they stay zero.
        const platform::DiskFacts facts = platform::ReadDiskFacts(kernelName);
        PutU32(identity.data(), BusType(facts.bus));
        PutText(identity.data() + kVendor, kDescriptorText, TrimDescriptorText(facts.vendor));
        PutText(identity.data() + kProduct, kDescriptorText, TrimDescriptorText(facts.model));
        PutText(identity.data() + kBusName, kDescriptorText, facts.bus);
    }
    uint8_t* sector = identity.data() + kDeviceDescriptorSize;
    if (!disk || !disk->ReadSectors(sector, 0, 1)) std::memset(sector, 0, 512);
    std::memset(sector + kTableStart, 0, kTableEnd - kTableStart);
    return identity;
}

SavedVolumeEntry DescribeVolume(const VolumeEntry& entry) {
    SavedVolumeEntry saved;
    saved.kind = entry.kind;
    saved.fileSystemType = entry.fileSystemType;
    saved.label = entry.label;
    saved.isFloppy = entry.isFloppy;
    saved.isUsb = entry.isUsb;
    saved.diskText = entry.diskText;
    for (const VolumeMember& member : entry.members) {
        if (!member.disk) break;
        saved.members.push_back({member.startSector, member.sectorCount});
        saved.identities.push_back(ComputeDiskIdentity(member.disk, member.diskKernelName));
    }
    // All 32 slots in use leave no free slot to end the list: such a volume is saved as one
    // without members (and then matches none).
    if (saved.members.size() == kMaxVolumeMembers) {
        saved.members.clear();
        saved.identities.clear();
    }
    return saved;
}

SavedVolumeEntry DescribeImage(const VolumeEntry& entry, int imageNumber) {
    SavedVolumeEntry saved;
    saved.isImage = true;
    saved.imageNumber = imageNumber;
    saved.displayName = entry.diskText;
    saved.totalSectors = entry.device ? entry.device->GetTotalSectors() : 0;
    saved.imagePath = entry.devicePath;
    return saved;
}

bool WriteVolumeEntrySection(IRSData& out, const SavedVolumeEntry& saved) {
    namespace r = volume_record;
    std::vector<uint8_t> record(kVolumeRecordSize, 0);
    uint8_t* p = record.data();
    if (saved.isImage) {
        PutU32(p + r::kImageFlag, 1);
        PutU32(p + r::kKind, static_cast<uint32_t>(saved.imageNumber));
        PutText(p + r::kDisplayName, kStatePathSize, saved.displayName);
        PutI64(p + r::kTotalSectors, saved.totalSectors);
        PutText(p + r::kImagePath, kStatePathSize, saved.imagePath);
    } else {
        PutU32(p + r::kKind, static_cast<uint32_t>(saved.kind));
        PutU32(p + r::kFileSystemType, static_cast<uint32_t>(saved.fileSystemType));
        p[r::kLetter] = saved.letter;
        PutText(p + r::kLabel, r::kLabelSize, saved.label);
        PutU32(p + r::kFloppy, saved.isFloppy ? 1 : 0);
        PutU32(p + r::kUsb, saved.isUsb ? 1 : 0);
        const size_t used = std::min(saved.members.size(), kMaxVolumeMembers - 1);
        for (size_t i = 0; i < used; ++i) {
            uint8_t* slot = p + r::kMembers + i * r::kMemberSize;
            PutI64(slot, saved.members[i].startSector);
            PutI64(slot + 8, saved.members[i].sectorCount);
            // The disk reference only has to be nonzero: zero marks the first free slot.
            PutU32(slot + 16, 1);
        }
        PutText(p + r::kDiskText, r::kDiskTextSize, saved.diskText);
    }
    if (!out.BeginSection(kVolumeEntrySection) || !out.Write(record.data(), record.size())) return false;
    if (!saved.isImage) {
        const size_t used = std::min({saved.members.size(), saved.identities.size(), kMaxVolumeMembers - 1});
        for (size_t i = 0; i < used; ++i)
            if (!out.Write(saved.identities[i].data(), saved.identities[i].size())) return false;
    }
    return out.EndSection();
}

bool ReadVolumeEntrySection(IRSData& in, SavedVolumeEntry& saved) {
    namespace r = volume_record;
    saved = SavedVolumeEntry{};
    std::vector<uint8_t> record(kVolumeRecordSize, 0);
    if (!in.BeginSection(kVolumeEntrySection) || !in.Read(record.data(), record.size())) return false;
    const uint8_t* p = record.data();
    if (GetU32(p + r::kImageFlag) != 0) {
        saved.isImage = true;
        saved.imageNumber = static_cast<int>(GetU32(p + r::kKind));
        saved.displayName = GetText(p + r::kDisplayName, kStatePathSize);
        saved.totalSectors = GetI64(p + r::kTotalSectors);
        saved.imagePath = GetText(p + r::kImagePath, kStatePathSize);
        return true;
    }
    saved.kind = static_cast<int>(GetU32(p + r::kKind));
    saved.fileSystemType = static_cast<int>(GetU32(p + r::kFileSystemType));
    saved.letter = p[r::kLetter];
    saved.label = GetText(p + r::kLabel, r::kLabelSize);
    saved.isFloppy = GetU32(p + r::kFloppy) != 0;
    saved.isUsb = GetU32(p + r::kUsb) != 0;
    saved.diskText = GetText(p + r::kDiskText, r::kDiskTextSize);
    std::vector<SavedVolumeEntry::Extent> members;
    for (size_t i = 0; i < kMaxVolumeMembers; ++i) {
        const uint8_t* slot = p + r::kMembers + i * r::kMemberSize;
        if (GetU32(slot + 16) == 0) break;
        members.push_back({GetI64(slot), GetI64(slot + 8)});
    }
    // Without a free slot the list has no end: no used slots.
    if (members.size() == kMaxVolumeMembers) members.clear();
    saved.members = std::move(members);
    saved.identities.resize(saved.members.size());
    for (DiskIdentity& identity : saved.identities)
        if (!ReadIdentity(in, identity)) return false;
    return true;
}

VolumeEntry* MatchVolume(const SavedVolumeEntry& saved, VolumeList& volumes) {
    if (saved.isImage || saved.identities.size() != saved.members.size()) return nullptr;
    // A disk's identity is read once, however many volumes lie on it.
    std::map<const IStorageDevice*, DiskIdentity> now;
    const auto identityOf = [&now](const VolumeMember& member) -> const DiskIdentity& {
        auto it = now.find(member.disk);
        if (it == now.end())
            it = now.emplace(member.disk, ComputeDiskIdentity(member.disk, member.diskKernelName)).first;
        return it->second;
    };
    for (VolumeEntry& entry : volumes) {
        if (!entry.device || entry.isImage) continue;
        if (entry.isFloppy != saved.isFloppy || saved.letter != 0 ||
            entry.fileSystemType != saved.fileSystemType || entry.kind != saved.kind)
            continue;
        size_t used = 0;
        while (used < kMaxVolumeMembers && entry.members[used].disk) ++used;
        if (used == kMaxVolumeMembers) used = 0;
        if (used != saved.members.size()) continue;
        bool same = true;
        for (size_t i = 0; same && i < used; ++i) {
            const VolumeMember& member = entry.members[i];
            same = member.startSector == saved.members[i].startSector &&
                   member.sectorCount == saved.members[i].sectorCount &&
                   identityOf(member) == saved.identities[i];
        }
        if (same) return &entry;
    }
    return nullptr;
}

SavedDiskRecord DescribeDisk(const StorageDisk& disk, const std::string& text) {
    SavedDiskRecord saved;
    saved.diskNumber = disk.number;
    saved.isUsb = disk.usb;
    saved.text = text;
    saved.identity = ComputeDiskIdentity(disk.device.get(), disk.kernelName);
    return saved;
}

SavedDiskRecord DescribeImageDisk(const StorageDisk& image, int imageNumber) {
    SavedDiskRecord saved;
    saved.isImage = true;
    saved.sourceDiskNumber = image.number;
    saved.imageNumber = imageNumber;
    saved.displayName = image.displayName;
    saved.totalSectors = image.device ? image.device->GetTotalSectors() : 0;
    saved.imagePath = image.devicePath;
    return saved;
}

bool WriteDiskRecordSection(IRSData& out, const SavedDiskRecord& saved) {
    namespace r = disk_record;
    std::vector<uint8_t> record(kDiskRecordSize, 0);
    uint8_t* p = record.data();
    if (saved.isImage) {
        PutU32(p + r::kKind, 1);
        PutU32(p + r::kDiskNumber, static_cast<uint32_t>(saved.sourceDiskNumber));
        PutU32(p + r::kUsb, static_cast<uint32_t>(saved.imageNumber));
        PutText(p + r::kDisplayName, kStatePathSize, saved.displayName);
        PutI64(p + r::kTotalSectors, saved.totalSectors);
        PutText(p + r::kImagePath, kStatePathSize, saved.imagePath);
    } else {
        PutU32(p + r::kDiskNumber, static_cast<uint32_t>(saved.diskNumber));
        PutU32(p + r::kUsb, saved.isUsb ? 1 : 0);
        PutText(p + r::kText, r::kTextSize, saved.text);
    }
    if (!out.BeginSection(kDiskRecordSection) || !out.Write(record.data(), record.size())) return false;
    if (!saved.isImage && !out.Write(saved.identity.data(), saved.identity.size())) return false;
    return out.EndSection();
}

bool ReadDiskRecordSection(IRSData& in, SavedDiskRecord& saved) {
    namespace r = disk_record;
    saved = SavedDiskRecord{};
    std::vector<uint8_t> record(kDiskRecordSize, 0);
    if (!in.BeginSection(kDiskRecordSection) || !in.Read(record.data(), record.size())) return false;
    const uint8_t* p = record.data();
    if (GetU32(p + r::kKind) != 0) {
        saved.isImage = true;
        saved.sourceDiskNumber = static_cast<int>(GetU32(p + r::kDiskNumber));
        saved.imageNumber = static_cast<int>(GetU32(p + r::kUsb));
        saved.displayName = GetText(p + r::kDisplayName, kStatePathSize);
        saved.totalSectors = GetI64(p + r::kTotalSectors);
        saved.imagePath = GetText(p + r::kImagePath, kStatePathSize);
        return true;
    }
    saved.diskNumber = static_cast<int>(GetU32(p + r::kDiskNumber));
    saved.isUsb = GetU32(p + r::kUsb) != 0;
    saved.text = GetText(p + r::kText, r::kTextSize);
    return ReadIdentity(in, saved.identity);
}

StorageDisk* MatchDisk(const SavedDiskRecord& saved, DiskDeviceList& disks) {
    if (saved.isImage) return nullptr;
    for (StorageDisk& disk : disks)
        if (disk.device && ComputeDiskIdentity(disk.device.get(), disk.kernelName) == saved.identity)
            return &disk;
    return nullptr;
}

bool WriteLostPartitionsSection(IRSData& out, const std::vector<FoundPartition>& partitions,
                                uint32_t chosen) {
    std::vector<uint8_t> bytes;
    StateAppender w(bytes);
    w.U32(static_cast<uint32_t>(partitions.size()));
    for (const FoundPartition& partition : partitions) {
        w.I64(partition.startSector);
        w.I64(partition.sectorCount);
        uint8_t label[kLostLabelSize] = {};
        // 40 bytes, cut on a character boundary; the record has no room for a terminator.
        size_t length = std::min(partition.label.size(), kLostLabelSize);
        while (length > 0 && length < partition.label.size() &&
               (static_cast<uint8_t>(partition.label[length]) & 0xC0) == 0x80)
            --length;
        std::memcpy(label, partition.label.data(), length);
        w.Bytes(label, sizeof label);
        w.U32(static_cast<uint32_t>(partition.fileSystemType));
        w.I64(partition.device ? partition.device->GetFirstSector() : partition.startSector);
        w.I64(partition.device ? partition.device->GetTotalSectors() : partition.claimedSectors);
    }
    w.U32(chosen);
    return out.BeginSection(kLostPartitionsSection) && out.Write(bytes.data(), bytes.size()) &&
           out.EndSection();
}

bool ReadLostPartitionsSection(IRSData& in, IStorageDevice* disk, std::vector<FoundPartition>& out,
                               uint32_t& chosen) {
    out.clear();
    chosen = kNoChosenPartition;
    if (!in.BeginSection(kLostPartitionsSection)) return false;
    const uint32_t count = in.U32();
    if (!in.Ok() || count > kMaxLostPartitions) return false;
    std::vector<FoundPartition> partitions;
    for (uint32_t i = 0; i < count; ++i) {
        FoundPartition partition;
        partition.startSector = in.I64();
        partition.sectorCount = in.I64();
        uint8_t label[kLostLabelSize];
        in.Bytes(label, sizeof label);
        partition.label = GetText(label, sizeof label);
        partition.fileSystemType = static_cast<int>(in.U32());
        const int64_t first = in.I64();
        const int64_t sectors = in.I64();
        if (!in.Ok() || first < 0 || sectors < 0 || partition.startSector < 0 || partition.sectorCount < 0)
            return false;
        partition.claimedSectors = sectors;
        partition.device = std::make_shared<CBasicPartitionDevice>(disk, first, sectors);
        partitions.push_back(std::move(partition));
    }
    const uint32_t index = in.U32();
    if (!in.Ok()) return false;
    chosen = index < partitions.size() ? index : kNoChosenPartition;
    out = std::move(partitions);
    return true;
}

}  // namespace keldrin
