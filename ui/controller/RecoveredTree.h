// What a build hands to the file-selection page under its "Root". From the Deleted File Recovery
// build: the built tree and its filtered copy of the deleted and lost files, the copy under the
// root; from a scan: the trees of the chosen candidates, or the RAW files, under the root. The copy shares
// the properties of the built tree, so they are freed together and in this order: the root's own node, the
// copy, then the built tree.
#pragma once

#include "engine/filters/FilteredTreeBuilder.h"
#include "engine/model/FileTree.h"

namespace keldrin::ui {

class RecoveredTree {
  public:
    // Takes both trees; copy may be null. Null when there is nothing to show (no copy, or a copy
    // without a single file) or memory runs out; the trees are freed then.
    static std::unique_ptr<RecoveredTree> Make(TreeOwner<CFileSystemNode> built, FilteredCopyOwner copy);

    // A tree a scan built: root holds the trees of the chosen candidates (or the RAW files) and
    // their properties. Null when root has no child.
    static std::unique_ptr<RecoveredTree> MakeScanned(TreeOwner<CFileSystemNode> root);

    ~RecoveredTree();
    RecoveredTree(const RecoveredTree&) = delete;
    RecoveredTree& operator=(const RecoveredTree&) = delete;

    CFileSystemNode* Root() const { return root_.get(); }
    // The filtered copy of the quick build; null for a scanned tree.
    CFileSystemNode* Copy() const { return copy_.get(); }

  private:
    RecoveredTree() = default;

    TreeOwner<CFileSystemNode> built_;
    FilteredCopyOwner copy_;
    TreeOwner<CFileSystemNode> root_;
};

}  // namespace keldrin::ui
