#include "engine/partitions/PartitionExFatSearchController.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/bytes/LeReader.h"
#include "engine/exfat/ExFatBootRegion.h"
#include "engine/exfat/ExFatLayout.h"
#include "engine/exfat/ExFatVolumeEntry.h"

namespace keldrin {

bool CPartitionExFatSearchController::AnalyseSector(std::span<const uint8_t> bytes, int64_t sector,
                                                    FoundPartition& result) {
    if (!disk_ || sector < 0) return false;
    // The name field first: a sector that names exFAT is read as the main region (or stands for it
    // when damaged); any other may be a destroyed first sector with the backup behind it.
    const bool named = bytes.size() >= 11 && std::memcmp(bytes.data() + exfat::kBsName, "EXFAT   ", 8) == 0;
    bool fromBackup = false;
    std::optional<exfat::ExFatGeometry> geometry;
    if (named) {
        geometry = exfat::ReadBootRegion(*disk_, sector, &fromBackup);
    } else {
        geometry = exfat::ReadBackupBootRegion(*disk_, sector);
        fromBackup = geometry.has_value();
    }
    if (!geometry) return false;
    // A backup region is a whole copy, sum and all: read as a main region 12 sectors into a volume
    // it checks out too. The FAT's first two entries (media mark and end mark) tell the true start.
    uint8_t fat[kSectorSize];
    if (!disk_->ReadSectors(fat, sector + geometry->fatSector, 1)) return false;
    const LeReader marks(fat);
    if (marks.U32(0) != exfat::kMediaMark || marks.U32(4) != exfat::kEndOfChain) return false;
    const std::unique_ptr<IVolume> volume = exfat::AnalyzeExFatVolume(disk_, sector);
    char label[FoundPartition::kMaxLabelBytes + 1] = {};
    volume->GetVolumeLabel(label, sizeof label);
    const int64_t left = disk_->GetTotalSectors() - sector;
    result.startSector = sector;
    result.claimedSectors = geometry->volumeSectors;
    result.sectorCount = std::min(result.claimedSectors, left);
    result.fileSystemType = kFsExFat;
    result.label.assign(label, strnlen(label, sizeof label));
    result.how = fromBackup ? "exFAT backup boot region" : "exFAT boot region";
    return true;
}

}  // namespace keldrin
