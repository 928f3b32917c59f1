#include "engine/devices/QcowDevice.h"

#include <libqcow.h>

namespace keldrin {

CQcowDevice::CQcowDevice(const std::string& path) : path_(path) {
    OpenNow();
}

CQcowDevice::~CQcowDevice() {
    Close();
}

bool CQcowDevice::OpenHandle(int64_t& mediaBytes, std::string& why) {
    if (libqcow_file_initialize(&file_, nullptr) != 1 ||
        libqcow_file_open(file_, path_.c_str(), LIBQCOW_OPEN_READ, nullptr) != 1) {
        why = "QCOW image cannot be opened: its header or cluster tables are damaged or truncated";
        return false;
    }
    uint32_t method = LIBQCOW_ENCRYPTION_METHOD_NONE;
    if (libqcow_file_get_encryption_method(file_, &method, nullptr) == 1 &&
        method != LIBQCOW_ENCRYPTION_METHOD_NONE) {
        why = "QCOW image is encrypted";
        return false;
    }
    // An overlay holds only what changed: without its backing file the rest would read as zeros.
    size_t backingSize = 0;
    if (libqcow_file_get_utf8_backing_filename_size(file_, &backingSize, nullptr) == 1 && backingSize > 1) {
        why = "QCOW image is an overlay of a backing file; open the backing image instead";
        return false;
    }
    size64_t size = 0;
    if (libqcow_file_get_media_size(file_, &size, nullptr) != 1 || size > INT64_MAX) {
        why = "QCOW image gives no media size";
        return false;
    }
    mediaBytes = static_cast<int64_t>(size);
    return true;
}

int64_t CQcowDevice::ReadHandle(void* buffer, size_t size, int64_t offset) {
    return libqcow_file_read_buffer_at_offset(file_, buffer, size, offset, nullptr);
}

void CQcowDevice::CloseHandle() {
    if (file_ == nullptr) return;
    libqcow_file_close(file_, nullptr);
    libqcow_file_free(&file_, nullptr);
    file_ = nullptr;
}

}  // namespace keldrin
