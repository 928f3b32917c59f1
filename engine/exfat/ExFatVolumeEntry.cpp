/*
 * BuildExFatVolumeTree runs the quick build through platform::RunWorker and takes the tree from a
 * variable the lambda writes. The build has two phases, each opened with BeginPhase and closed
 * with Finish: opening the boot region, then the folders. A cancel at either Finish, a failed
 * open, or an exception on either thread yields a null tree.
 */
#include "engine/exfat/ExFatVolumeEntry.h"

#include <exception>

#include "engine/exfat/ExFatFileSystem.h"
#include "engine/exfat/ExFatTreeBuilder.h"
#include "engine/exfat/ExFatVolume.h"
#include "engine/fat/FatPhaseTexts.h"
#include "platform/Clock.h"
#include "platform/Worker.h"
#include "shared/Log.h"
#include "shared/ScanSettings.h"

namespace keldrin::exfat {
namespace {

CFileSystemNode* BuildOnThisThread(IStorageDevice* device, int64_t firstSector, IDIRBuildCallback* callback,
                                   int language) {
    CNullDIRBuildCallback quiet;
    // With no callback, a null one takes its place, so the phase calls need no checks.
    IDIRBuildCallback& progress = callback ? *callback : quiet;
    const uint64_t started = platform::TickMs();
    progress.BeginPhase(fat::FatPhaseText(fat::FatPhase::kReadingParameters, language), 100);
    const std::unique_ptr<CExFatFileSystem> fs = CExFatFileSystem::Open(device, firstSector);
    // Finish is called even when Open failed, so the phase is closed before returning.
    if (progress.Finish() == kCancelled || !fs) return nullptr;
    if (fs->FromBackup()) ReleaseTrace("exFAT boot region damaged: read from its backup");
    progress.BeginPhase(fat::FatPhaseText(fat::FatPhase::kDirectories, language), 100);
    // The builder gets the original callback, which may be null; it supplies its own quiet one.
    CExFatTreeBuilder builder(*fs, callback);
    TreeOwner<CFileSystemNode> root(builder.Build(0));
    // A tree that was built but cancelled at the final Finish is freed, and null is returned.
    if (root && progress.Finish() == kCancelled) root.reset();
    ReleaseTrace("exFAT Quick Build directory tree used %d millseconds!",
                 static_cast<int>(platform::TickMs() - started));
    return root.release();
}

}  // namespace

std::unique_ptr<IVolume> AnalyzeExFatVolume(IStorageDevice* device, int64_t firstSector) {
    return std::make_unique<CExFatVolume>(device, firstSector);
}

TreeOwner<CFileSystemNode> BuildExFatVolumeTree(IStorageDevice* device, int64_t firstSector,
                                                IDIRBuildCallback* callback) {
    // No device, or a negative start, gives no tree without starting a worker.
    if (!device || firstSector < 0) return nullptr;
    // The language is read here, before the worker starts, and passed into the build.
    const int language = GetScanSettings().language;
    CFileSystemNode* result = nullptr;
    try {
        platform::RunWorker([&] {
            // Running out of memory on a huge volume gives no tree, not a dead process.
            try {
                result = BuildOnThisThread(device, firstSector, callback, language);
            } catch (const std::exception&) {
                result = nullptr;
            }
        });
    } catch (const std::exception&) {
        return nullptr;  // the worker thread could not be started
    }
    return TreeOwner<CFileSystemNode>(result);
}

}  // namespace keldrin::exfat
