// One file system's entry in the reader registry: how a volume of it is recognised and how its
// trees are built. Each reader folder fills its own entry (engine/ntfs/NtfsReader.cpp and its
// peers) and engine/identify/ReaderRegistry.cpp lists them. Header only, so that the readers fill
// an entry without linking the registry above them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/devices/StorageDevice.h"
#include "engine/devices/Volume.h"
#include "engine/model/FileSystemNode.h"
#include "engine/model/FileTree.h"
#include "engine/model/ProgressCallbacks.h"

namespace keldrin {

class CSearchedPartitionInfo;
class IFileSystemSearchController;

struct FileSystemReader {
    // "NTFS", "FAT", "Ext2/3".
    const char* name = "";
    // The type codes (engine/devices/Volume.h) its volumes answer with.
    std::span<const int> types;

    // Never null; kFsUnknown when the sectors at firstSector hold no volume of this file system.
    std::unique_ptr<IVolume> (*identify)(IStorageDevice* device, int64_t firstSector) = nullptr;

    // The quick tree of the volume at firstSector. includeLive off lets a reader leave out the live
    // entries where reading them costs the most (FAT); the others list every entry and the caller
    // filters. Null when the volume yields no tree or the callback cancelled; a null callback never
    // cancels.
    TreeOwner<CFileSystemNode> (*buildQuickTree)(IStorageDevice* device, int64_t firstSector,
                                                 bool includeLive, IDIRBuildCallback* callback) = nullptr;
    // What the front ends say when buildQuickTree gives no tree.
    const char* noTreeText = "";

    // Filled as the sector scan and the complete recovery come to the registry; null until then.
    // A new analyser of the sector scan for this file system.
    std::unique_ptr<IFileSystemSearchController> (*makeScanAnalyser)() = nullptr;
    // The tree of one candidate the scan found; index numbers the volume in the tree's names.
    TreeOwner<CFileSystemNode> (*buildCompleteTree)(CSearchedPartitionInfo& candidate, IStorageDevice* device,
                                                    int index, IDIRBuildCallback* callback) = nullptr;

    constexpr bool Reads(int fileSystemType) const {
        return std::find(types.begin(), types.end(), fileSystemType) != types.end();
    }
};

}  // namespace keldrin
