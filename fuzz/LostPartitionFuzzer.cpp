// The lost-partition search on arbitrary disks: every recogniser at every probed position, the
// backup boot sectors and the backup GPT. The input repeats over the whole disk, so each position
// probed sees some of it; the first byte sets how many times (the disk stays under 2^20 sectors).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/partitions/LostPartitionSearcher.h"

namespace {

using namespace keldrin;

class RepeatingDisk final : public IStorageDevice {
  public:
    RepeatingDisk(const uint8_t* data, size_t size, int64_t sectors)
        : bytes_(data, data + size), sectors_(sectors) {
        bytes_.resize((bytes_.size() + kSectorSize - 1) / kSectorSize * kSectorSize, 0);
    }
    bool ReadSectors(void* buffer, int64_t first, int64_t count) override {
        if (first < 0 || count < 0 || first > sectors_ - count) return false;
        auto* out = static_cast<uint8_t*>(buffer);
        const int64_t period = static_cast<int64_t>(bytes_.size()) / kSectorSize;
        for (int64_t s = 0; s < count; ++s)
            std::memcpy(out + s * kSectorSize, bytes_.data() + (first + s) % period * kSectorSize,
                        kSectorSize);
        return true;
    }
    int64_t GetTotalSectors() override { return sectors_; }
    bool Open() override { return true; }
    bool Close() override { return true; }

  private:
    std::vector<uint8_t> bytes_;
    int64_t sectors_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int64_t period = static_cast<int64_t>((size - 1 + kSectorSize - 1) / kSectorSize);
    const int64_t sectors = std::min<int64_t>(period * (1 + data[0] % 64), int64_t{1} << 20);
    RepeatingDisk disk(data + 1, size - 1, sectors);
    CLostPartitionSearcher searcher;
    searcher.SetDevice(&disk);
    searcher.AddOwnControllers();
    searcher.AddAlgorithms(data[0] & 0x80 ? 240 : 255);
    searcher.Run(nullptr);
    for (const FoundPartition& p : searcher.GetFoundPartitions()) {
        uint8_t sector[kSectorSize];
        if (p.device) p.device->ReadSectors(sector, 0, 1);
    }
    return 0;
}
