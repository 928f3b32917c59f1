// What the layers above the exFAT reader use: recognising an exFAT volume and building its tree.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/devices/StorageDevice.h"
#include "engine/devices/Volume.h"
#include "engine/model/FileSystemNode.h"
#include "engine/model/FileTree.h"
#include "engine/model/ProgressCallbacks.h"

namespace keldrin::exfat {

// Never null; kFsUnknown when the sectors at firstSector hold no exFAT boot region (nor its backup).
std::unique_ptr<IVolume> AnalyzeExFatVolume(IStorageDevice* device, int64_t firstSector);

// The tree of the volume at firstSector: every entry set the folders hold, live and deleted.
// Null when the volume gives no tree or the build was cancelled.
TreeOwner<CFileSystemNode> BuildExFatVolumeTree(IStorageDevice* device, int64_t firstSector,
                                                IDIRBuildCallback* callback);

}  // namespace keldrin::exfat
