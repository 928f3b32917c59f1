// Opens the SOURCE argument of a command: a disk image file (raw, a compressed ".kdi" image whose
// slices are all present, or a container told by its content: E01, VHD, VHDX, VMDK, QCOW) or a
// block device, always read-only.
#pragma once

#include <memory>
#include <string>

#include "engine/devices/StorageDevice.h"

namespace keldrin::cli {

struct OpenedSource {
    // What the device reads from and must outlive it (the disks of a disk set); declared first, so
    // that it goes last.
    std::shared_ptr<void> keepAlive;
    std::unique_ptr<IStorageDevice> device;
    // "image file", "disk image (.kdi)", "E01 image" (and the other containers), "block device" or
    // "dynamic volume (...)"
    std::string kind;
};

// Null device and a one-line reason in error when the source cannot be read.
OpenedSource OpenSource(const std::string& path, std::string& error);

}  // namespace keldrin::cli
