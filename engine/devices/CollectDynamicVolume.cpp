#include <algorithm>
#include <vector>

#include "engine/devices/CollectAllBasicPartitionandDynamicVolume.h"
#include "engine/devices/LDMDataBase.h"

namespace keldrin {

void CCollectDynamicVolume::CollectDynamicVolume(DiskDeviceList& disks, VolumeList& entries,
                                                 const VolumeIdentifier& identify) {
    std::vector<IStorageDevice*> devices;
    for (StorageDisk& disk : disks) devices.push_back(disk.device.get());
    std::vector<DynamicVolumeRecord> records;
    CLDMDataBase database(identify);
    database.ReadDynamicVolumes(devices, records);
    for (DynamicVolumeRecord& record : records) {
        VolumeEntry entry;
        entry.kind = kVolumeKindDynamic;
        entry.fileSystemType = record.fileSystemType;
        entry.label = record.label;
        entry.dynamicKind = record.kindName;
        entry.dynamicName = record.volumeName;
        entry.memberMissing = record.memberMissing;
        std::vector<DynamicExtent> extents;
        record.device->GetExtents(extents);
        std::vector<std::string> diskLines;
        for (size_t i = 0; i < extents.size() && i < kMaxVolumeMembers; ++i) {
            const DynamicExtent& e = extents[i];
            VolumeMember& member = entry.members[i];
            member.startSector = e.start;
            member.sectorCount = e.sectorCount;
            member.disk = e.disk;
            if (e.disk && e.disk->GetTotalSectors() < e.start + e.sectorCount) entry.memberCutShort = true;
            const auto disk = std::find_if(disks.begin(), disks.end(), [&e](const StorageDisk& d) {
                return e.disk && d.device.get() == e.disk;
            });
            if (disk == disks.end()) continue;
            member.diskNumber = disk->number;
            member.diskKernelName = disk->kernelName;
            const std::string line = disk->displayName.empty() ? disk->devicePath : disk->displayName;
            if (std::find(diskLines.begin(), diskLines.end(), line) == diskLines.end())
                diskLines.push_back(line);
        }
        for (const std::string& id : record.missingDiskIds) diskLines.push_back("missing disk " + id);
        for (const std::string& line : diskLines) {
            if (!entry.diskText.empty()) entry.diskText += "\n";
            entry.diskText += line;
        }
        entry.diskText = entry.diskText.substr(0, kMaxDiskTextChars);
        entry.device = std::move(record.device);
        entries.push_back(std::move(entry));
    }
}

}  // namespace keldrin
