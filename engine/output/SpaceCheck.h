// The free-space check before a recovery: one file larger than the whole free space cannot be
// written whatever else is, and must not stop the others.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/model/FileSystemNode.h"
#include "engine/output/RecoverFailure.h"

namespace keldrin::output {

// Unchecks every checked file below root larger than freeBytes, the folders' states and the
// statistics following, and answers them as kNoSpace failures (target left empty) for the caller
// to name beside the files the recovery does not write.
std::vector<FileFailure> UncheckFilesLargerThan(CFileSystemNode* root, uint64_t freeBytes);

}  // namespace keldrin::output
