#include "engine/raw/RawByteReader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace keldrin {
namespace {

constexpr int64_t kFirstPartSectors = 64;

// One window per thread, shared by the readers of that thread: only one is in use at a time, and
// a reader that finds another one's bytes there reads its window again.
struct SharedWindow {
    std::vector<uint8_t> bytes;
    const CRawByteReader* owner = nullptr;
    size_t valid = 0;  // bytes read into the buffer
};

SharedWindow& Window() {
    thread_local SharedWindow window;
    return window;
}

}  // namespace

CRawByteReader::~CRawByteReader() {
    SharedWindow& w = Window();
    if (w.owner == this) w.owner = nullptr;
}

bool CRawByteReader::Load(int64_t window, size_t inside) {
    SharedWindow& w = Window();
    if (w.owner == this && window_ == window) {
        if (inside < w.valid) return true;
        if (loaded_ > kRawWindowSectors || w.valid < static_cast<size_t>(loaded_ * kSectorSize)) return false;
        // Further into a window read only in part: its next sectors after those read.
        const int64_t sector = start_ + window * kRawWindowSectors + loaded_;
        const int64_t more = std::max(std::min(loaded_, kRawWindowSectors + 1 - loaded_),
                                      static_cast<int64_t>(inside / kSectorSize) + 1 - loaded_);
        uint8_t* to = w.bytes.data() + w.valid;
        int64_t count = std::min(more, kRawWindowSectors + 1 - loaded_);
        if (!device_->ReadSectors(to, sector, count)) {
            count = std::min(device_->GetTotalSectors() - sector, kRawWindowSectors - loaded_);
            if (count <= 0 || !device_->ReadSectors(to, sector, count)) {
                loaded_ = kRawWindowSectors + 1;  // the device ends here: no use asking again
                return false;
            }
        }
        loaded_ += count;
        w.valid += static_cast<size_t>(count * kSectorSize);
        if (count < more) loaded_ = kRawWindowSectors + 1;
        return inside < w.valid;
    }
    w.owner = nullptr;
    window_ = -1;
    if (!device_ || start_ < 0 ||
        window > (std::numeric_limits<int64_t>::max() - start_) / kRawWindowSectors - 1)
        return false;
    if (w.bytes.empty()) {
        try {
            w.bytes.assign(static_cast<size_t>((kRawWindowSectors + 1) * kSectorSize), 0);
        } catch (const std::exception&) {
            return false;
        }
    }
    // Most walks stop within a few sectors of where they begin: a window is read a part at a time,
    // each part as large as what was read before it.
    const int64_t sector = start_ + window * kRawWindowSectors;
    int64_t count = std::max(kFirstPartSectors, static_cast<int64_t>(inside / kSectorSize) + 1);
    count = std::min(count, kRawWindowSectors + 1);
    const int64_t asked = count;
    if (!device_->ReadSectors(w.bytes.data(), sector, count)) {
        // Near the end of the device: what is left of it, at most one window.
        count = std::min(device_->GetTotalSectors() - sector, std::min(count, kRawWindowSectors));
        if (count <= 0 || !device_->ReadSectors(w.bytes.data(), sector, count)) return false;
    }
    w.owner = this;
    w.valid = static_cast<size_t>(count * kSectorSize);
    window_ = window;
    loaded_ = count < asked ? kRawWindowSectors + 1 : count;
    return inside < w.valid;
}

const uint8_t* CRawByteReader::GetByte(int64_t offset) {
    if (offset < 0) return nullptr;
    const size_t inside = static_cast<size_t>(offset % kRawWindowBytes);
    if (!Load(offset / kRawWindowBytes, inside)) return nullptr;
    SharedWindow& w = Window();
    return inside < w.valid ? w.bytes.data() + inside : nullptr;
}

size_t CRawByteReader::GetAvailable(int64_t offset) {
    if (!GetByte(offset)) return 0;
    return Window().valid - static_cast<size_t>(offset % kRawWindowBytes);
}

bool CRawByteReader::ReadBytes(int64_t offset, void* out, size_t count) {
    auto* to = static_cast<uint8_t*>(out);
    while (count > 0) {
        const uint8_t* from = GetByte(offset);
        if (!from) return false;
        const size_t inWindow = static_cast<size_t>(kRawWindowBytes - offset % kRawWindowBytes);
        const size_t n = std::min({count, inWindow, GetAvailable(offset)});
        std::memcpy(to, from, n);
        to += n;
        count -= n;
        offset += static_cast<int64_t>(n);
    }
    return true;
}

int64_t CRawByteReader::BytesToSourceEnd() const {
    if (!device_ || dynamic_cast<IRawPartialView*>(device_)) return -1;
    const int64_t sectors = device_->GetTotalSectors() - start_;
    return sectors > 0 ? sectors * kSectorSize : 0;
}

}  // namespace keldrin
