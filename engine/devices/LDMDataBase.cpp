/*
 * Finds dynamic-disk (LDM) volumes across a set of disks and makes a device for each.
 * ReadDynamicVolumes resets the disk list and the private-header cache. Then, for each disk with a
 * private header, ReadDisk reads and parses its configuration database and turns each accepted
 * volume record into a device. BuildExtents maps each partition to a present disk by disk id, and
 * the volume type and first component's layout choose the device kind. List drops duplicates,
 * flags missing or non-dynamic members, identifies the file system and appends the record. heads_
 * caches each disk's lookup, failures included, until the next ReadDynamicVolumes.
 */
#include "engine/devices/LDMDataBase.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>

#include "engine/devices/DynamicDiskLayout.h"
#include "engine/devices/FileSystemTypeName.h"
#include "engine/devices/MbrTable.h"
#include "engine/devices/MirrorVolumeDevice.h"
#include "engine/devices/PartitionLayout.h"
#include "engine/devices/Raid5VolumeDevice.h"
#include "engine/devices/SimpleVolumeDevice.h"
#include "engine/devices/SpannedVolumeDevice.h"
#include "engine/devices/StripedVolumeDevice.h"
#include "shared/Log.h"

namespace keldrin {
namespace {

bool SameText(const std::string& a, const std::string& b) {
    // Lengths must match first, so std::equal never reads past b; each byte is compared through
    // tolower.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// At most this many partitions make one component's extents: the database of a megabyte holds
// fewer records than that, so only a hostile child count reaches it.
constexpr size_t kMaxExtents = 8192;

int TypeOfPartitionByte(uint8_t type) {
    // Bytes of 0x80 and above are no file system the volume records name.
    return type >= 0x80 ? kFsUnknown : PartitionTypeToFileSystemType(type);
}

}  // namespace

CLDMDataBase::CLDMDataBase(VolumeIdentifier identify) : identify_(std::move(identify)) {}

bool CLDMDataBase::FindPrivHead(IStorageDevice* disk, PrivHead& out) {
    if (!disk) return false;
    const auto cached = heads_.find(disk);
    if (cached != heads_.end()) {
        // A cached miss returns false without reading the disk again.
        if (cached->second) out = *cached->second;
        return cached->second.has_value();
    }
    std::optional<PrivHead> found;
    const int64_t total = disk->GetTotalSectors();
    // The last sector is tried first, then the two fixed sectors, and the first one that parses
    // wins. On a disk of 0 sectors, total - 1 is -1 and the bound check skips it.
    for (const int64_t sector : {total - 1, ldm::privhead::kSecondSector, ldm::privhead::kThirdSector}) {
        std::array<uint8_t, kSectorSize> buffer{};
        if (sector < 0 || sector >= total || !disk->ReadSectors(buffer.data(), sector, 1)) continue;
        found = ParsePrivHead(buffer);
        if (found) break;
    }
    // The result is stored even when nothing parses, so the disk is not scanned again.
    heads_[disk] = found;
    if (found) out = *found;
    return found.has_value();
}

bool CLDMDataBase::IsDynamicDisk(IStorageDevice* disk) {
    if (!disk) return false;
    std::array<uint8_t, kSectorSize> sector{};
    if (disk->GetTotalSectors() > ldm::kGptEntriesSector &&
        disk->ReadSectors(sector.data(), ldm::kGptEntriesSector, 1)) {
        std::array<uint8_t, ldm::kGptNameCompared> name{};
        const std::string_view text = ldm::kGptMetadataName;
        // The expected name is built as UTF-16LE: each ASCII byte at an even offset, with zeros
        // between and after it up to kGptNameCompared bytes.
        for (size_t i = 0; i < text.size(); ++i) name[2 * i] = static_cast<uint8_t>(text[i]);
        if (std::memcmp(sector.data() + ldm::kGptFirstEntryName, name.data(), name.size()) == 0) return true;
    }
    // The MBR check runs when the GPT check cannot read its sector or finds no match; any of the
    // kEntryCount entries with the dynamic type byte counts.
    if (!disk->ReadSectors(sector.data(), 0, 1)) return false;
    for (size_t i = 0; i < mbr::kEntryCount; ++i) {
        if (sector[mbr::kPartitionTable + i * mbr::entry::kSize + mbr::entry::kType] == kMbrTypeDynamic)
            return true;
    }
    return false;
}

IStorageDevice* CLDMDataBase::FindDiskById(const std::string& diskId, PrivHead& out) {
    // An empty id matches nothing, even a private header whose id is empty.
    if (diskId.empty()) return nullptr;
    for (IStorageDevice* disk : disks_) {
        PrivHead head;
        if (FindPrivHead(disk, head) && SameText(head.diskId, diskId)) {
            out = head;
            return disk;
        }
    }
    return nullptr;
}

int CLDMDataBase::ReadDynamicVolumes(const std::vector<IStorageDevice*>& disks,
                                     std::vector<DynamicVolumeRecord>& out) {
    disks_.clear();
    // Both are cleared because heads_ is keyed by device pointer, and an earlier set's pointers
    // must not answer for this one.
    heads_.clear();
    for (IStorageDevice* disk : disks)
        if (disk) disks_.push_back(disk);
    for (IStorageDevice* disk : disks_) {
        PrivHead head;
        if (FindPrivHead(disk, head)) ReadDisk(disk, head, out);
    }
    // out is not cleared, so the count includes records that were there before the call.
    return static_cast<int>(out.size());
}

std::vector<DynamicExtent> CLDMDataBase::BuildExtents(const LdmDatabase& db,
                                                      const LdmComponentRecord& component) {
    std::vector<DynamicExtent> extents;
    // The least of the claimed child count, the listed partitions and kMaxExtents, so
    // component.partitions[i] is always in range.
    const size_t count = std::min<uint64_t>({component.childCount, component.partitions.size(), kMaxExtents});
    for (size_t i = 0; i < count; ++i) {
        const LdmPartitionRecord& p = db.partitions[component.partitions[i]];
        const LdmDiskRecord& d = db.disks[static_cast<size_t>(p.disk)];
        DynamicExtent e;
        e.column = static_cast<int32_t>(p.index);
        PrivHead head;
        // A GUID is tried in its plain text, then in mixed-endian text. diskId keeps the form that
        // matched, or the plain form when neither matched.
        if (d.hasGuid) {
            e.diskId = GuidText(d.guid);
            e.disk = FindDiskById(e.diskId, head);
            if (!e.disk) {
                const std::string mixed = MixedEndianGuidText(d.guid);
                e.disk = FindDiskById(mixed, head);
                if (e.disk) e.diskId = mixed;
            }
        } else {
            e.diskId = d.diskId.substr(0, ldm::record::kDiskIdChars);
            e.disk = FindDiskById(e.diskId, head);
        }
        constexpr uint64_t kMax = std::numeric_limits<int64_t>::max();
        // The check comes before the sum so that it cannot overflow. Example: p.start = kMax - 10
        // with logicalDiskStart 20 fails, since kMax - p.start is 10.
        if (e.disk && (p.start > kMax || head.logicalDiskStart > kMax - p.start)) {
            ReleaseTrace("LDM: partition %s rejected: its start lies past any disk", p.name.c_str());
            e.disk = nullptr;
        }
        // start becomes absolute on the disk: the partition's start within the logical area plus
        // the area's start from the private header. An extent with no disk keeps its default
        // start.
        if (e.disk) e.start = static_cast<int64_t>(p.start + head.logicalDiskStart);
        // Numbers past 63 bits make the extent unusable, and the volume is not made.
        e.volumeOffset = p.volumeOffset > kMax ? -1 : static_cast<int64_t>(p.volumeOffset);
        e.sectorCount = p.size > kMax ? -1 : static_cast<int64_t>(p.size);
        extents.push_back(std::move(e));
    }
    SortExtents(extents);
    return extents;
}

std::unique_ptr<IDynamicDevice> CLDMDataBase::MakePlex(const LdmDatabase& db,
                                                       const LdmComponentRecord& component, int kind,
                                                       const DynamicVolumeInfo& info) {
    std::vector<DynamicExtent> extents = BuildExtents(db, component);
    switch (component.layout) {
        case ldm::record::kLayoutStriped:
            return CStripedVolumeDevice::Create(kind, info, std::move(extents));
        case ldm::record::kLayoutConcatenated:
            // A single extent of a concatenated plex is a simple device.
            if (extents.size() < 2) return CSimpleVolumeDevice::Create(kind, info, std::move(extents));
            return CSpannedVolumeDevice::Create(kind, info, std::move(extents));
        default:
            // Any other layout gives no plex, and the caller passes it on as null.
            return nullptr;
    }
}

void CLDMDataBase::ReadDisk(IStorageDevice* disk, const PrivHead& head,
                            std::vector<DynamicVolumeRecord>& out) {
    const auto total = static_cast<uint64_t>(disk->GetTotalSectors());
    // Unsigned on purpose: a configuration start at or past the end wraps to a huge count, which the
    // cap turns into a read that fails.
    uint64_t sectors = total - head.configStart - 2;
    // Example: with 1000 sectors, a configStart of 998 gives 0 and returns; 999 wraps to 2^64 - 1
    // and is capped.
    sectors = std::min<uint64_t>(sectors, ldm::vblk::kMaxDatabaseSectors);
    // configStart must also fit int64_t before it is cast for the read.
    if (sectors == 0 || head.configStart > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return;
    std::vector<uint8_t> database(static_cast<size_t>(sectors) * kSectorSize, 0);
    if (!disk->ReadSectors(database.data(), static_cast<int64_t>(head.configStart),
                           static_cast<int64_t>(sectors))) {
        ReleaseTrace("LDM: database of disk %s at sector %llu cannot be read", head.diskId.c_str(),
                     static_cast<unsigned long long>(head.configStart));
        return;
    }
    const LdmDatabase db = ParseDatabase(database);
    namespace rec = ldm::record;
    for (const LdmVolumeRecord& v : db.volumes) {
        if (!IsAcceptedVolume(db, v)) continue;
        DynamicVolumeInfo info;
        info.diskGroupName = head.diskGroupName;
        info.volumeName = v.name;
        info.fileSystemType = TypeOfPartitionByte(v.partitionType);
        // A size that does not fit int64_t is stored as 0.
        info.size = v.size > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                        ? 0
                        : static_cast<int64_t>(v.size);
        const LdmComponentRecord& first = db.components[v.components[0]];
        // The disks of the set that hold none of the volume's extents, as the extents name them.
        std::vector<std::string> missing;
        // A mirror with more than one component checks the extents of its first two plexes; any
        // other volume checks only its first component.
        const size_t used = v.volumeType == rec::kVolumeGeneral && v.componentCount > 1 ? 2 : 1;
        for (size_t c = 0; c < v.components.size() && c < used; ++c)
            for (const DynamicExtent& e : BuildExtents(db, db.components[v.components[c]]))
                if (!e.disk && std::find(missing.begin(), missing.end(), e.diskId) == missing.end())
                    missing.push_back(e.diskId);
        std::unique_ptr<IDynamicDevice> device;
        // A general volume with several components is a mirror of two plexes; plex2 stays null
        // when only one component is listed.
        if (v.volumeType == rec::kVolumeGeneral && v.componentCount > 1) {
            std::unique_ptr<IDynamicDevice> plex1 = MakePlex(db, first, kDynamicMirror, info);
            std::unique_ptr<IDynamicDevice> plex2;
            if (v.components.size() > 1)
                plex2 = MakePlex(db, db.components[v.components[1]], kDynamicMirror, info);
            device = CMirrorVolumeDevice::Create(kDynamicMirror, info, std::move(plex1), std::move(plex2));
        } else if (v.volumeType == rec::kVolumeRaid5 || first.layout == rec::kLayoutRaid5) {
            device = CRaid5VolumeDevice::Create(kDynamicRaid5, info, BuildExtents(db, first));
        } else if (first.layout == rec::kLayoutStriped) {
            device = CStripedVolumeDevice::Create(kDynamicStriped, info, BuildExtents(db, first));
        } else {
            std::vector<DynamicExtent> extents = BuildExtents(db, first);
            // A volume of one extent is simple; more than one is spanned.
            if (extents.size() < 2)
                device = CSimpleVolumeDevice::Create(kDynamicSimple, info, std::move(extents));
            else
                device = CSpannedVolumeDevice::Create(kDynamicSpanned, info, std::move(extents));
        }
        // Create returning null means the volume is not listed, and a trace is logged.
        if (!device) {
            ReleaseTrace("LDM: volume %s not made: too few of its disks are present", v.name.c_str());
            continue;
        }
        List(std::move(device), std::move(missing), out);
    }
}

void CLDMDataBase::List(std::unique_ptr<IDynamicDevice> device, std::vector<std::string> missingDiskIds,
                        std::vector<DynamicVolumeRecord>& out) {
    for (const DynamicVolumeRecord& r : out)
        if (r.device.get() == device.get() || device->IsSameVolume(*r.device)) return;
    DynamicVolumeRecord record;
    record.size = device->GetTotalSectors();
    // A device of no sectors is not listed.
    if (record.size <= 0) return;
    std::vector<DynamicExtent> extents;
    device->GetExtents(extents);
    std::vector<IStorageDevice*> checked;
    for (const DynamicExtent& e : extents) {
        if (!e.disk) {
            record.memberMissing = true;
            continue;
        }
        // Each disk is tested once, however many extents it holds.
        if (std::find(checked.begin(), checked.end(), e.disk) != checked.end()) continue;
        checked.push_back(e.disk);
        if (!IsDynamicDisk(e.disk)) record.memberNotDynamic = true;
    }
    // A mirror lists the extents of the plexes it has; a plex that could not be made is missing.
    if (!missingDiskIds.empty()) record.memberMissing = true;
    record.missingDiskIds = std::move(missingDiskIds);
    // A volume with a member that is not dynamic is given no drive letter.
    record.driveLetter = record.memberNotDynamic ? 0 : device->GetDriveLetter();
    record.kindName = DynamicVolumeKindName(device->GetVolumeKind());
    record.fileSystemType = device->GetFileSystemType();
    // When identify_ is set, its answer replaces the device's file-system type, and no volume
    // found gives kFsUnknown.
    if (identify_) {
        std::unique_ptr<IVolume> volume = identify_(device.get(), 0);
        record.fileSystemType = volume ? volume->GetFileSystemType() : kFsUnknown;
        if (volume && record.fileSystemType != kFsUnknown) {
            char label[101] = {};
            // The zeroed 101-byte buffer gets the label, which is read only when a known file
            // system was found.
            volume->GetVolumeLabel(label, sizeof label);
            record.label = label;
        }
    }
    record.volumeName = device->GetVolumeInfo().volumeName;
    record.diskGroupName = device->GetVolumeInfo().diskGroupName;
    LogInfo("LDM volume %s  %s  %s  %lld sectors%s\r\n", record.volumeName.c_str(), record.kindName.c_str(),
            FileSystemTypeName(record.fileSystemType), static_cast<long long>(record.size),
            record.memberMissing ? "  (a member is missing)" : "");
    // The device moves into the record only after every query on it above is done.
    record.device = std::move(device);
    out.push_back(std::move(record));
}

}  // namespace keldrin
