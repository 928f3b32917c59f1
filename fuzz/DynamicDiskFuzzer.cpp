// The dynamic-disk database reader on a disk whose last megabyte is arbitrary: the input's first
// sector is the disk's last sector (where the private header is looked for first), the rest the
// megabyte before it, where a header of this disk's size puts the database. The volumes made are
// read at their start, middle and end.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/devices/LDMDataBase.h"

namespace {

using namespace keldrin;

constexpr int64_t kDiskSectors = 102400;
constexpr int64_t kTail = 2048;

class TailDisk final : public IStorageDevice {
  public:
    TailDisk(const uint8_t* data, size_t size) : tail_(static_cast<size_t>(kTail) * kSectorSize, 0) {
        const size_t head = std::min<size_t>(size, kSectorSize);
        std::memcpy(tail_.data() + tail_.size() - kSectorSize, data, head);
        const size_t rest = std::min(size - head, tail_.size() - kSectorSize);
        std::memcpy(tail_.data(), data + head, rest);
    }
    bool ReadSectors(void* buffer, int64_t first, int64_t count) override {
        if (first < 0 || count < 0 || first > kDiskSectors - count) return false;
        auto* out = static_cast<uint8_t*>(buffer);
        std::memset(out, 0, static_cast<size_t>(count) * kSectorSize);
        const int64_t tailStart = kDiskSectors - kTail;
        const int64_t from = std::max(first, tailStart);
        if (from < first + count) {
            std::memcpy(out + (from - first) * kSectorSize, tail_.data() + (from - tailStart) * kSectorSize,
                        static_cast<size_t>(first + count - from) * kSectorSize);
        }
        return true;
    }
    int64_t GetTotalSectors() override { return kDiskSectors; }
    bool Open() override { return true; }
    bool Close() override { return true; }

  private:
    std::vector<uint8_t> tail_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TailDisk disk(data, size);
    std::vector<DynamicVolumeRecord> volumes;
    CLDMDataBase database;
    database.ReadDynamicVolumes({&disk}, volumes);
    std::vector<uint8_t> buffer(64 * kSectorSize);
    for (DynamicVolumeRecord& v : volumes) {
        const int64_t size = v.device->GetTotalSectors();
        for (const int64_t at : {int64_t{0}, size / 2, size - 1, size - 32}) {
            if (at >= 0) v.device->ReadSectors(buffer.data(), at, std::min<int64_t>(64, size));
        }
        std::vector<DynamicExtent> extents;
        v.device->GetExtents(extents);
        for (DynamicVolumeRecord& other : volumes) v.device->IsSameVolume(*other.device);
    }
    return 0;
}
