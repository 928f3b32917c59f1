#include "engine/devices/EwfDevice.h"

#include <libewf.h>

#include <vector>

namespace keldrin {

CEwfDevice::CEwfDevice(const std::string& firstSegment) : path_(firstSegment) {
    OpenNow();
}

CEwfDevice::~CEwfDevice() {
    Close();
}

bool CEwfDevice::OpenHandle(int64_t& mediaBytes, std::string& why) {
    // The set is globbed from the first segment's name; a name that does not follow the segment
    // naming (content told us what it is) is opened as a set of one.
    char** globbed = nullptr;
    int count = 0;
    std::vector<char*> names;
    if (libewf_glob(path_.c_str(), path_.size(), LIBEWF_FORMAT_UNKNOWN, &globbed, &count, nullptr) == 1 &&
        count > 0) {
        names.assign(globbed, globbed + count);
    } else {
        names.push_back(path_.data());
    }
    libewf_handle_t* handle = nullptr;
    bool opened = libewf_handle_initialize(&handle, nullptr) == 1 &&
                  libewf_handle_open(handle, names.data(), static_cast<int>(names.size()), LIBEWF_OPEN_READ,
                                     nullptr) == 1;
    if (globbed != nullptr) libewf_glob_free(globbed, count, nullptr);
    handle_ = handle;
    if (!opened) {
        why = "E01 image cannot be opened: a segment file is missing, truncated or damaged";
        return false;
    }
    // The library opens a set with a truncated or missing segment and reads the lost chunks as
    // zeros: refuse it whole rather than pass them off as the disk's.
    if (libewf_handle_segment_files_corrupted(handle, nullptr) != 0) {
        why = "E01 image is incomplete: a segment file is missing or truncated";
        return false;
    }
    size64_t size = 0;
    if (libewf_handle_get_media_size(handle, &size, nullptr) != 1 || size > INT64_MAX) {
        why = "E01 image gives no media size";
        return false;
    }
    checksumErrors_ = 0;
    libewf_handle_get_number_of_checksum_errors(handle, &checksumErrors_, nullptr);
    mediaBytes = static_cast<int64_t>(size);
    return true;
}

int64_t CEwfDevice::ReadHandle(void* buffer, size_t size, int64_t offset) {
    const ssize_t got = libewf_handle_read_random(handle_, buffer, size, offset, nullptr);
    // A chunk whose checksum fails is still handed out by the library; its bytes are not data.
    uint32_t errors = 0;
    if (libewf_handle_get_number_of_checksum_errors(handle_, &errors, nullptr) != 1 ||
        errors != checksumErrors_) {
        checksumErrors_ = errors;
        return -1;
    }
    return got;
}

void CEwfDevice::CloseHandle() {
    if (handle_ == nullptr) return;
    libewf_handle_close(handle_, nullptr);
    libewf_handle_free(&handle_, nullptr);
    handle_ = nullptr;
}

}  // namespace keldrin
