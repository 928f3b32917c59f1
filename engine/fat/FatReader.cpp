#include "engine/fat/FatReader.h"

#include "engine/fat/FATSearchController.h"
#include "engine/fat/FatCompleteBuilder.h"
#include "engine/fat/FatVolumeEntry.h"
#include "shared/ScanSettings.h"

namespace keldrin::fat {
namespace {

std::unique_ptr<IFileSystemSearchController> MakeScanAnalyser() {
    return std::make_unique<CFATSearchController>();
}

// From what the scan that found the candidate remembered; a candidate read back from a file
// without its scan has nothing to build from.
TreeOwner<CFileSystemNode> BuildCompleteTree(CSearchedPartitionInfo& candidate, IStorageDevice* device,
                                             int index, IDIRBuildCallback* callback) {
    const auto* fat = dynamic_cast<const CFATSearchedPartitionInfo*>(&candidate);
    if (!fat || !fat->scanRecords) return nullptr;
    return BuildCompleteFatTree(*fat, *fat->scanRecords, device, index, callback, GetScanSettings().language);
}

constexpr int kTypes[] = {kFsFat12, kFsFat16, kFsFat32};

// With includeLive off only the deleted entries are read: the live ones cost the most.
constexpr FileSystemReader kReader{
    .name = "FAT",
    .types = kTypes,
    .identify = AnalyzeFatVolume,
    .buildQuickTree = BuildFatVolumeTree,
    .noTreeText = "the FAT volume yields no tree (damaged tables, or cancelled)",
    .makeScanAnalyser = MakeScanAnalyser,
    .buildCompleteTree = BuildCompleteTree,
};

}  // namespace

const FileSystemReader& FatReader() {
    return kReader;
}

}  // namespace keldrin::fat
