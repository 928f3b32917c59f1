/*
 * Decodes one exFAT file entry set from raw 32-byte entries into an ExFatEntrySet, and a label
 * entry into a string. ParseEntrySet checks the set's shape first: the type bytes, the secondary
 * count, matching in-use bits, and the stream and name entries. It then gathers the name, compares
 * the set's sum and the name hash, and only after that fills the fields. Its three timestamps go
 * through ExFatTimeToFileTime.
 */
#include "engine/exfat/ExFatEntrySet.h"

#include <algorithm>

#include "engine/bytes/LeReader.h"
#include "engine/exfat/ExFatLayout.h"
#include "engine/model/FileTime.h"
#include "platform/Utf16.h"

namespace keldrin::exfat {
namespace {

// The attribute bits a file entry may carry that the trees know.
constexpr uint16_t kKnownAttributes = 0x0037;

}  // namespace

// Unpacks the packed fields: seconds in 2-second steps in bits 0-4, then minutes, hours, day,
// month, and years since 1980 in the top 7 bits. A date CivilToFileTime rejects gives 0.
uint64_t ExFatTimeToFileTime(uint32_t timestamp, uint8_t tenMs, uint8_t utcOffset) {
    const int second = static_cast<int>(timestamp & 0x1F) * 2;
    const int minute = static_cast<int>((timestamp >> 5) & 0x3F);
    const int hour = static_cast<int>((timestamp >> 11) & 0x1F);
    const int day = static_cast<int>((timestamp >> 16) & 0x1F);
    const int month = static_cast<int>((timestamp >> 21) & 0x0F);
    const int year = 1980 + static_cast<int>(timestamp >> 25);
    uint64_t out = 0;
    if (!CivilToFileTime(year, month, day, hour, minute, second, out)) return 0;
    // Each 10 ms step adds 100000 ticks of 100 ns, for 0 to 199 steps (up to 1.99 s); larger
    // values are ignored.
    if (tenMs < 200) out += uint64_t{tenMs} * 100000;
    // The offset, when valid, is in quarter hours east of UTC, a 7-bit signed number.
    if (utcOffset & 0x80) {
        int quarters = utcOffset & 0x7F;
        // Example: byte 0x84 gives 4 quarters, one hour east, so an hour is taken off local time;
        // byte 0xFC gives 0x7C, which is 124 - 128 = -4, so an hour is added.
        if (quarters >= 0x40) quarters -= 0x80;
        const int64_t shift = int64_t{quarters} * 15 * 60 * static_cast<int64_t>(kFileTimeTicksPerSecond);
        if (shift > 0 && out < static_cast<uint64_t>(shift)) return 0;
        out = static_cast<uint64_t>(static_cast<int64_t>(out) - shift);
    }
    return out;
}

std::optional<ExFatEntrySet> ParseEntrySet(std::span<const uint8_t> entries, const CExFatUpcase& upcase) {
    if (entries.size() < 3 * kEntrySize) return std::nullopt;
    const LeReader file(entries.first(kEntrySize));
    const uint8_t type = file.U8(0);
    if ((type | kInUse) != kEntryFile) return std::nullopt;
    ExFatEntrySet set;
    set.deleted = (type & kInUse) == 0;
    const size_t secondaries = file.U8(kFileSecondaryCount);
    // One stream extension plus at most 17 name entries of 15 units each covers the 255-unit name
    // limit, so a set has 2 to 18 secondaries.
    if (secondaries < 2 || secondaries > 18) return std::nullopt;
    const size_t total = (secondaries + 1) * kEntrySize;
    if (entries.size() < total) return std::nullopt;
    const uint8_t wanted = set.deleted ? 0 : kInUse;
    for (size_t i = 1; i <= secondaries; ++i) {
        const uint8_t t = entries[i * kEntrySize];
        // Every secondary entry has the category bit; all share the file entry's in-use bit.
        if ((t & kInUse) != wanted || (t & 0x40) == 0) return std::nullopt;
    }
    const LeReader stream(entries.subspan(kEntrySize, kEntrySize));
    if ((stream.U8(0) | kInUse) != kEntryStream) return std::nullopt;
    const size_t nameUnits = stream.U8(kStreamNameLength);
    const size_t nameEntries = (nameUnits + kUnitsPerNameEntry - 1) / kUnitsPerNameEntry;
    // Example: a 20-unit name needs (20 + 14) / 15 = 2 name entries after the stream entry;
    // further secondaries are allowed but not read.
    if (nameUnits == 0 || nameEntries > secondaries - 1) return std::nullopt;
    uint8_t units[kMaxNameUnits * 2];
    for (size_t i = 0; i < nameEntries; ++i) {
        const std::span<const uint8_t> entry = entries.subspan((2 + i) * kEntrySize, kEntrySize);
        if ((entry[0] | kInUse) != kEntryName) return std::nullopt;
        const size_t take = std::min(kUnitsPerNameEntry, nameUnits - i * kUnitsPerNameEntry);
        std::copy_n(entry.data() + kNameUnits, take * 2, units + i * kUnitsPerNameEntry * 2);
    }
    const std::span<const uint8_t> nameBytes(units, nameUnits * 2);
    // A deleted set is summed with each type byte's in-use bit restored, which is how it was
    // summed while live.
    set.checksumOk = EntrySetChecksum(entries.first(total), set.deleted) == file.U16(kFileSetChecksum);
    set.nameHashOk = upcase.NameHash(nameBytes) == stream.U16(kStreamNameHash);
    if (set.deleted && !set.checksumOk && !set.nameHashOk) return std::nullopt;
    platform::Utf16LeToUtf8UntilZero(units, nameUnits, set.name);
    if (set.name.empty()) return std::nullopt;
    // A name with a separator would leave its folder when written out.
    std::replace(set.name.begin(), set.name.end(), '/', '_');
    // "." becomes "_" and ".." becomes "_.", so neither names the folder itself or its parent.
    if (set.name == "." || set.name == "..") set.name[0] = '_';
    set.attributes = file.U16(kFileAttributes) & kKnownAttributes;
    set.created = ExFatTimeToFileTime(file.U32(kFileCreated), file.U8(kFileCreated10ms),
                                      file.U8(kFileCreatedUtcOffset));
    set.modified = ExFatTimeToFileTime(file.U32(kFileModified), file.U8(kFileModified10ms),
                                       file.U8(kFileModifiedUtcOffset));
    set.accessed = ExFatTimeToFileTime(file.U32(kFileAccessed), 0, file.U8(kFileAccessedUtcOffset));
    set.noFatChain = (stream.U8(kStreamFlags) & kFlagNoFatChain) != 0;
    set.firstCluster = stream.U32(kStreamFirstCluster);
    set.dataLength = stream.U64(kStreamDataLength);
    set.validLength = stream.U64(kStreamValidLength);
    set.entryCount = secondaries + 1;
    return set;
}

std::string LabelOfEntry(std::span<const uint8_t> entry) {
    const LeReader in(entry);
    const size_t count = std::min<size_t>(in.U8(kLabelCount), kMaxLabelUnits);
    // The count is capped at 11 units; an entry too short to hold them gives an empty label.
    if (entry.size() < kLabelUnits + count * 2) return {};
    std::string label;
    platform::Utf16LeToUtf8UntilZero(entry.data() + kLabelUnits, count, label);
    return label;
}

}  // namespace keldrin::exfat
