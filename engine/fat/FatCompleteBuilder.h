// The complete build of a FAT volume the sector scan found: besides the folders reached from the
// root, every folder whose first sector the scan saw, hung under its ".." parent (or under "Lost
// Folders" when the parent is gone), the loose pieces of folders, and the RAW files of clusters
// no listed file uses. After a quick format the old folders still lie in the data area: this is
// how they come back under their names.
#pragma once

#include "engine/devices/StorageDevice.h"
#include "engine/fat/FATSearchedPartitionInfo.h"
#include "engine/fat/FatScanRecords.h"
#include "engine/model/FileSystemNode.h"
#include "engine/model/FileTree.h"
#include "engine/model/ProgressCallbacks.h"

namespace keldrin::fat {

inline constexpr const char* kLostFoldersName = "Lost Folders";

// The tree of candidate read from device (the scanned device), numbered by index in the root's
// name. Runs on a worker while the calling thread pumps messages. Null when the worker cannot
// start or the callback cancelled; a null callback never cancels. language: 0 English, 1 German.
TreeOwner<CFileSystemNode> BuildCompleteFatTree(const CFATSearchedPartitionInfo& candidate,
                                                const FatScanRecords& records, IStorageDevice* device,
                                                int index, IDIRBuildCallback* callback, int language);

// The same on the calling thread.
TreeOwner<CFileSystemNode> BuildCompleteFatTreeHere(const CFATSearchedPartitionInfo& candidate,
                                                    const FatScanRecords& records, IStorageDevice* device,
                                                    int index, IDIRBuildCallback* callback, int language);

}  // namespace keldrin::fat
