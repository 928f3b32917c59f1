// Sectors held in memory, for the tests and the fuzz targets. Header only: the fuzz targets build
// without the test libraries. In keldrin::test rather than keldrin::testing, which would hide
// GoogleTest's testing:: from the tests written inside namespace keldrin.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/devices/StorageDevice.h"

namespace keldrin::test {

// One ReadSectors request as it was asked.
struct SectorRead {
    int64_t first;
    int64_t count;
    bool operator==(const SectorRead&) const = default;
};

// A read fails when it runs outside the device or touches failFrom or a later sector. Every request
// is logged in reads, the failed ones too.
class MemoryDevice : public IStorageDevice {
  public:
    // That many sectors of zeros.
    explicit MemoryDevice(int64_t sectors) : bytes(static_cast<size_t>(sectors) * kSectorSize) {}
    // The whole sectors of content; a shorter tail is not readable.
    explicit MemoryDevice(std::vector<uint8_t> content) : bytes(std::move(content)) {}
    // The caller's bytes where they lie, so a test can change them between reads.
    explicit MemoryDevice(std::vector<uint8_t>* view) : view_(view) {}
    // A fuzz input, padded with zeros to whole sectors and to at least minSectors.
    static MemoryDevice Padded(std::span<const uint8_t> data, int64_t minSectors = 0) {
        const size_t sectors = std::max((data.size() + kSectorSize - 1) / kSectorSize,
                                        static_cast<size_t>(std::max<int64_t>(minSectors, 0)));
        MemoryDevice device(static_cast<int64_t>(sectors));
        if (!data.empty()) std::memcpy(device.bytes.data(), data.data(), data.size());
        return device;
    }

    MemoryDevice(MemoryDevice&& other) noexcept
        : bytes(std::move(other.bytes)),
          failFrom(other.failFrom),
          reads(std::move(other.reads)),
          view_(other.view_) {}
    MemoryDevice& operator=(MemoryDevice&&) = delete;

    bool ReadSectors(void* buffer, int64_t firstSector, int64_t sectorCount) override {
        {
            const std::lock_guard<std::mutex> lock(readsLock_);
            reads.push_back({firstSector, sectorCount});
        }
        const int64_t total = GetTotalSectors();
        if (firstSector < 0 || sectorCount < 0 || firstSector > total || sectorCount > total - firstSector)
            return false;
        if (failFrom >= 0 && firstSector + sectorCount > failFrom) return false;
        std::memcpy(buffer, Data().data() + firstSector * kSectorSize,
                    static_cast<size_t>(sectorCount) * kSectorSize);
        return true;
    }
    int64_t GetTotalSectors() override { return static_cast<int64_t>(Data().size() / kSectorSize); }
    bool Open() override { return true; }
    bool Close() override { return true; }

    // Writes into the device's bytes.
    void Put(int64_t byteOffset, const void* data, size_t size) {
        std::memcpy(Data().data() + byteOffset, data, size);
    }
    void Put(int64_t byteOffset, std::string_view text) { Put(byteOffset, text.data(), text.size()); }
    void Write(int64_t sector, std::span<const uint8_t> data) {
        Put(sector * kSectorSize, data.data(), data.size());
    }

    // True when a read started at sector.
    bool WasRead(int64_t sector) const {
        return std::any_of(reads.begin(), reads.end(),
                           [sector](const SectorRead& r) { return r.first == sector; });
    }

    std::vector<uint8_t> bytes;  // empty when the device views the caller's bytes
    int64_t failFrom = -1;
    std::vector<SectorRead> reads;

  private:
    std::vector<uint8_t>& Data() { return view_ ? *view_ : bytes; }

    std::vector<uint8_t>* view_ = nullptr;
    std::mutex readsLock_;
};

}  // namespace keldrin::test
