#include "engine/devices/GptTable.h"

#include <algorithm>
#include <cstring>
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

// One trace line for a header that carries the signature and breaks a rule.
bool RejectHeader(size_t byte, const char* reason) {
    DebugTrace("GPT: header of sector %lld rejected at byte %zu: %s", static_cast<long long>(gpt::kHeaderLba),
               byte, reason);
    return false;
}

bool ReadHeaderLayout(IStorageDevice* disk, GptArrayLayout& layout) {
    namespace h = gpt::header;
    uint8_t sector[kSectorSize];
    if (!disk->ReadSectors(sector, gpt::kHeaderLba, 1)) return false;
    const LeReader header(sector);
    // No signature: not a GPT disk, nothing to report.
    if (!SameText(header.Sub(h::kSignature, h::kSignatureSize), h::kSignatureText)) return false;
    const uint32_t headerSize = header.U32(h::kHeaderSize);
    if (headerSize < h::kSize || headerSize > kSectorSize)
        return RejectHeader(h::kHeaderSize, "header size out of range");
    const uint32_t storedCrc = header.U32(h::kHeaderCrc);
    std::fill_n(sector + h::kHeaderCrc, 4, 0);
    if (Crc32(header.Sub(0, headerSize)) != storedCrc)
        return RejectHeader(h::kHeaderCrc, "checksum mismatch");

    const uint64_t arraySector = header.U64(h::kEntryArrayLba);
    const uint32_t count = header.U32(h::kEntryCount);
    const uint32_t size = header.U32(h::kEntrySize);
    if (arraySector <= static_cast<uint64_t>(gpt::kHeaderLba) ||
        arraySector >= static_cast<uint64_t>(disk->GetTotalSectors()))
        return RejectHeader(h::kEntryArrayLba, "entry array outside the disk");
    if (size < gpt::entry::kSize || size > kMaxEntrySize || size % 8 != 0)
        return RejectHeader(h::kEntrySize, "entry size out of range");
    layout.firstSector = static_cast<int64_t>(arraySector);
    layout.entrySize = size;
    layout.entryCount = static_cast<uint32_t>(std::min<int64_t>(count, kMaxGptArrayBytes / size));
    layout.fromHeader = true;
    return true;
}

}  // namespace

GptArrayLayout ReadGptLayout(IStorageDevice* disk) {
    GptArrayLayout layout;
    if (!disk || !ReadHeaderLayout(disk, layout)) layout = GptArrayLayout{};
    return layout;
}

std::vector<GptEntry> ReadGptEntries(IStorageDevice* disk) {
    namespace e = gpt::entry;
    std::vector<GptEntry> entries;
    if (!disk) return entries;
    const GptArrayLayout layout = ReadGptLayout(disk);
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
        GptEntry read;
        read.index = static_cast<int>(i);
        std::ranges::copy(type, read.type.begin());
        read.firstSector = entry.U64(e::kFirstLba);
        read.lastSector = entry.U64(e::kLastLba);
        entries.push_back(read);
    }
    return entries;
}

}  // namespace keldrin
