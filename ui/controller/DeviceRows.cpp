#include "ui/controller/DeviceRows.h"

#include <algorithm>
#include <filesystem>

#include "engine/devices/CollectAllBasicPartitionandDynamicVolume.h"
#include "engine/devices/CollectDiskDevice.h"
#include "engine/devices/FileSystemTypeName.h"
#include "engine/identify/IdentifyVolume.h"
#include "platform/DiskList.h"
#include "ui/controller/Format.h"
#include "ui/controller/Messages.h"

namespace keldrin::ui {
namespace {

int64_t Sectors(const VolumeEntry& entry) {
    return entry.device ? entry.device->GetTotalSectors() : 0;
}

// One information line per listed volume with an extent on disk. Images all have number -1: they
// are told apart by their device.
void AddVolumeLines(DeviceRow& row, const StorageDisk& disk, const VolumeList& volumes) {
    for (const VolumeEntry& entry : volumes) {
        const bool onDisk =
            std::any_of(entry.members.begin(), entry.members.end(), [&](const VolumeMember& m) {
                return m.disk &&
                       (m.disk == disk.device.get() || (disk.number >= 0 && m.diskNumber == disk.number));
            });
        if (!onDisk) continue;
        if (!row.information.empty()) row.information += "\n";
        row.information += VolumeRow(entry).device;
        row.dynamic = row.dynamic || entry.kind == kVolumeKindDynamic;
    }
}

}  // namespace

std::string TypeText(const VolumeEntry& entry) {
    std::string text = "  (" + std::string(FileSystemTypeName(entry.fileSystemType));
    if (entry.kind == kVolumeKindDynamic && !entry.dynamicKind.empty()) text += ", " + entry.dynamicKind;
    text += ")";
    if (entry.memberMissing) text += std::string(" (") + kMemberMissing + ")";
    if (entry.memberCutShort) text += std::string(" (") + kMemberCutShort + ")";
    return text;
}

bool IsListed(const VolumeEntry& entry) {
    return entry.device && entry.fileSystemType != kFsUnknown && entry.fileSystemType != kFsRaw;
}

DeviceRow VolumeRow(const VolumeEntry& entry) {
    DeviceRow row;
    // Linux has no drive letters: the mount point stands in, "*" when the volume is not mounted.
    const std::string where = entry.mountPoint.empty() ? "*" : entry.mountPoint;
    row.device = where + " : " + entry.label + TypeText(entry);
    row.dynamic = entry.kind == kVolumeKindDynamic;
    row.capacity = FormatSectors(Sectors(entry));
    row.information = entry.isFloppy ? QT_TRANSLATE_NOOP("Keldrin", "Floppy drive") : entry.diskText;
    row.icon = entry.isFloppy ? kIconFloppy : entry.isUsb ? kIconUsb : kIconDisk;
    return row;
}

DeviceRow ImageRow(const VolumeEntry& entry, const std::string& imageName, bool numbered) {
    DeviceRow row;
    row.device = "Image File, " + imageName;
    if (numbered) row.device += " #" + std::to_string(entry.partitionNumber);
    row.device += "  (" + std::string(FileSystemTypeName(entry.fileSystemType)) + ")";
    row.capacity = FormatSectors(Sectors(entry));
    // The label goes with the image's name, so the device column stays short enough to read.
    row.information = entry.label.empty() ? entry.diskText : entry.label + ", " + entry.diskText;
    row.icon = kIconImage;
    row.isImage = true;
    return row;
}

DeviceRow DiskSetRow(const VolumeEntry& entry) {
    DeviceRow row;
    row.device =
        "Disk Set, " + (entry.dynamicName.empty() ? entry.label : entry.dynamicName) + TypeText(entry);
    row.capacity = FormatSectors(Sectors(entry));
    // The member images, one a line; a missing one by its disk id.
    row.information = entry.label.empty() ? entry.diskText : entry.label + ", " + entry.diskText;
    row.icon = kIconImage;
    row.isImage = true;
    row.dynamic = true;
    return row;
}

std::string DiskName(const StorageDisk& disk) {
    return disk.busName.empty() ? disk.displayName : disk.displayName + "  " + disk.busName;
}

DeviceRow DiskRow(const StorageDisk& disk, const VolumeList& volumes) {
    DeviceRow row;
    row.device = DiskName(disk);
    row.capacity = FormatSectors(disk.device ? disk.device->GetTotalSectors() : 0);
    // What lives on the disk now tells the user which disk it is.
    AddVolumeLines(row, disk, volumes);
    row.icon = disk.usb ? kIconUsb : kIconWholeDisk;
    return row;
}

DeviceRow ImageDiskRow(const StorageDisk& image, const VolumeList& setVolumes) {
    DeviceRow row;
    row.device = "Image File, " + std::filesystem::path(image.devicePath).filename().string();
    row.capacity = FormatSectors(image.device ? image.device->GetTotalSectors() : 0);
    AddVolumeLines(row, image, setVolumes);
    if (row.information.empty()) row.information = image.devicePath;
    row.icon = kIconImage;
    row.isImage = true;
    return row;
}

DeviceRow FoundPartitionRow(const FoundPartition& partition) {
    DeviceRow row;
    row.device = partition.label + "-" + FileSystemTypeName(partition.fileSystemType);
    row.capacity = FormatSectors(partition.sectorCount);
    row.information = partition.how;
    row.isFound = true;
    row.icon = kIconPartition;
    return row;
}

DeviceRow PreviousRecoveryRow(const std::string& description) {
    DeviceRow row;
    row.device = msg::kPreviousRecovery;
    std::string information = description;
    for (size_t at = information.find("\r\n"); at != std::string::npos; at = information.find("\r\n", at))
        information.replace(at, 2, "\n");
    row.information = information;
    row.icon = kIconPrevious;
    row.isPrevious = true;
    return row;
}

namespace {
// Collections run on the window's thread, one at a time.
size_t unreadableDisks = 0;
}  // namespace

void NoteUnreadableDisks(size_t count) {
    unreadableDisks = count;
}

void CollectSystemDisks(DiskDeviceList& disks) {
    CCollectDiskDevice::CollectDiskDevice(disks);
    const size_t listed = platform::DiskList().Count();
    NoteUnreadableDisks(listed > disks.size() ? listed - disks.size() : 0);
}

size_t CollectDevices(const DiskSource& source, DiskDeviceList& disks, VolumeList& volumes) {
    unreadableDisks = 0;
    source(disks);
    const size_t unreadable = unreadableDisks;
    unreadableDisks = 0;
    if (!disks.empty())
        CCollectAllBasicPartitionandDynamicVolume::CollectAllBasicPartitionandDynamicVolume(disks, volumes,
                                                                                            IdentifyVolume);
    return unreadable;
}

}  // namespace keldrin::ui
