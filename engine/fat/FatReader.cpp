#include "engine/fat/FatReader.h"

#include "engine/fat/FATSearchController.h"
#include "engine/fat/FatVolumeEntry.h"

namespace keldrin::fat {
namespace {

std::unique_ptr<IFileSystemSearchController> MakeScanAnalyser() {
    return std::make_unique<CFATSearchController>();
}

constexpr int kTypes[] = {kFsFat12, kFsFat16, kFsFat32};

// With includeLive off only the deleted entries are read: the live ones cost the most.
constexpr FileSystemReader kReader{
    .name = "FAT",
    .types = kTypes,
    .identify = AnalyzeFatVolume,
    .buildQuickTree = BuildFatVolumeTree,
    .noTreeText = "the FAT volume yields no tree (damaged tables, or cancelled)",
    // The complete build of a scan candidate is not there yet: its slot stays empty.
    .makeScanAnalyser = MakeScanAnalyser,
};

}  // namespace

const FileSystemReader& FatReader() {
    return kReader;
}

}  // namespace keldrin::fat
