#include "engine/devices/MbrTable.h"

#include <algorithm>

#include "engine/bytes/LeReader.h"
#include "engine/devices/PartitionLayout.h"
#include "shared/Log.h"

namespace keldrin {

bool HasBootSignature(std::span<const uint8_t> sector) {
    const LeReader r(sector);
    return r.Has(mbr::kBootSignature, 2) && r.U8(mbr::kBootSignature) == mbr::kBootSignature0 &&
           r.U8(mbr::kBootSignature + 1) == mbr::kBootSignature1;
}

namespace {

bool ParseEntries(std::span<const uint8_t> sector, MbrEntries& entries, bool trace, int64_t sectorNumber) {
    entries = MbrEntries{};
    if (!HasBootSignature(sector)) return false;
    const LeReader table(sector);
    MbrEntries read;
    for (size_t i = 0; i < mbr::kEntryCount; ++i) {
        const LeReader e(table.Sub(mbr::EntryOffset(i), mbr::entry::kSize));
        const uint8_t status = e.U8(mbr::entry::kStatus);
        if (status != 0x00 && status != 0x80) {
            if (!trace) return false;
            // A signed sector that is not a table (a volume's boot sector) ends here as well: one
            // line, at the trace level.
            DebugTrace(
                "MBR: partition table of sector %lld rejected at byte %zu: status 0x%02x is neither 0x00 nor "
                "0x80",
                static_cast<long long>(sectorNumber), mbr::EntryOffset(i) + mbr::entry::kStatus,
                unsigned{status});
            return false;
        }
        read[i].status = status;
        read[i].type = e.U8(mbr::entry::kType);
        read[i].relativeStart = e.U32(mbr::entry::kStartLba);
        read[i].sectorCount = e.U32(mbr::entry::kSectorCount);
        read[i].empty = std::ranges::all_of(e.Bytes(), [](uint8_t b) { return b == 0; });
    }
    entries = read;
    return true;
}

}  // namespace

bool ReadMbrEntries(std::span<const uint8_t> sector, MbrEntries& entries, int64_t sectorNumber) {
    return ParseEntries(sector, entries, true, sectorNumber);
}

bool ReadMbrEntriesQuietly(std::span<const uint8_t> sector, MbrEntries& entries) {
    return ParseEntries(sector, entries, false, -1);
}

uint8_t FirstMbrEntryType(std::span<const uint8_t> sector) {
    return LeReader(sector).U8(mbr::EntryOffset(0) + mbr::entry::kType);
}

}  // namespace keldrin
