#include "engine/partitions/PartitionEXT2SearchController.h"

#include <algorithm>
#include <cstring>

#include "engine/bytes/LeReader.h"
#include "engine/ext2/Ext2Layout.h"
#include "engine/ext2/Ext2VolumeEntry.h"

namespace keldrin {

bool CPartitionEXT2SearchController::AnalyseSector(std::span<const uint8_t> bytes, int64_t sector,
                                                   FoundPartition& result) {
    (void)bytes;  // the superblock lies two sectors on
    if (!disk_ || sector < 0 || sector > INT64_MAX - 4) return false;
    constexpr int64_t kSuperBlockSector = ext2::kSuperBlockOffset / kSectorSize;
    // The magic alone first: the reader's own test reads the group descriptors too. A copy kept by a
    // later group is no volume start: with 1 KiB blocks the copy of group 1 lies two sectors after
    // a 1 MiB boundary of a volume that starts on one, as the volume's own superblock would.
    uint8_t first[kSectorSize];
    if (!disk_->ReadSectors(first, sector + kSuperBlockSector, 1)) return false;
    const LeReader superBlock(first);
    if (superBlock.U16(ext2::kSbMagic) != ext2::kExt2Magic || superBlock.U16(ext2::kSbBlockGroupNr) != 0)
        return false;
    const std::unique_ptr<IVolume> volume = ext2::AnalyzeExt2Volume(disk_, sector);
    const int type = volume->GetFileSystemType();
    if (type != kFsExt2 && type != kFsExt3 && type != kFsExt4) return false;
    char label[FoundPartition::kMaxLabelBytes + 1] = {};
    volume->GetVolumeLabel(label, sizeof label);
    const int64_t left = disk_->GetTotalSectors() - sector;
    result.startSector = sector;
    result.claimedSectors = volume->GetTotalSectors() > 0 ? volume->GetTotalSectors() : left;
    result.sectorCount = std::min(result.claimedSectors, left);
    result.fileSystemType = type;
    result.label.assign(label, strnlen(label, sizeof label));
    result.how = "Ext2/3/4 superblock";
    return true;
}

}  // namespace keldrin
