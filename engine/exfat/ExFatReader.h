// The exFAT reader's entry in the reader registry.
#pragma once

#include "engine/identify/FileSystemReader.h"

namespace keldrin::exfat {

const FileSystemReader& ExFatReader();

}  // namespace keldrin::exfat
