// A large disk in memory that stores only the sectors written (the rest read as zeros), and logs
// every read request, so a test can search a disk of terabytes and count what the search read.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <vector>

#include "engine/devices/StorageDevice.h"
#include "tests/support/MemoryDevice.h"

namespace keldrin::test {

class SparseDisk final : public IStorageDevice {
  public:
    explicit SparseDisk(int64_t sectors) : sectors_(sectors) {}

    bool ReadSectors(void* buffer, int64_t firstSector, int64_t sectorCount) override {
        reads.push_back({firstSector, sectorCount});
        if (firstSector < 0 || sectorCount < 0 || firstSector > sectors_ ||
            sectorCount > sectors_ - firstSector)
            return false;
        auto* out = static_cast<uint8_t*>(buffer);
        std::memset(out, 0, static_cast<size_t>(sectorCount) * kSectorSize);
        for (auto it = stored_.lower_bound(firstSector);
             it != stored_.end() && it->first < firstSector + sectorCount; ++it)
            std::memcpy(out + (it->first - firstSector) * kSectorSize, it->second.data(), kSectorSize);
        return true;
    }
    int64_t GetTotalSectors() override { return sectors_; }
    bool Open() override { return true; }
    bool Close() override { return true; }

    // Writes whole sectors from sector on (a short tail is padded with zeros).
    void Write(int64_t sector, std::span<const uint8_t> bytes) {
        for (size_t at = 0; at < bytes.size(); at += kSectorSize, ++sector) {
            std::array<uint8_t, kSectorSize> one{};
            std::memcpy(one.data(), bytes.data() + at, std::min<size_t>(kSectorSize, bytes.size() - at));
            if (std::all_of(one.begin(), one.end(), [](uint8_t b) { return b == 0; }))
                stored_.erase(sector);
            else
                stored_[sector] = one;
        }
    }
    // Copies sectors of another device (a volume built by a test builder) to sector on.
    void CopyFrom(IStorageDevice& from, int64_t sector) {
        std::vector<uint8_t> bytes(static_cast<size_t>(from.GetTotalSectors()) * kSectorSize);
        from.ReadSectors(bytes.data(), 0, from.GetTotalSectors());
        Write(sector, bytes);
    }
    void Zero(int64_t sector) { stored_.erase(sector); }
    std::array<uint8_t, kSectorSize> Sector(int64_t sector) const {
        const auto it = stored_.find(sector);
        return it == stored_.end() ? std::array<uint8_t, kSectorSize>{} : it->second;
    }

    std::vector<SectorRead> reads;

  private:
    int64_t sectors_;
    std::map<int64_t, std::array<uint8_t, kSectorSize>> stored_;
};

}  // namespace keldrin::test
