#include "engine/fat/FatVolumeEntry.h"

#include <algorithm>
#include <cstdint>

#include "engine/fat/FATBootRecord.h"
#include "engine/fat/FATSearchedPartitionInfo.h"
#include "engine/fat/FatQuickBuild.h"
#include "engine/fat/FatVolumeAnalyze.h"
#include "shared/ScanSettings.h"

namespace keldrin::fat {

std::unique_ptr<IVolume> AnalyzeFatVolume(IStorageDevice* device, int64_t firstSector) {
    return std::make_unique<CFatVolumeAnalyze>(device, firstSector);
}

TreeOwner<CFileSystemNode> BuildFatVolumeTree(IStorageDevice* device, int64_t firstSector, bool includeLive,
                                              IDIRBuildCallback* callback) {
    if (!device || firstSector < 0) return nullptr;
    uint8_t sector[kBootRecordSize] = {};
    if (!device->ReadSectors(sector, firstSector, 1)) return nullptr;
    const CFATBootRecord boot(sector);
    // As the wizard fills the record for a volume it found by its boot record.
    CFATSearchedPartitionInfo info;
    info.fileSystemType = boot.GetType();
    info.partitionStartSector = firstSector;
    info.sectorsPerCluster = static_cast<uint8_t>(boot.GetSectorsPerCluster());
    info.reservedSectors = static_cast<uint16_t>(std::min<uint32_t>(boot.GetReservedSectors(), UINT16_MAX));
    info.sectorsPerFAT = static_cast<uint32_t>(std::min<uint64_t>(boot.GetSectorsPerFAT(), UINT32_MAX));
    info.partitionSectorsCount = static_cast<int64_t>(boot.GetTotalSectors());
    switch (boot.GetType()) {
        case kFsFat12:
            info.flags |= kFromFAT12DBR;
            break;
        case kFsFat16:
            info.flags |= kFromFAT16DBR;
            break;
        default:
            // Not FAT at the boot sector: a FAT32 volume may still be known by its backup.
            info.flags |= kFromFAT32DBR | kFromFAT32BackupDBR;
            break;
    }
    const ScanSettings& settings = GetScanSettings();
    if (settings.fatUseFirstCopy) info.flags |= kFoundFAT1 | kUseFAT1;
    if (settings.fatUseSecondCopy) info.flags |= kFoundFAT2 | kUseFAT2;
    return TreeOwner<CFileSystemNode>(RunQuickBuild(callback, info, device, includeLive, settings.language));
}

}  // namespace keldrin::fat
