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
        // The first sector destroyed: a FAT32 volume keeps a copy of it six sectors on.
        uint8_t backup[kSectorSize];
        const int64_t at = sector + fat::kBackupBootOffset;
        if (!disk_->ReadSectors(backup, at, 1)) return false;
        boot = fat::CFATBootRecord(backup);
        if (boot.GetType() != kFsFat32 || !fat::CheckFATPresence(disk_, boot.GetBytes(), sector))
            return false;
        how = "FAT32 backup boot sector at " + std::to_string(at);
    }
    const int64_t claimed = boot.GetTotalSectors();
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
