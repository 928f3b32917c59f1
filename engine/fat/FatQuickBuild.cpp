#include "engine/fat/FatQuickBuild.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>

#include "engine/fat/FATBootRecord.h"
#include "engine/fat/FATTable.h"
#include "engine/fat/FATTreeBuilder.h"
#include "engine/fat/FatLayout.h"
#include "engine/fat/FatPhaseTexts.h"
#include "engine/fat/FatTrace.h"
#include "engine/model/FileTree.h"
#include "platform/Clock.h"
#include "platform/Worker.h"
#include "shared/Log.h"

namespace keldrin::fat {
namespace {

bool ReadCheckedBootRecord(IStorageDevice& device, int64_t sector, int64_t partitionStart,
                           CFATBootRecord& out) {
    uint8_t bytes[kBootRecordSize] = {};
    if (!device.ReadSectors(bytes, sector, 1)) return false;
    if (!CheckFATPresence(&device, bytes, partitionStart)) return false;
    out = CFATBootRecord(bytes);
    return true;
}

FatGeometry GeometryOf(const CFATBootRecord& boot, int64_t partitionStart) {
    FatGeometry geometry;
    geometry.type = boot.GetType();
    geometry.partitionStart = partitionStart;
    geometry.sectorsPerCluster = boot.GetSectorsPerCluster();
    const int64_t fatEnd = partitionStart + boot.GetReservedSectors() +
                           int64_t{boot.GetNumberOfFATs()} * boot.GetSectorsPerFAT();
    if (geometry.type == kFsFat32) {
        geometry.dataStart = fatEnd;
        geometry.rootCluster = boot.GetRootCluster();
        const int64_t rootIndex = geometry.rootCluster >= 2 ? int64_t{geometry.rootCluster} - 2 : 0;
        geometry.rootStart = geometry.dataStart + rootIndex * geometry.sectorsPerCluster;
    } else {
        geometry.rootStart = fatEnd;
        geometry.rootSectors = boot.GetRootDirSectors();
        geometry.dataStart = geometry.rootStart + geometry.rootSectors;
    }
    geometry.totalSectors = boot.GetTotalSectors();
    geometry.rootKnown = true;
    return geometry;
}

}  // namespace

CFileSystemNode* BuildQuickTree(IDIRBuildCallback* callback, const CFATSearchedPartitionInfo& info,
                                IStorageDevice* device, bool includeLive, int language) {
    if (!device || info.partitionStartSector < 0) return nullptr;
    CNullDIRBuildCallback quiet;
    IDIRBuildCallback& progress = callback ? *callback : quiet;
    const uint64_t started = platform::TickMs();
    const int64_t start = info.partitionStartSector;

    progress.BeginPhase(FatPhaseText(FatPhase::kReadingParameters, language), 100);
    CFATBootRecord boot;
    bool found = (info.flags & (kFromFAT12DBR | kFromFAT16DBR | kFromFAT32DBR)) &&
                 ReadCheckedBootRecord(*device, start, start, boot);
    progress.Step(30);
    // The backup lies 6 of the volume's own sectors on; its record must name the size it was found by.
    for (uint32_t unit = 1; !found && (info.flags & kFromFAT32BackupDBR) && unit <= 8; unit *= 2)
        found = ReadCheckedBootRecord(*device, start + kBackupBootOffset * unit, start, boot) &&
                boot.GetSectorUnit() == unit;
    progress.Step(30);
    if (!found) {
        TraceRefused("boot sector", static_cast<uint64_t>(start), start * kSectorSize,
                     "no FAT boot record with its FATs in place (nor a backup where one was asked for)");
        progress.Finish();
        return nullptr;
    }
    std::unique_ptr<CDoubleFATTable> fat =
        CreateFATTable(device, start + boot.GetReservedSectors(), boot.GetType(),
                       static_cast<uint32_t>(std::min<uint64_t>(boot.GetSectorsPerFAT(), UINT32_MAX)),
                       (info.flags & kUseFAT1) != 0, (info.flags & kUseFAT2) != 0);
    if (progress.Finish() == kCancelled) {
        ReleaseTrace("User abort searching!");
        return nullptr;
    }

    CFATTreeBuilder builder(callback, device, GeometryOf(boot, start), fat.get(), language);
    progress.BeginPhase(FatPhaseText(FatPhase::kDirectories, language), 100);
    TreeOwner<CFileSystemNode> root(builder.WalkFromRoot(includeLive));
    fat.reset();
    if (root) {
        if (progress.Finish() == kCancelled) {
            root.reset();
        } else {
            RemoveEmptyDeletedFolders(root.get());
        }
    }
    ReleaseTrace("FAT Quick Build directory tree used %d millseconds!",
                 static_cast<int>(platform::TickMs() - started));
    return root.release();
}

CFileSystemNode* RunQuickBuild(IDIRBuildCallback* callback, const CFATSearchedPartitionInfo& info,
                               IStorageDevice* device, bool includeLive, int language) {
    CFileSystemNode* result = nullptr;
    try {
        platform::RunWorker([&] {
            // Running out of memory on a huge volume gives no tree, not a dead process.
            try {
                result = BuildQuickTree(callback, info, device, includeLive, language);
            } catch (const std::exception&) {
                result = nullptr;
            }
        });
    } catch (const std::exception&) {
        return nullptr;  // the worker thread could not be started
    }
    return result;
}

}  // namespace keldrin::fat
