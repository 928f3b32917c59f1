#include "ui/controller/EntryTreeBuilder.h"

#include "engine/identify/ReaderRegistry.h"

namespace keldrin::ui {

TreeOwner<CFileSystemNode> BuildEntryTree(VolumeEntry& entry, IDIRBuildCallback& callback) {
    IStorageDevice* device = entry.device.get();
    const FileSystemReader* reader = FindReader(entry.fileSystemType);
    if (!device || !reader) return nullptr;
    // Every entry's device is a window that starts at the volume's first sector. Only the deleted
    // entries are wanted here, and a reader that can skip the live ones saves reading them.
    return reader->buildQuickTree(device, 0, false, &callback);
}

}  // namespace keldrin::ui
