// A tree with every properties kind, for the state tests: NTFS, FAT, Ext2/3 and RAW volumes under
// one top root, with deleted and lost files, streams, links, and some files checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/FileTree.h"

namespace keldrin::testing {

// About files files, spread over the four volumes.
TreeOwner<CFileSystemNode> MakeStateTestTree(int files);

// One line per node in tree order: node kind, volume fields of file-system nodes, and every field
// of the properties, stored extents included; then the statistics of each file-system node.
std::vector<std::string> DescribeTree(const CFileSystemNode* root);

}  // namespace keldrin::testing
