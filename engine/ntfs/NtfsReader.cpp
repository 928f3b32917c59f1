#include "engine/ntfs/NtfsReader.h"

#include "engine/ntfs/NTFSSearchController.h"
#include "engine/ntfs/NTFSTreeBuilder.h"
#include "engine/ntfs/NtfsVolumeAnalyze.h"
#include "shared/ScanSettings.h"

namespace keldrin::ntfs {
namespace {

std::unique_ptr<IVolume> Identify(IStorageDevice* device, int64_t firstSector) {
    return std::make_unique<CNtfsVolumeAnalyze>(device, firstSector);
}

// Every record is listed whatever includeLive says: the live ones cost no more to read, and the
// deleted-files view is filtered afterwards.
TreeOwner<CFileSystemNode> BuildQuickTree(IStorageDevice* device, int64_t firstSector, bool,
                                          IDIRBuildCallback* callback) {
    CNTFSTreeBuilder builder(GetScanSettings().language);
    return builder.BuildTree(firstSector, device, callback);
}

std::unique_ptr<IFileSystemSearchController> MakeScanAnalyser() {
    return std::make_unique<CNTFSSearchController>();
}

constexpr int kTypes[] = {kFsNtfs};

constexpr FileSystemReader kReader{
    .name = "NTFS",
    .types = kTypes,
    .identify = Identify,
    .buildQuickTree = BuildQuickTree,
    .noTreeText = "the NTFS volume yields no tree (damaged $MFT, or cancelled)",
    .makeScanAnalyser = MakeScanAnalyser,
};

}  // namespace

const FileSystemReader& NtfsReader() {
    return kReader;
}

}  // namespace keldrin::ntfs
