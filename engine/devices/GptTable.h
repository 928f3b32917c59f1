// The partition-entry array of a GPT disk.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/devices/PartitionLayout.h"
#include "engine/devices/StorageDevice.h"

namespace keldrin {

// unit: 512-byte sectors per logical sector of the disk (1, or 8 for a disk of 4096-byte sectors);
// the header and entries count in logical sectors, everything answered here in 512-byte ones.
struct GptArrayLayout {
    int64_t firstSector = gpt::kUsualArrayLba;  // in 512-byte sectors
    uint32_t entryCount = gpt::kUsualEntryCount;
    uint32_t entrySize = gpt::entry::kSize;
    bool fromHeader = false;
};

// The array is read whole; a header asking for more is cut to this.
inline constexpr int64_t kMaxGptArrayBytes = int64_t{1} << 20;

// Where the entry array lies. The header at sector 1 is followed only when it is intact (signature,
// header CRC, an entry size that is a multiple of 8 from 128 to 4096, an array after the header); a
// header asking for a larger array keeps the entries that fit in kMaxGptArrayBytes. Otherwise the
// array is taken from sector 2 with 128 entries of 128 bytes, as nearly every partitioner writes it.
GptArrayLayout ReadGptLayout(IStorageDevice* disk, int64_t unit = 1);

struct GptEntry {
    int index = 0;  // in the array, from 0
    std::array<uint8_t, gpt::guid::kSize> type{};
    uint64_t firstSector = 0;  // in 512-byte sectors
    uint64_t lastSector = 0;   // inclusive: the last 512-byte sector of the last logical one
};

// The entries with a non-zero type GUID, in array order. Sectors of the array that lie past the disk end
// or cannot be read give no entries, nor do entries whose sectors do not fit 64 bits.
std::vector<GptEntry> ReadGptEntries(IStorageDevice* disk, int64_t unit = 1);

// Whether an intact header (signature, CRC, an array in the disk) lies at logical sector 1 for
// this unit: byte 512 for unit 1, byte 4096 for unit 8.
bool HasGptHeader(IStorageDevice* disk, int64_t unit);

// The entries of the table whose header lies at headerSector (the backup header at the disk's last
// sector, say, when the primary is gone), trusted only when that header names itself there and both
// its CRC and its entry array's CRC hold. nullopt otherwise. headerSector counts in 512-byte sectors
// and must start a logical one.
std::optional<std::vector<GptEntry>> ReadCheckedGptEntries(IStorageDevice* disk, int64_t headerSector,
                                                           int64_t unit = 1);

}  // namespace keldrin
