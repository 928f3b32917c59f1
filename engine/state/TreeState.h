// The file-tree section of a scan-state file: the tree written breadth-first with a queue of
// folders, never by recursion, so that trees of millions of files and any depth go through.
#pragma once

#include "engine/model/FileTree.h"
#include "engine/model/ProgressCallbacks.h"
#include "engine/state/RSData.h"

namespace keldrin {

// Marker 1 and the root's node and properties; then per folder taken from the queue its children,
// last sibling first (so that AddChild, which puts each new child first, gives the order back),
// each as a marker (1 file-system node, 0 plain node), its node bytes and its properties kind and
// bytes, the group ended by 0xFFFFFFFF. callback (may be null) sees positions 40 to 90.
bool WriteTreeSection(IRSData& out, const CFileSystemNode* root, IDIRBuildCallback* callback);

// The tree back, its root given fresh "Root" properties; null (nothing left allocated) when the
// section is missing or damaged: an unknown marker or properties kind, a root that is not a
// file-system node, bytes that end early.
TreeOwner<CFileSystemNode> ReadTreeSection(IRSData& in, IDIRBuildCallback* callback);

// The properties of a kind read back; null for an unknown kind or damaged bytes.
std::unique_ptr<IFileProperties> LoadProperties(int kind, StateSource& in);

}  // namespace keldrin
