/*
 * Computes the rotate-right-and-add sums that check exFAT structures, skipping the fields that may
 * change without the sum being rewritten.
 */
#include "engine/exfat/ExFatLayout.h"

namespace keldrin::exfat {

uint32_t BootChecksum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == kBsVolumeFlags || i == kBsVolumeFlags + 1 || i == kBsPercentInUse) continue;
        sum = RotateAdd32(sum, bytes[i]);
    }
    return sum;
}

uint16_t EntrySetChecksum(std::span<const uint8_t> entries, bool asInUse) {
    uint16_t sum = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The sum field is bytes 2 and 3 of the first entry only, so every later entry is summed
        // whole.
        if (i == kFileSetChecksum || i == kFileSetChecksum + 1) continue;
        uint8_t byte = entries[i];
        if (asInUse && i % kEntrySize == 0) byte |= kInUse;
        sum = RotateAdd16(sum, byte);
    }
    return sum;
}

uint32_t TableChecksum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (const uint8_t byte : bytes) sum = RotateAdd32(sum, byte);
    return sum;
}

}  // namespace keldrin::exfat
