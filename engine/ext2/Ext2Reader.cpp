#include "engine/ext2/Ext2Reader.h"

#include "engine/ext2/Ext2VolumeEntry.h"

namespace keldrin::ext2 {
namespace {

// Every inode is listed, live and deleted, whatever includeLive says; the caller filters.
TreeOwner<CFileSystemNode> BuildQuickTree(IStorageDevice* device, int64_t firstSector, bool,
                                          IDIRBuildCallback* callback) {
    return BuildExt2VolumeTree(device, firstSector, callback);
}

constexpr int kTypes[] = {kFsExt2, kFsExt3};

constexpr FileSystemReader kReader{
    .name = "Ext2/3",
    .types = kTypes,
    .identify = AnalyzeExt2Volume,
    .buildQuickTree = BuildQuickTree,
    .noTreeText = "the Ext2/3 volume yields no tree (damaged superblock, or cancelled)",
};

}  // namespace

const FileSystemReader& Ext2Reader() {
    return kReader;
}

}  // namespace keldrin::ext2
