// The FAT reader's entry in the reader registry.
#pragma once

#include "engine/identify/FileSystemReader.h"

namespace keldrin::fat {

const FileSystemReader& FatReader();

}  // namespace keldrin::fat
