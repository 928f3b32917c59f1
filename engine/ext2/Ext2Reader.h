// The Ext2/3 reader's entry in the reader registry.
#pragma once

#include "engine/identify/FileSystemReader.h"

namespace keldrin::ext2 {

const FileSystemReader& Ext2Reader();

}  // namespace keldrin::ext2
