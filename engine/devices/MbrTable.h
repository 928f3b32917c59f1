// The four partition entries of an MBR or EBR sector.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/devices/PartitionLayout.h"

namespace keldrin {

inline constexpr uint8_t kMbrTypeExtended = 0x05;
inline constexpr uint8_t kMbrTypeExtendedLba = 0x0F;
inline constexpr uint8_t kMbrTypeDynamic = 0x42;
inline constexpr uint8_t kMbrTypeGptProtective = 0xEE;

struct MbrEntry {
    uint8_t status = 0;
    uint8_t type = 0;
    uint32_t relativeStart = 0;
    uint32_t sectorCount = 0;
    bool empty = true;  // all bytes of the entry zero

    bool IsExtended() const { return type == kMbrTypeExtended || type == kMbrTypeExtendedLba; }
};

using MbrEntries = std::array<MbrEntry, mbr::kEntryCount>;

// Whether the sector ends in the boot signature 0x55 0xAA (false for fewer than 512 bytes).
bool HasBootSignature(std::span<const uint8_t> sector);

// The entries of a 512-byte sector. False (and no entries) when the sector lacks the boot signature
// or an entry's status byte is neither 0x00 nor 0x80; the second leaves one trace line naming
// sectorNumber (when not negative) and the byte of the status.
bool ReadMbrEntries(std::span<const uint8_t> sector, MbrEntries& entries, int64_t sectorNumber = -1);
// The same checks without the trace line, for a guess that may well be wrong.
bool ReadMbrEntriesQuietly(std::span<const uint8_t> sector, MbrEntries& entries);

// The type byte of the first entry, whatever its status: 0xEE there marks a GPT disk.
uint8_t FirstMbrEntryType(std::span<const uint8_t> sector);

}  // namespace keldrin
