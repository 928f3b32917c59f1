// The device behind an image file chosen on a device page: a compressed, sliced image (".kdi")
// through its decompressing device, a container told by its content (E01, VHD, VHDX, VMDK, QCOW)
// through its library, anything else as a raw image.
#pragma once

#include <memory>
#include <string>

#include "engine/devices/StorageDevice.h"

namespace keldrin::ui {

struct OpenedImage {
    std::unique_ptr<IStorageDevice> device;
    // Why there is none: a text marked for translation.
    const char* refusal = nullptr;
};

// Whether path names a compressed image (ends in ".kdi", any case).
bool IsKdiPath(const std::string& path);

// Whether the file at path is something other than a disk image: empty, or a document, picture,
// recording, archive or program by its content. A file of a whole number of sectors is taken for
// a disk's copy whatever its content.
bool HoldsAnotherKindOfFile(const std::string& path);

// A ".kdi" image is listed only when every slice is where its companion says and it holds
// sectors; the open wizard is where a moved slice is found again.
OpenedImage OpenImageDevice(const std::string& path);

}  // namespace keldrin::ui
