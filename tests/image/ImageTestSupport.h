// Sources and helpers shared by the disk-image tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/devices/CompressController.h"
#include "tests/support/MemoryDevice.h"

namespace keldrin::test {

// Sectors of three kinds, in runs, so that blocks partly compress and partly do not: text with
// the sector's number (40 sectors), random bytes (150), zeros (20).
inline std::vector<uint8_t> MixedSectors(int64_t sectors, uint32_t seed = 7) {
    std::vector<uint8_t> bytes(static_cast<size_t>(sectors) * kSectorSize);
    std::mt19937 random(seed);
    for (int64_t s = 0; s < sectors; ++s) {
        uint8_t* at = bytes.data() + s * kSectorSize;
        const int64_t phase = s % 210;
        if (phase < 40) {
            const std::string text = "sector " + std::to_string(s) + " of the mixed test source. ";
            for (int i = 0; i < kSectorSize; ++i)
                at[i] = static_cast<uint8_t>(text[static_cast<size_t>(i) % text.size()]);
        } else if (phase < 190) {
            for (int i = 0; i < kSectorSize; ++i) at[i] = static_cast<uint8_t>(random());
        }
    }
    return bytes;
}

// A device whose reads fail when they touch one of the bad sectors.
class BadSectorDevice : public MemoryDevice {
  public:
    BadSectorDevice(std::vector<uint8_t> content, std::set<int64_t> bad)
        : MemoryDevice(std::move(content)), bad_(std::move(bad)) {}
    bool ReadSectors(void* buffer, int64_t first, int64_t count) override {
        const auto it = bad_.lower_bound(first);
        if (it != bad_.end() && *it < first + count) {
            std::memset(buffer, 0xEE,
                        static_cast<size_t>(count) * kSectorSize);  // garbage a failed read may leave
            return false;
        }
        return MemoryDevice::ReadSectors(buffer, first, count);
    }

  private:
    std::set<int64_t> bad_;
};

// Runs a callback's answers from a table of block numbers.
class ScriptedCallBack : public ICompressCallBack {
  public:
    int64_t cancelAfter = -1;              // cancel once this many blocks are written
    std::set<int64_t> requestSliceBefore;  // blocks that start a new slice
    std::vector<std::string> newPlaces;    // answers to AskNewPlace, in order
    std::vector<std::string> askedFor;     // the slices reported full
    int64_t position = 0;
    int64_t range = -1;

    bool IsCancelled() override { return cancelAfter >= 0 && position >= cancelAfter; }
    void SetPosition(int64_t block) override { position = block; }
    void SetRange(int64_t, int64_t, int64_t blocks) override { range = blocks; }
    bool IsSliceRequested() override { return requestSliceBefore.count(position) != 0; }
    std::string AskNewPlace(const std::string& full) override {
        askedFor.push_back(full);
        if (newPlaces.empty()) return {};
        std::string place = newPlaces.front();
        newPlaces.erase(newPlaces.begin());
        return place;
    }
};

inline std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string FileText(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = FileBytes(path);
    return {bytes.begin(), bytes.end()};
}

}  // namespace keldrin::test
