#include "engine/devices/VhdDevice.h"

#include <libvhdi.h>

namespace keldrin {

CVhdDevice::CVhdDevice(const std::string& path) : path_(path) {
    OpenNow();
}

CVhdDevice::~CVhdDevice() {
    Close();
}

bool CVhdDevice::OpenHandle(int64_t& mediaBytes, std::string& why) {
    if (libvhdi_file_initialize(&file_, nullptr) != 1 ||
        libvhdi_file_open(file_, path_.c_str(), LIBVHDI_OPEN_READ, nullptr) != 1) {
        why = "VHD image cannot be opened: its header or block table is damaged or truncated";
        return false;
    }
    // A differencing disk holds only what changed: without its parent the rest would read as zeros.
    uint32_t type = 0;
    if (libvhdi_file_get_disk_type(file_, &type, nullptr) == 1 && type == LIBVHDI_DISK_TYPE_DIFFERENTIAL) {
        why = "VHD image is a differencing disk; open its parent image instead";
        return false;
    }
    size64_t size = 0;
    if (libvhdi_file_get_media_size(file_, &size, nullptr) != 1 || size > INT64_MAX) {
        why = "VHD image gives no media size";
        return false;
    }
    mediaBytes = static_cast<int64_t>(size);
    return true;
}

int64_t CVhdDevice::ReadHandle(void* buffer, size_t size, int64_t offset) {
    return libvhdi_file_read_buffer_at_offset(file_, buffer, size, offset, nullptr);
}

void CVhdDevice::CloseHandle() {
    if (file_ == nullptr) return;
    libvhdi_file_close(file_, nullptr);
    libvhdi_file_free(&file_, nullptr);
    file_ = nullptr;
}

}  // namespace keldrin
