// Helpers of the tree tests: finding nodes by path and copying a file out through its extents.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/ext2/Ext2FileProperties.h"
#include "engine/model/FileNode.h"
#include "engine/model/FileSystemNode.h"
#include "tests/ext2/Ext2TestSupport.h"

namespace keldrin::ext2::test {

// The node at a '/'-separated path below root; null when there is none.
inline CFileNode* FindPath(CFileNode* root, const std::string& path) {
    CFileNode* node = root;
    size_t start = 0;
    while (node && start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        CFileNode* child = node->GetFirstChild();
        while (child && part != child->GetProperties()->GetName()) child = child->GetNextSibling();
        node = child;
        start = end + 1;
    }
    return node;
}

inline CExt2FileProperties* Props(CFileNode* node) {
    return node ? static_cast<CExt2FileProperties*>(node->GetProperties()) : nullptr;
}

// What the recovery writer produces: per extent min(extent bytes, remaining) bytes, zeros for a
// hole (start 0).
inline Bytes CopyOut(const Bytes& image, CFileNode* node) {
    Bytes out;
    // An ext4 file kept in its inode: the reader holds its bytes.
    if (const auto* ext2 = dynamic_cast<const CExt2FileProperties*>(node->GetProperties());
        ext2 && ext2->HasInlineData())
        return Bytes(ext2->InlineData().begin(), ext2->InlineData().end());
    const VolumeLocation where = node->GetVolumeLocation();
    auto runs = node->GetProperties()->GetDataRunList();
    uint64_t remaining = node->GetProperties()->GetFileSize();
    if (!runs) return out;
    for (const Extent* e = runs->First(); e && remaining; e = runs->Next()) {
        const uint64_t bytes = std::min<uint64_t>(e->length * where.sectorsPerCluster * 512, remaining);
        if (e->start == 0) {
            out.insert(out.end(), bytes, 0);
        } else {
            const uint64_t at = (where.firstSector + e->start * where.sectorsPerCluster) * 512;
            out.insert(out.end(), image.begin() + static_cast<ptrdiff_t>(at),
                       image.begin() + static_cast<ptrdiff_t>(at + bytes));
        }
        remaining -= bytes;
    }
    return out;
}

// Every node below root by its path ("/" after a folder's): a file's bytes as CopyOut gives them,
// nothing for a folder. Branches named skip are left out.
inline std::map<std::string, Bytes> TreeContents(const Bytes& image, CFileNode* root,
                                                 const std::string& skip = "") {
    std::map<std::string, Bytes> out;
    std::vector<std::pair<CFileNode*, std::string>> pending{{root, ""}};
    while (!pending.empty()) {
        auto [folder, prefix] = pending.back();
        pending.pop_back();
        for (CFileNode* child = folder->GetFirstChild(); child; child = child->GetNextSibling()) {
            const std::string name = child->GetProperties()->GetName();
            if (folder == root && name == skip) continue;
            if (IsFolder(child->GetProperties())) {
                out[prefix + name + "/"];
                pending.emplace_back(child, prefix + name + "/");
            } else {
                out[prefix + name] = CopyOut(image, child);
            }
        }
    }
    return out;
}

}  // namespace keldrin::ext2::test
