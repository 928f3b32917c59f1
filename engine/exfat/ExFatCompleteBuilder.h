// The complete build of an exFAT volume the sector scan found: the tree from its boot region (or
// the backup), and under a "Lost Files" folder the entry sets the scan found in clusters no
// folder of the tree reaches.
#pragma once

#include "engine/devices/StorageDevice.h"
#include "engine/model/FileSystemNode.h"
#include "engine/model/FileTree.h"
#include "engine/model/ProgressCallbacks.h"
#include "engine/search/SearchedPartitionInfo.h"

namespace keldrin::exfat {

// index numbers the volume in the tree's name. Null when the boot region does not hold any more,
// or on a cancel; a candidate without the scan's entry-set sectors (read back from a file) gives
// the tree alone.
TreeOwner<CFileSystemNode> BuildCompleteExFatTree(const CSearchedPartitionInfo& candidate,
                                                  IStorageDevice* device, int index,
                                                  IDIRBuildCallback* callback);

}  // namespace keldrin::exfat
