/*
 * Opens a command's source for reading. OpenSource stats the path and picks a device class. A
 * block device gets a volume device, and a ".kdi" file gets one only when InspectImage reports it
 * complete. Any other regular file is opened through its container when DetectContainerFormat
 * recognises the content, and otherwise as a plain image. The chosen device must then open and
 * report at least one sector. On any failure the device is null and error holds the path with the
 * reason.
 */
#include "cli/Source.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/devices/ContainerFormat.h"
#include "engine/devices/ImageCompanion.h"
#include "engine/devices/ImageFileDevice.h"
#include "engine/devices/ImageFileDeviceWithDecompress.h"
#include "engine/devices/VolumeDevice.h"

namespace keldrin::cli {
namespace {

bool IsKdiName(const std::string& path) {
    // A name shorter than four characters cannot end in ".kdi".
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".kdi";
}

}  // namespace

OpenedSource OpenSource(const std::string& path, std::string& error) {
    OpenedSource out;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return out;
    }
    if (S_ISBLK(st.st_mode)) {
        out.device = std::make_unique<CVolumeDevice>(path);
        out.kind = "block device";
    } else if (S_ISREG(st.st_mode) && IsKdiName(path)) {
        // A compressed image is read only when all of it is there: a missing slice would read as zeros.
        const ImageInspection inspection = InspectImage(path);
        if (inspection.check != ImageCheck::kComplete) {
            error = path + ": " + ImageCheckText(inspection.check) + " (see keldrin-cli image info)";
            return out;
        }
        out.device = std::make_unique<CImageFileDeviceWithDecompress>(path);
        out.kind = "disk image (.kdi)";
    } else if (const ContainerFormat format =
                   S_ISREG(st.st_mode) ? DetectContainerFormat(path) : ContainerFormat::kNone;
               format != ContainerFormat::kNone) {
        // Told by content: an E01 renamed ".dd" is still read through its container.
        std::string why;
        out.device = OpenContainerDevice(path, format, why);
        if (!out.device) {
            error = path + ": " + why;
            return out;
        }
        out.kind = ContainerKind(format);
    } else if (S_ISREG(st.st_mode)) {
        out.device = std::make_unique<CImageFileDevice>(path);
        out.kind = "image file";
    } else {
        error = path + ": not a disk image file or block device";
        return out;
    }
    if (!out.device->Open()) {
        error = path + ": cannot be opened for reading: " + std::strerror(errno);
        out.device.reset();
        return out;
    }
    // Reset so that the caller's null-device test covers this case too, with error already set.
    if (out.device->GetTotalSectors() <= 0) {
        error = path + ": holds no whole 512-byte sector";
        out.device.reset();
    }
    return out;
}

}  // namespace keldrin::cli
