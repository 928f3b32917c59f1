// The complete build of an Ext2/3 volume the sector scan found: the quick build over the
// superblock copy and descriptor table the scan took (which may come from a backup group, so a
// volume whose primary superblock is gone is still read), and the RAW files of the blocks no
// file uses.
#pragma once

#include "engine/devices/StorageDevice.h"
#include "engine/ext2/Ext2SearchedPartitionInfo.h"
#include "engine/model/FileSystemNode.h"
#include "engine/model/FileTree.h"
#include "engine/model/ProgressCallbacks.h"

namespace keldrin {
class CRawFileStore;
}

namespace keldrin::ext2 {

// Reads a candidate's superblock copy (at its data area start) and table (at its table sector)
// again, as a candidate read back from a scan-state file lacks them; false when either cannot be
// read or fails its test. The candidate is left unchanged then.
bool RereadExt2Candidate(CExt2SearchedPartitionInfo& candidate, IStorageDevice* device);

// The tree of candidate read from device, its root named "index + 1" and the volume's name, with
// a "Raw Files" branch of store's files that lie in blocks no file uses (store may be null). Runs
// on a worker while the calling thread pumps messages. Null when the candidate cannot be read,
// the worker cannot start or the callback cancelled. language: 0 English, 1 German.
TreeOwner<CFileSystemNode> BuildCompleteExt2Tree(CExt2SearchedPartitionInfo& candidate, CRawFileStore* store,
                                                 IStorageDevice* device, int index,
                                                 IDIRBuildCallback* callback, int language);

}  // namespace keldrin::ext2
