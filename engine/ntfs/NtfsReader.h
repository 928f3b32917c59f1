// The NTFS reader's entry in the reader registry.
#pragma once

#include "engine/identify/FileSystemReader.h"

namespace keldrin::ntfs {

const FileSystemReader& NtfsReader();

}  // namespace keldrin::ntfs
