#include "engine/exfat/ExFatReader.h"

#include "engine/exfat/ExFatCompleteBuilder.h"
#include "engine/exfat/ExFatSearchController.h"
#include "engine/exfat/ExFatVolumeEntry.h"

namespace keldrin::exfat {
namespace {

// Every entry set is listed, live and deleted, whatever includeLive says; the caller filters.
TreeOwner<CFileSystemNode> BuildQuickTree(IStorageDevice* device, int64_t firstSector, bool,
                                          IDIRBuildCallback* callback) {
    return BuildExFatVolumeTree(device, firstSector, callback);
}

std::unique_ptr<IFileSystemSearchController> MakeScanAnalyser() {
    return std::make_unique<CExFatSearchController>();
}

// The boot region is read again from the device, so a candidate read back from a file builds too.
TreeOwner<CFileSystemNode> BuildCompleteTree(CSearchedPartitionInfo& candidate, IStorageDevice* device,
                                             int index, IDIRBuildCallback* callback) {
    return BuildCompleteExFatTree(candidate, device, index, callback);
}

constexpr int kTypes[] = {kFsExFat};

constexpr FileSystemReader kReader{
    .name = "exFAT",
    .types = kTypes,
    .identify = AnalyzeExFatVolume,
    .buildQuickTree = BuildQuickTree,
    .noTreeText = "the exFAT volume yields no tree (damaged boot region, or cancelled)",
    .makeScanAnalyser = MakeScanAnalyser,
    .buildCompleteTree = BuildCompleteTree,
};

}  // namespace

const FileSystemReader& ExFatReader() {
    return kReader;
}

}  // namespace keldrin::exfat
