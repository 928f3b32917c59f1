#include "engine/ext2/Ext2Reader.h"

#include "engine/ext2/EXT2SearchController.h"
#include "engine/ext2/Ext2CompleteBuilder.h"
#include "engine/ext2/Ext2VolumeEntry.h"
#include "shared/ScanSettings.h"

namespace keldrin::ext2 {
namespace {

// Every inode is listed, live and deleted, whatever includeLive says; the caller filters.
TreeOwner<CFileSystemNode> BuildQuickTree(IStorageDevice* device, int64_t firstSector, bool,
                                          IDIRBuildCallback* callback) {
    return BuildExt2VolumeTree(device, firstSector, callback);
}

std::unique_ptr<IFileSystemSearchController> MakeScanAnalyser() {
    return std::make_unique<CEXT2SearchController>();
}

// From the superblock copy and table the scan took; a candidate read back from a file reads them
// again from the device.
TreeOwner<CFileSystemNode> BuildCompleteTree(CSearchedPartitionInfo& candidate, IStorageDevice* device,
                                             int index, IDIRBuildCallback* callback) {
    auto* ext2 = dynamic_cast<CExt2SearchedPartitionInfo*>(&candidate);
    if (!ext2) return nullptr;
    return BuildCompleteExt2Tree(*ext2, ext2->rawStore, device, index, callback, GetScanSettings().language);
}

constexpr int kTypes[] = {kFsExt2, kFsExt3, kFsExt4};

constexpr FileSystemReader kReader{
    .name = "Ext2/3",
    .types = kTypes,
    .identify = AnalyzeExt2Volume,
    .buildQuickTree = BuildQuickTree,
    .noTreeText = "the Ext2/3/4 volume yields no tree (damaged superblock, or cancelled)",
    .makeScanAnalyser = MakeScanAnalyser,
    .buildCompleteTree = BuildCompleteTree,
};

}  // namespace

const FileSystemReader& Ext2Reader() {
    return kReader;
}

}  // namespace keldrin::ext2
