// The quick tree build of one listed volume with the reader of its file system.
#pragma once

#include "engine/devices/VolumeEntry.h"
#include "engine/model/FileSystemNode.h"
#include "engine/model/FileTree.h"
#include "engine/model/ProgressCallbacks.h"

namespace keldrin::ui {

// Runs on the worker thread. Null when the volume yields no tree, the build was cancelled, or no
// reader exists for its type.
TreeOwner<CFileSystemNode> BuildEntryTree(VolumeEntry& entry, IDIRBuildCallback& callback);

}  // namespace keldrin::ui
