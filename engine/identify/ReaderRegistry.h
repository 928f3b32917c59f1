// The file systems Keldrin reads, listed in one place: volume identification, the command line and
// the wizard ask here instead of naming the readers.
#pragma once

#include <span>

#include "engine/identify/FileSystemReader.h"

namespace keldrin {

// In the order a volume is tried against them; the first that recognises it answers.
std::span<const FileSystemReader* const> RegisteredReaders();

// The reader whose volumes answer with fileSystemType; null for kFsRaw (the branch of the sector
// scan's signature finds, not a volume), kFsUnknown and any other code.
const FileSystemReader* FindReader(int fileSystemType);

}  // namespace keldrin
