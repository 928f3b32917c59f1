#include "engine/ntfs/NtfsReader.h"

#include "engine/ntfs/NTFSSearchController.h"
#include "engine/ntfs/NTFSTreeBuilder.h"
#include "engine/ntfs/NtfsCompleteBuilder.h"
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

// From what the scan that found the candidate remembered; a candidate read back from a file
// without its scan has nothing to build from.
TreeOwner<CFileSystemNode> BuildCompleteTree(CSearchedPartitionInfo& candidate, IStorageDevice* device,
                                             int index, IDIRBuildCallback* callback) {
    const auto* ntfs = dynamic_cast<const CSearchedNTFSPartitionInfo*>(&candidate);
    if (!ntfs || !ntfs->scanRecords) return nullptr;
    return BuildCompleteNtfsTree(*ntfs, *ntfs->scanRecords, device, index, callback,
                                 GetScanSettings().language);
}

constexpr int kTypes[] = {kFsNtfs};

constexpr FileSystemReader kReader{
    .name = "NTFS",
    .types = kTypes,
    .identify = Identify,
    .buildQuickTree = BuildQuickTree,
    .noTreeText = "the NTFS volume yields no tree (damaged $MFT, or cancelled)",
    .makeScanAnalyser = MakeScanAnalyser,
    .buildCompleteTree = BuildCompleteTree,
};

}  // namespace

const FileSystemReader& NtfsReader() {
    return kReader;
}

}  // namespace keldrin::ntfs
