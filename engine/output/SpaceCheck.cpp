#include "engine/output/SpaceCheck.h"

#include <cerrno>

#include "engine/model/TreeWalk.h"

namespace keldrin::output {

std::vector<FileFailure> UncheckFilesLargerThan(CFileSystemNode* root, uint64_t freeBytes) {
    std::vector<FileFailure> skipped;
    if (!root) return skipped;
    std::vector<CFileNode*> tooLarge;
    ForEachNode(root, [&](CFileNode* node) {
        const IFileProperties* p = node->GetProperties();
        if (node != root && p && !IsFolder(p) && p->GetCheckState() == kChecked &&
            p->GetFileSize() > freeBytes)
            tooLarge.push_back(node);
    });
    // Unchecked after the walk: a toggle changes the states the walk reads.
    for (CFileNode* node : tooLarge) {
        root->ToggleCheck(node, false);
        skipped.push_back({node, {}, FailureReason::kNoSpace, ENOSPC});
    }
    return skipped;
}

}  // namespace keldrin::output
