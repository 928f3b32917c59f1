#include "engine/devices/VmdkDevice.h"

#include <libvmdk.h>

#include <filesystem>

namespace keldrin {
namespace {

// A descriptor says "no parent" with all bits set.
constexpr uint32_t kNoParent = 0xffffffffU;

}  // namespace

CVmdkDevice::CVmdkDevice(const std::string& path) : path_(path) {
    OpenNow();
}

CVmdkDevice::~CVmdkDevice() {
    Close();
}

bool CVmdkDevice::OpenHandle(int64_t& mediaBytes, std::string& why) {
    if (libvmdk_handle_initialize(&handle_, nullptr) != 1 ||
        libvmdk_handle_open(handle_, path_.c_str(), LIBVMDK_OPEN_READ, nullptr) != 1) {
        why = "VMDK image cannot be opened: its descriptor or sparse header is damaged";
        return false;
    }
    std::string folder = std::filesystem::path(path_).parent_path().string();
    if (folder.empty()) folder = ".";
    if (libvmdk_handle_set_extent_data_files_path(handle_, folder.c_str(), folder.size(), nullptr) != 1 ||
        libvmdk_handle_open_extent_data_files(handle_, nullptr) != 1) {
        why = "VMDK image cannot be opened: an extent file it names is missing or damaged";
        return false;
    }
    // A child disk holds only what changed: without its parent the rest would read as zeros.
    uint32_t parent = kNoParent;
    if (libvmdk_handle_get_parent_content_identifier(handle_, &parent, nullptr) == 1 && parent != kNoParent) {
        why = "VMDK image is a snapshot of a parent disk; open the parent image instead";
        return false;
    }
    size64_t size = 0;
    if (libvmdk_handle_get_media_size(handle_, &size, nullptr) != 1 || size > INT64_MAX) {
        why = "VMDK image gives no media size";
        return false;
    }
    mediaBytes = static_cast<int64_t>(size);
    return true;
}

int64_t CVmdkDevice::ReadHandle(void* buffer, size_t size, int64_t offset) {
    return libvmdk_handle_read_buffer_at_offset(handle_, buffer, size, offset, nullptr);
}

void CVmdkDevice::CloseHandle() {
    if (handle_ == nullptr) return;
    libvmdk_handle_close(handle_, nullptr);
    libvmdk_handle_free(&handle_, nullptr);
    handle_ = nullptr;
}

}  // namespace keldrin
