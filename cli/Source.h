// Opens the SOURCE argument of a command: a disk image file (raw, or a compressed ".kdi" image whose
// slices are all present) or a block device, always read-only.
#pragma once

#include <memory>
#include <string>

#include "engine/devices/StorageDevice.h"

namespace keldrin::cli {

struct OpenedSource {
    std::unique_ptr<IStorageDevice> device;
    std::string kind;  // "image file", "disk image (.kdi)" or "block device"
};

// Null device and a one-line reason in error when the source cannot be read.
OpenedSource OpenSource(const std::string& path, std::string& error);

}  // namespace keldrin::cli
