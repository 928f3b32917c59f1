#include "cli/VolumeTree.h"

#include "engine/devices/Volume.h"
#include "engine/identify/IdentifyVolume.h"
#include "engine/identify/ReaderRegistry.h"

namespace keldrin::cli {

VolumeTree BuildVolumeTree(IStorageDevice& device, int64_t firstSector, bool allEntries,
                           IDIRBuildCallback& callback) {
    VolumeTree result;
    std::unique_ptr<IVolume> volume = IdentifyVolume(&device, firstSector);
    result.fileSystemType = volume->GetFileSystemType();
    char label[100] = {};
    volume->GetVolumeLabel(label, sizeof label);
    result.label = label;
    if (const FileSystemReader* reader = FindReader(result.fileSystemType)) {
        result.root = reader->buildQuickTree(&device, firstSector, allEntries, &callback);
        if (!result.root) result.error = reader->noTreeText;
    } else if (result.fileSystemType == kFsUnknown) {
        result.error = "no file system recognised at sector " + std::to_string(firstSector);
    } else {
        result.error =
            std::string("the ") + FileSystemTypeText(result.fileSystemType) + " reader is not available yet";
    }
    return result;
}

}  // namespace keldrin::cli
