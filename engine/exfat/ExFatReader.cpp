#include "engine/exfat/ExFatReader.h"

#include "engine/exfat/ExFatVolumeEntry.h"

namespace keldrin::exfat {
namespace {

// Every entry set is listed, live and deleted, whatever includeLive says; the caller filters.
TreeOwner<CFileSystemNode> BuildQuickTree(IStorageDevice* device, int64_t firstSector, bool,
                                          IDIRBuildCallback* callback) {
    return BuildExFatVolumeTree(device, firstSector, callback);
}

constexpr int kTypes[] = {kFsExFat};

constexpr FileSystemReader kReader{
    .name = "exFAT",
    .types = kTypes,
    .identify = AnalyzeExFatVolume,
    .buildQuickTree = BuildQuickTree,
    .noTreeText = "the exFAT volume yields no tree (damaged boot region, or cancelled)",
};

}  // namespace

const FileSystemReader& ExFatReader() {
    return kReader;
}

}  // namespace keldrin::exfat
