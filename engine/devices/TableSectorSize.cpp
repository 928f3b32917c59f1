#include "engine/devices/TableSectorSize.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "engine/devices/GptTable.h"
#include "engine/devices/MbrTable.h"
#include "engine/devices/VolumeProbe.h"

namespace keldrin {
namespace {

constexpr int kLargeSector = 4096;
constexpr int64_t kLargeUnit = kLargeSector / kSectorSize;

// How many entries of sector 0 find what they name when counted in this unit; -1 when an entry
// starts past the disk's end, which rules the unit out.
int EntriesThatFit(IStorageDevice* disk, const VolumeIdentifier& identify, const MbrEntries& entries,
                   int64_t unit) {
    const int64_t sectors = disk->GetTotalSectors();
    int found = 0;
    for (const MbrEntry& e : entries) {
        if (e.empty || e.relativeStart == 0 || e.type == kMbrTypeDynamic) continue;
        const int64_t start = int64_t{e.relativeStart} * unit;
        if (start >= sectors) return -1;
        if (e.IsExtended()) {
            uint8_t sector[kSectorSize];
            MbrEntries inner;
            if (disk->ReadSectors(sector, start, 1) && ReadMbrEntriesQuietly(sector, inner)) ++found;
        } else if (ProbeVolume(identify, disk, start).IsRecognised()) {
            ++found;
        }
    }
    return found;
}

TableSectorSize Detected(int bytes, std::string note = {}) {
    TableSectorSize size;
    size.bytes = bytes;
    size.detected = true;
    size.note = std::move(note);
    return size;
}

}  // namespace

bool IsLogicalSectorSize(int bytes) {
    return bytes == 512 || bytes == 1024 || bytes == 2048 || bytes == 4096;
}

TableSectorSize DetectTableSectorSize(IStorageDevice* disk, const VolumeIdentifier& identify) {
    uint8_t sector0[kSectorSize];
    if (!disk || disk->GetTotalSectors() <= 0 || !disk->ReadSectors(sector0, 0, 1))
        return Detected(kSectorSize);
    if (HasBootSignature(sector0) && FirstMbrEntryType(sector0) == kMbrTypeGptProtective) {
        const bool small = HasGptHeader(disk, 1), large = HasGptHeader(disk, kLargeUnit);
        if (large && !small) return Detected(kLargeSector);
        if (small && large)
            return Detected(kSectorSize,
                            "GPT headers at byte 512 and at byte 4096; read in 512-byte sectors");
        if (!small)
            return Detected(kSectorSize,
                            "no intact GPT header at byte 512 or 4096; read in 512-byte sectors");
        return Detected(kSectorSize);
    }
    MbrEntries entries;
    if (!ReadMbrEntriesQuietly(sector0, entries) ||
        std::all_of(entries.begin(), entries.end(), [](const MbrEntry& e) { return e.empty; }))
        return Detected(kSectorSize);
    const int small = EntriesThatFit(disk, identify, entries, 1);
    const int large = EntriesThatFit(disk, identify, entries, kLargeUnit);
    if (large > small) return Detected(kLargeSector);
    if (small > large || small < 0) return Detected(kSectorSize);
    return Detected(kSectorSize, small == 0 ? "the MBR entries lead to no file system in 512- or 4096-byte "
                                              "sectors; read in 512-byte sectors (--sector-size sets it)"
                                            : "the MBR entries fit 512- and 4096-byte sectors alike; read "
                                              "in 512-byte sectors (--sector-size sets it)");
}

TableSectorSize ChooseTableSectorSize(IStorageDevice* disk, const VolumeIdentifier& identify, int wanted) {
    TableSectorSize size;
    if (IsLogicalSectorSize(wanted)) {
        size.bytes = wanted;
        return size;
    }
    const int own = disk ? disk->LogicalSectorSize() : 0;
    if (!IsLogicalSectorSize(own)) return DetectTableSectorSize(disk, identify);
    size.bytes = own;
    // A disk partitioned in an enclosure of the other sector size: the device's size stands, as
    // the kernel reads the tables in it too, and the note says what the tables show.
    const TableSectorSize tables = DetectTableSectorSize(disk, identify);
    if (tables.note.empty() && tables.bytes != own)
        size.note = "the partition table fits " + std::to_string(tables.bytes) +
                    "-byte sectors, not the device's " + std::to_string(own) + " (--sector-size " +
                    std::to_string(tables.bytes) + " reads it so)";
    return size;
}

}  // namespace keldrin
