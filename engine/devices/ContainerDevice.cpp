#include "engine/devices/ContainerDevice.h"

namespace keldrin {
namespace {

// The libraries read at most this much in one call without complaint on every version.
constexpr int64_t kMaxReadBytes = int64_t{16} << 20;

}  // namespace

void CContainerDevice::OpenNow() {
    std::lock_guard lock(mutex_);
    OpenLocked();
}

bool CContainerDevice::OpenLocked() {
    if (open_) return true;
    int64_t bytes = 0;
    std::string why;
    if (!OpenHandle(bytes, why)) {
        CloseHandle();
        error_ = why.empty() ? std::string("cannot be opened") : why;
        return false;
    }
    if (bytes < kSectorSize) {
        CloseHandle();
        error_ = "holds no whole 512-byte sector";
        return false;
    }
    error_.clear();
    mediaBytes_ = bytes;
    open_ = true;
    return true;
}

bool CContainerDevice::Open() {
    std::lock_guard lock(mutex_);
    return OpenLocked();
}

bool CContainerDevice::Close() {
    std::lock_guard lock(mutex_);
    if (open_) CloseHandle();
    open_ = false;
    mediaBytes_ = 0;
    return true;
}

bool CContainerDevice::IsOpen() {
    std::lock_guard lock(mutex_);
    return open_;
}

int64_t CContainerDevice::GetTotalSectors() {
    std::lock_guard lock(mutex_);
    return open_ ? mediaBytes_ / kSectorSize : 0;
}

bool CContainerDevice::ReadSectors(void* buffer, int64_t firstSector, int64_t sectorCount) {
    std::lock_guard lock(mutex_);
    if (!open_ || buffer == nullptr || firstSector < 0 || sectorCount < 0) return false;
    const int64_t total = mediaBytes_ / kSectorSize;
    if (firstSector > total || sectorCount > total - firstSector) return false;
    auto* out = static_cast<unsigned char*>(buffer);
    int64_t offset = firstSector * kSectorSize;
    int64_t left = sectorCount * kSectorSize;
    while (left > 0) {
        const int64_t step = left < kMaxReadBytes ? left : kMaxReadBytes;
        if (ReadHandle(out, static_cast<size_t>(step), offset) != step) return false;
        out += step;
        offset += step;
        left -= step;
    }
    return true;
}

}  // namespace keldrin
