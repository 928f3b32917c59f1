// Which container a disk image file is, told by its content (never by its name), and the device
// that reads the disk inside it. Raw images and ".kdi" images are not containers here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/devices/StorageDevice.h"

namespace keldrin {

enum class ContainerFormat {
    kNone,        // not a container: read the file as a raw image
    kEwf,         // Expert Witness, first segment (E01; EWF2 "Ex01" too)
    kEwfLogical,  // logical evidence (L01): files, not a disk
    kVhd,         // VHD, fixed or dynamic
    kVhdx,
    kVmdk,  // sparse extent or text descriptor
    kQcow,
};

// Bytes of the file's start and end that detection looks at.
inline constexpr size_t kContainerProbeBytes = 512;

// From the first head bytes and the last tail bytes of a file (either may be short or empty).
ContainerFormat DetectContainerFormat(const uint8_t* head, size_t headSize, const uint8_t* tail,
                                      size_t tailSize);
// Reads the start and end of the file at path; kNone when it is no container or cannot be read.
ContainerFormat DetectContainerFormat(const std::string& path);

// "E01 image", "VHD image", ...; what the source is called when it is listed.
const char* ContainerKind(ContainerFormat format);

// The read-only device of the disk inside the container, open; null with a one-line reason in
// error ("E01 image cannot be opened: a segment file is missing, truncated or damaged").
std::unique_ptr<IStorageDevice> OpenContainerDevice(const std::string& path, ContainerFormat format,
                                                    std::string& error);

}  // namespace keldrin
