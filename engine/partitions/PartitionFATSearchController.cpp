#include "engine/partitions/PartitionFATSearchController.h"

#include <algorithm>
#include <string>

#include "engine/fat/FATBootRecord.h"
#include "engine/fat/FatVolumeLabel.h"

namespace keldrin {

bool CPartitionFATSearchController::AnalyseSector(std::span<const uint8_t> bytes, int64_t sector,
                                                  FoundPartition& result) {
    if (!disk_ || sector < 0) return false;
    fat::CFATBootRecord boot(bytes);
    std::string how = "FAT boot sector";
    if (boot.IsValid()) {
        // A boot record whose FAT copies are gone describes nothing left to read.
        if (!fat::CheckFATPresence(disk_, boot.GetBytes(), sector)) return false;
    } else {
        // The first sector destroyed: a FAT32 volume keeps a copy of it six of its own sectors on,
        // and the copy must name the sector size it was found by. A volume of larger sectors is
        // looked for only where its FSInfo sector, one of its sectors on, says so, which keeps a
        // position to the reads of its window.
        int64_t at = -1;
        for (uint32_t unit = 1; unit <= 8 && at < 0; unit *= 2) {
            uint8_t backup[kSectorSize];
            if (unit > 1 && !(disk_->ReadSectors(backup, sector + unit, 1) && fat::IsFsInfoSector(backup)))
                continue;
            const int64_t where = sector + fat::kBackupBootOffset * unit;
            if (!disk_->ReadSectors(backup, where, 1)) continue;
            boot = fat::CFATBootRecord(backup);
            if (boot.GetType() == kFsFat32 && boot.GetSectorUnit() == unit &&
                fat::CheckFATPresence(disk_, boot.GetBytes(), sector))
                at = where;
        }
        if (at < 0) return false;
        how = "FAT32 backup boot sector at " + std::to_string(at);
    }
    const auto claimed = static_cast<int64_t>(boot.GetTotalSectors());
    const int64_t left = disk_->GetTotalSectors() - sector;
    result.startSector = sector;
    result.claimedSectors = claimed > 0 ? claimed : left;
    result.sectorCount = std::min(result.claimedSectors, left);
    result.fileSystemType = boot.GetType();
    result.label.clear();
    if (!fat::ReadVolumeLabel(disk_, sector, boot, result.label)) result.label.clear();
    result.how = std::move(how);
    return true;
}

}  // namespace keldrin
