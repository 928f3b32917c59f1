#include "ui/controller/ImageSet.h"

#include <algorithm>
#include <filesystem>

#include "engine/devices/BasicPartitionDevice.h"
#include "engine/devices/CollectAllBasicPartitionandDynamicVolume.h"
#include "engine/devices/CollectDiskDevice.h"
#include "engine/devices/LDMDataBase.h"
#include "engine/identify/IdentifyVolume.h"
#include "ui/controller/DeviceRows.h"
#include "ui/controller/ImageDevice.h"

namespace keldrin::ui {

OpenedImageSet OpenImageSet(const std::vector<std::string>& paths) {
    OpenedImageSet out;
    auto set = std::make_unique<ImageSet>();
    std::vector<std::filesystem::path> seen;
    for (const std::string& path : paths) {
        std::error_code error;
        const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
        // The same disk twice would read as two disks carrying one disk id.
        if (std::find(seen.begin(), seen.end(), canonical) != seen.end()) continue;
        seen.push_back(canonical);
        OpenedImage image = OpenImageDevice(path);
        if (!image.device) {
            out.refusal = image.refusal;
            out.failedPath = path;
            return out;
        }
        set->disks.push_back(MakeImageDisk(std::move(image.device), path));
    }
    if (set->disks.empty()) return out;
    // The machine's floppy drives are no part of the set: basic partitions and dynamic volumes only.
    CCollectBasicPartition::CollectBasicPartition(set->disks, set->volumes, IdentifyVolume);
    CCollectDynamicVolume::CollectDynamicVolume(set->disks, set->volumes, IdentifyVolume);
    // An image in which nothing was recognised (a volume whose boot sector was destroyed, a disk
    // whose table was wiped) is still one volume, of unknown file system: Complete Recovery reads
    // it without one.
    for (StorageDisk& disk : set->disks) {
        const bool contributes =
            std::any_of(set->volumes.begin(), set->volumes.end(), [&](const VolumeEntry& e) {
                return std::any_of(e.members.begin(), e.members.end(),
                                   [&](const VolumeMember& m) { return m.disk == disk.device.get(); });
            });
        if (contributes || IsDynamicMember(disk)) continue;
        VolumeEntry whole;
        whole.kind = kVolumeKindBasic;
        whole.fileSystemType = kFsUnknown;
        const int64_t sectors = disk.device->GetTotalSectors();
        whole.device = std::make_unique<CBasicPartitionDevice>(disk.device.get(), 0, sectors);
        whole.members[0] = VolumeMember{0, sectors, disk.device.get(), disk.number, disk.kernelName};
        whole.diskText = disk.displayName.substr(0, kMaxDiskTextChars);
        set->volumes.push_back(std::move(whole));
    }
    for (VolumeEntry& entry : set->volumes) {
        entry.isImage = true;
        // An image is never mounted here, whatever the machine's mount table says about its twin.
        entry.mountPoint.clear();
        entry.devicePath.clear();
        entry.deviceNumber = 0;
    }
    out.set = std::move(set);
    return out;
}

bool IsListedFromImage(const VolumeEntry& entry) {
    return entry.device && entry.fileSystemType != kFsRaw;
}

bool IsDynamicMember(const StorageDisk& disk) {
    return disk.device && CLDMDataBase::IsDynamicDisk(disk.device.get());
}

std::string ImageNameOf(const ImageSet& set, const VolumeEntry& entry) {
    for (const StorageDisk& disk : set.disks)
        if (disk.device.get() == entry.members[0].disk)
            return std::filesystem::path(disk.devicePath).filename().string();
    return "?";
}

size_t ListedOnSameImage(const ImageSet& set, const VolumeEntry& entry) {
    return static_cast<size_t>(
        std::count_if(set.volumes.begin(), set.volumes.end(), [&](const VolumeEntry& e) {
            return e.kind == kVolumeKindBasic && IsListedFromImage(e) &&
                   e.members[0].disk == entry.members[0].disk;
        }));
}

ImageSet* SetOf(std::vector<std::unique_ptr<ImageSet>>& sets, const VolumeEntry* entry) {
    for (const std::unique_ptr<ImageSet>& set : sets)
        for (const VolumeEntry& e : set->volumes)
            if (&e == entry) return set.get();
    return nullptr;
}

}  // namespace keldrin::ui
