// A found file or folder named by its path in a listing ("Documents/Letters", as ls prints it).
#pragma once

#include <string_view>

#include "engine/model/FileNode.h"

namespace keldrin::cli {

// The node at path below root; null when there is none. Empty parts ("a//b", a leading "/") are
// skipped.
CFileNode* FindPath(CFileNode* root, std::string_view path);

}  // namespace keldrin::cli
