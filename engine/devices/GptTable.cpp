#include "engine/devices/GptTable.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "engine/bytes/LeReader.h"
#include "engine/devices/PartitionLayout.h"
#include "shared/Log.h"

namespace keldrin {
namespace {

constexpr uint32_t kMaxEntrySize = 4096;

uint32_t Crc32(std::span<const uint8_t> data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool SameText(std::span<const uint8_t> bytes, std::string_view text) {
    return bytes.size() == text.size() && std::memcmp(bytes.data(), text.data(), text.size()) == 0;
}

bool IsZero(std::span<const uint8_t> bytes) {
    return std::ranges::all_of(bytes, [](uint8_t b) { return b == 0; });
}

// One trace line for a header that carries the signature and breaks a rule; none while guessing.
bool RejectHeader(bool quiet, int64_t headerSector, size_t byte, const char* reason) {
    if (quiet) return false;
    DebugTrace("GPT: header of sector %lld rejected at byte %zu: %s", static_cast<long long>(headerSector),
               byte, reason);
    return false;
}

// The header at headerSector (512-byte sectors): the layout of its array and the array's CRC. The
// primary header lies at logical sector 1, the backup at the disk's last logical sector.
bool ReadHeaderLayout(IStorageDevice* disk, int64_t headerSector, int64_t unit, GptArrayLayout& layout,
                      uint32_t* arrayCrc = nullptr, uint64_t* arrayBytes = nullptr, bool quiet = false) {
    namespace h = gpt::header;
    uint8_t sector[kSectorSize];
    if (!disk->ReadSectors(sector, headerSector, 1)) return false;
    const LeReader header(sector);
    // No signature: not a GPT disk, nothing to report.
    if (!SameText(header.Sub(h::kSignature, h::kSignatureSize), h::kSignatureText)) return false;
    const uint32_t headerSize = header.U32(h::kHeaderSize);
    if (headerSize < h::kSize || headerSize > kSectorSize)
        return RejectHeader(quiet, headerSector, h::kHeaderSize, "header size out of range");
    const uint32_t storedCrc = header.U32(h::kHeaderCrc);
    std::fill_n(sector + h::kHeaderCrc, 4, 0);
    if (Crc32(header.Sub(0, headerSize)) != storedCrc)
        return RejectHeader(quiet, headerSector, h::kHeaderCrc, "checksum mismatch");

    const uint64_t arraySector = header.U64(h::kEntryArrayLba);
    const uint32_t count = header.U32(h::kEntryCount);
    const uint32_t size = header.U32(h::kEntrySize);
    if (arraySector <= static_cast<uint64_t>(gpt::kHeaderLba) ||
        arraySector >= static_cast<uint64_t>(disk->GetTotalSectors() / unit))
        return RejectHeader(quiet, headerSector, h::kEntryArrayLba, "entry array outside the disk");
    if (size < gpt::entry::kSize || size > kMaxEntrySize || size % 8 != 0)
        return RejectHeader(quiet, headerSector, h::kEntrySize, "entry size out of range");
    layout.firstSector = static_cast<int64_t>(arraySector) * unit;
    if (arrayCrc) *arrayCrc = header.U32(h::kEntryArrayCrc);
    if (arrayBytes) *arrayBytes = uint64_t{count} * size;
    layout.entrySize = size;
    layout.entryCount = static_cast<uint32_t>(std::min<int64_t>(count, kMaxGptArrayBytes / size));
    layout.fromHeader = true;
    return true;
}

}  // namespace

GptArrayLayout ReadGptLayout(IStorageDevice* disk, int64_t unit) {
    GptArrayLayout layout;
    if (unit < 1 || !disk || !ReadHeaderLayout(disk, gpt::kHeaderLba * unit, unit, layout)) {
        layout = GptArrayLayout{};
        layout.firstSector = gpt::kUsualArrayLba * std::max<int64_t>(unit, 1);
    }
    return layout;
}

bool HasGptHeader(IStorageDevice* disk, int64_t unit) {
    GptArrayLayout layout;
    return disk && unit >= 1 &&
           ReadHeaderLayout(disk, gpt::kHeaderLba * unit, unit, layout, nullptr, nullptr, true);
}

namespace {

// The used entries of the array the layout names.
std::vector<GptEntry> EntriesOf(IStorageDevice* disk, const GptArrayLayout& layout, int64_t unit) {
    namespace e = gpt::entry;
    std::vector<GptEntry> entries;
    const int64_t bytes = static_cast<int64_t>(layout.entryCount) * layout.entrySize;
    const int64_t available = disk->GetTotalSectors() - layout.firstSector;
    const int64_t sectors = std::min((bytes + kSectorSize - 1) / kSectorSize, available);
    if (sectors <= 0) return entries;

    std::vector<uint8_t> array(static_cast<size_t>(sectors * kSectorSize));
    std::vector<bool> sectorRead(static_cast<size_t>(sectors), true);
    if (!disk->ReadSectors(array.data(), layout.firstSector, sectors)) {
        // One bad sector of the array costs only the entries inside it.
        for (int64_t s = 0; s < sectors; ++s)
            sectorRead[static_cast<size_t>(s)] =
                disk->ReadSectors(array.data() + s * kSectorSize, layout.firstSector + s, 1);
    }
    const LeReader whole(array);
    for (uint32_t i = 0; i < layout.entryCount; ++i) {
        // Only the fields of the first e::kSize bytes are read, whatever the entries' size.
        const size_t offset = static_cast<size_t>(i) * layout.entrySize;
        if (!whole.Has(offset, e::kSize)) break;
        const size_t firstSector = offset / kSectorSize, lastSector = (offset + e::kSize - 1) / kSectorSize;
        if (!sectorRead[firstSector] || !sectorRead[lastSector]) continue;
        const LeReader entry(whole.Sub(offset, e::kSize));
        const std::span<const uint8_t> type = entry.Sub(e::kTypeGuid, gpt::guid::kSize);
        if (IsZero(type)) continue;
        const uint64_t first = entry.U64(e::kFirstLba), last = entry.U64(e::kLastLba);
        const uint64_t limit = std::numeric_limits<uint64_t>::max() / static_cast<uint64_t>(unit) - 1;
        if (first > limit || last > limit) continue;
        GptEntry read;
        read.index = static_cast<int>(i);
        std::ranges::copy(type, read.type.begin());
        read.firstSector = first * static_cast<uint64_t>(unit);
        read.lastSector = (last + 1) * static_cast<uint64_t>(unit) - 1;
        entries.push_back(read);
    }
    return entries;
}

}  // namespace

std::vector<GptEntry> ReadGptEntries(IStorageDevice* disk, int64_t unit) {
    if (!disk || unit < 1) return {};
    return EntriesOf(disk, ReadGptLayout(disk, unit), unit);
}

std::optional<std::vector<GptEntry>> ReadCheckedGptEntries(IStorageDevice* disk, int64_t headerSector,
                                                           int64_t unit) {
    GptArrayLayout layout;
    uint32_t arrayCrc = 0;
    uint64_t arrayBytes = 0;
    if (!disk || unit < 1 || headerSector < gpt::kHeaderLba * unit || headerSector % unit != 0 ||
        !ReadHeaderLayout(disk, headerSector, unit, layout, &arrayCrc, &arrayBytes))
        return std::nullopt;
    uint8_t sector[kSectorSize];
    if (!disk->ReadSectors(sector, headerSector, 1) ||
        LeReader(sector).U64(gpt::header::kMyLba) != static_cast<uint64_t>(headerSector / unit))
        return std::nullopt;
    // The whole array must be read to be checked, and must not hold the header itself.
    const int64_t sectors = static_cast<int64_t>((arrayBytes + kSectorSize - 1) / kSectorSize);
    if (arrayBytes == 0 || arrayBytes > static_cast<uint64_t>(kMaxGptArrayBytes) ||
        sectors > disk->GetTotalSectors() - layout.firstSector ||
        (headerSector >= layout.firstSector && headerSector < layout.firstSector + sectors))
        return std::nullopt;
    std::vector<uint8_t> array(static_cast<size_t>(sectors * kSectorSize));
    if (!disk->ReadSectors(array.data(), layout.firstSector, sectors)) return std::nullopt;
    if (Crc32(std::span<const uint8_t>(array).first(static_cast<size_t>(arrayBytes))) != arrayCrc) {
        DebugTrace("GPT: entry array of the header at sector %lld rejected: checksum mismatch",
                   static_cast<long long>(headerSector));
        return std::nullopt;
    }
    return EntriesOf(disk, layout, unit);
}

}  // namespace keldrin
