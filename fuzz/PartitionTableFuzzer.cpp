// The partition-table reader on arbitrary disks: the MBR with its extended chain, the GPT header and
// entry array, and the records made from them. The first input byte sets how large the disk claims to
// be beyond its bytes (reads there answer zeros), so that far table entries are reached too.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/devices/PartitionTableAnalyze.h"

namespace {

using namespace keldrin;

class BytesDisk final : public IStorageDevice {
  public:
    BytesDisk(const uint8_t* data, size_t size, int64_t sectors)
        : bytes_(data, data + size), sectors_(sectors) {}
    bool ReadSectors(void* buffer, int64_t first, int64_t count) override {
        if (first < 0 || count < 0 || first > sectors_ - count) return false;
        auto* out = static_cast<uint8_t*>(buffer);
        std::memset(out, 0, static_cast<size_t>(count) * kSectorSize);
        const uint64_t from = static_cast<uint64_t>(first) * kSectorSize;
        if (from < bytes_.size()) {
            const size_t n =
                std::min<uint64_t>(bytes_.size() - from, static_cast<uint64_t>(count) * kSectorSize);
            std::memcpy(out, bytes_.data() + from, n);
        }
        return true;
    }
    int64_t GetTotalSectors() override { return sectors_; }
    bool Open() override { return true; }
    bool Close() override { return true; }

  private:
    std::vector<uint8_t> bytes_;
    int64_t sectors_;
};

// A volume whose first sector begins "VOL": its type and size follow.
class ByteVolume final : public IVolume {
  public:
    ByteVolume(int type, int64_t sectors) : type_(type), sectors_(sectors) {}
    int GetFileSystemType() override { return type_; }
    int64_t GetTotalSectors() override { return sectors_; }
    void GetVolumeLabel(char* buffer, size_t size) override {
        if (buffer && size) buffer[0] = '\0';
    }

  private:
    int type_;
    int64_t sectors_;
};

std::unique_ptr<IVolume> Identify(IStorageDevice* device, int64_t first) {
    uint8_t s[kSectorSize];
    if (!device->ReadSectors(s, first, 1) || std::memcmp(s, "VOL", 3) != 0)
        return std::make_unique<ByteVolume>(kFsUnknown, 0);
    int64_t sectors = 0;
    std::memcpy(&sectors, s + 8, sizeof sectors);
    return std::make_unique<ByteVolume>(s[3] % (kFsUnknown + 1), sectors);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int64_t dataSectors = static_cast<int64_t>((size - 1 + kSectorSize - 1) / kSectorSize);
    // Up to 2^40 sectors: entries far out are windowed, never read whole.
    const int64_t sectors = dataSectors + (data[0] == 0 ? 0 : int64_t{1} << (data[0] % 41));
    BytesDisk disk(data + 1, size - 1, sectors);
    std::vector<PartitionRecord> records;
    PartitionTableKind kind = PartitionTableKind::kNone;
    CPartitionTableAnalyze::ReadBasicPartitions(&disk, Identify, records, &kind);
    for (const PartitionRecord& r : records) {
        uint8_t sector[kSectorSize];
        if (r.device) r.device->ReadSectors(sector, 0, 1);
    }
    return 0;
}
