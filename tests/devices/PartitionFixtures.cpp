#include "tests/devices/PartitionFixtures.h"

#include <algorithm>
#include <cstring>

#include "engine/devices/MbrTable.h"
#include "engine/devices/PartitionLayout.h"

namespace keldrin::test {
namespace {

// The fake file system's first sector: the magic, its type, its own size and its label.
constexpr char kMagic[8] = {'K', 'L', 'D', 'F', 'A', 'K', 'E', '\0'};
constexpr size_t kFakeType = 8;      // 1
constexpr size_t kFakeSectors = 16;  // 8
constexpr size_t kFakeLabel = 32;    // up to kFakeLabelSize, zero-ended
constexpr size_t kFakeLabelSize = 400;

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t Get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

class FakeVolume final : public IVolume {
  public:
    FakeVolume(int type, int64_t sectors, std::string label)
        : type_(type), sectors_(sectors), label_(std::move(label)) {}
    int GetFileSystemType() override { return type_; }
    int64_t GetTotalSectors() override { return sectors_; }
    void GetVolumeLabel(char* buffer, size_t size) override {
        if (!buffer || size == 0) return;
        const size_t n = std::min(size - 1, label_.size());
        std::memcpy(buffer, label_.data(), n);
        buffer[n] = '\0';
    }

  private:
    int type_;
    int64_t sectors_;
    std::string label_;
};

}  // namespace

void DiskImage::SetMbrEntry(int64_t tableSector, int slot, uint8_t type, uint32_t relativeStart,
                            uint32_t count, uint8_t status) {
    namespace e = mbr::entry;
    uint8_t* s = Sector(tableSector);
    uint8_t* entry = s + mbr::EntryOffset(static_cast<size_t>(slot));
    entry[e::kStatus] = status;
    entry[e::kType] = type;
    Put32(entry + e::kStartLba, relativeStart);
    Put32(entry + e::kSectorCount, count);
    s[mbr::kBootSignature] = mbr::kBootSignature0;
    s[mbr::kBootSignature + 1] = mbr::kBootSignature1;
}

void DiskImage::WriteVolume(int64_t start, int type, int64_t totalSectors, const std::string& label) {
    uint8_t* s = Sector(start);
    std::memcpy(s, kMagic, sizeof kMagic);
    s[kFakeType] = static_cast<uint8_t>(type);
    Put64(s + kFakeSectors, static_cast<uint64_t>(totalSectors));
    std::memcpy(s + kFakeLabel, label.data(), std::min(label.size(), kFakeLabelSize));
}

void DiskImage::SetProtectiveMbr(int64_t unit) {
    SetMbrEntry(0, 0, kMbrTypeGptProtective, 1,
                static_cast<uint32_t>(std::min<int64_t>(Sectors() / unit - 1, 0xFFFFFFFF)));
}

void DiskImage::SetGptHeader(int64_t arraySector, uint32_t count, uint32_t entrySize, bool breakCrc,
                             int64_t unit) {
    namespace g = gpt::header;
    SetProtectiveMbr(unit);
    uint8_t* h = Sector(gpt::kHeaderLba * unit);
    std::memset(h, 0, kSectorSize);
    std::memcpy(h + g::kSignature, g::kSignatureText, g::kSignatureSize);
    Put32(h + g::kRevision, 0x00010000);
    Put32(h + g::kHeaderSize, g::kSize);
    Put64(h + g::kMyLba, gpt::kHeaderLba);
    Put64(h + g::kAlternateLba, static_cast<uint64_t>(Sectors() / unit - 1));
    Put64(h + g::kEntryArrayLba, static_cast<uint64_t>(arraySector));
    Put32(h + g::kEntryCount, count);
    Put32(h + g::kEntrySize, entrySize);
    Put32(h + g::kHeaderCrc, Crc32(h, g::kSize) ^ (breakCrc ? 1u : 0u));
}

void DiskImage::SetGptEntry(int64_t arraySector, uint32_t entrySize, int index, const std::string& typeGuid,
                            uint64_t first, uint64_t last, int64_t unit) {
    namespace e = gpt::entry;
    uint8_t* entry = Sector(arraySector * unit) + static_cast<int64_t>(index) * entrySize;
    const std::vector<uint8_t> guid = GuidBytes(typeGuid);
    std::copy(guid.begin(), guid.end(), entry + e::kTypeGuid);
    Put64(entry + e::kFirstLba, first);
    Put64(entry + e::kLastLba, last);
}

bool ImageBytesDevice::ReadSectors(void* buffer, int64_t firstSector, int64_t sectorCount) {
    if (firstSector < 0 || sectorCount < 0 || firstSector > GetTotalSectors() - sectorCount) return false;
    for (int64_t s : failSectors)
        if (s >= firstSector && s < firstSector + sectorCount) return false;
    std::memcpy(buffer, bytes_.data() + firstSector * kSectorSize,
                static_cast<size_t>(sectorCount * kSectorSize));
    return true;
}

VolumeIdentifier FakeIdentifier() {
    return [](IStorageDevice* device, int64_t first) -> std::unique_ptr<IVolume> {
        uint8_t s[kSectorSize];
        if (!device->ReadSectors(s, first, 1) || std::memcmp(s, kMagic, sizeof kMagic) != 0)
            return std::make_unique<FakeVolume>(kFsUnknown, 0, "");
        return std::make_unique<FakeVolume>(s[kFakeType], static_cast<int64_t>(Get64(s + kFakeSectors)),
                                            std::string(reinterpret_cast<const char*>(s + kFakeLabel)));
    };
}

std::vector<uint8_t> GuidBytes(const std::string& text) {
    std::vector<uint8_t> b;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '-') continue;
        b.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        ++i;
    }
    // The first three groups are stored little-endian.
    std::reverse(b.begin() + gpt::guid::kData1, b.begin() + gpt::guid::kData2);
    std::reverse(b.begin() + gpt::guid::kData2, b.begin() + gpt::guid::kData3);
    std::reverse(b.begin() + gpt::guid::kData3, b.begin() + gpt::guid::kData4);
    return b;
}

}  // namespace keldrin::test
