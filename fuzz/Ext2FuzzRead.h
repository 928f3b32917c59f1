// What the Ext2/3/4 targets do with a changed volume: identify it, open it, build its tree and
// expand every file's extents, as a copy would. Refused volumes are the expected answer to most
// inputs; nothing may throw, as an exception that leaves the reader is a fault these targets are after.
#pragma once

#include <optional>
#include <vector>

#include "engine/ext2/Ext2FileSystem.h"
#include "engine/ext2/Ext2Layout.h"
#include "engine/ext2/Ext2TreeBuilder.h"
#include "engine/ext2/Ext2VolumeEntry.h"
#include "engine/model/FileTree.h"

inline void ReadExt2Volume(keldrin::IStorageDevice* device) {
    using namespace keldrin::ext2;
    (void)AnalyzeExt2Volume(device, 0)->GetFileSystemType();
    const std::optional<CExt2FileSystem> fs = CExt2FileSystem::Open(device, kSuperBlockSector);
    if (!fs) return;
    keldrin::TreeOwner<keldrin::CFileSystemNode> root(BuildExt2Tree(*fs, nullptr, 0));
    std::vector<keldrin::CFileNode*> pending{root.get()};
    while (!pending.empty() && pending.back()) {
        keldrin::CFileNode* node = pending.back();
        pending.pop_back();
        if (auto runs = node->GetProperties()->GetDataRunList()) (void)runs->GetRunCount();
        for (keldrin::CFileNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) pending.push_back(c);
    }
}
