// One file's entry set in an exFAT directory: the file entry, its stream extension and its name
// entries, live or deleted (the in-use bit of every entry cleared), checked by the set's sum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/exfat/ExFatUpcase.h"

namespace keldrin::exfat {

struct ExFatEntrySet {
    bool deleted = false;
    std::string name;  // UTF-8; never empty, never holds "/" or a zero byte
    uint16_t attributes = 0;
    uint64_t created = 0;  // FILETIME, UTC where the volume recorded its offset
    uint64_t modified = 0;
    uint64_t accessed = 0;
    uint32_t firstCluster = 0;
    uint64_t dataLength = 0;
    uint64_t validLength = 0;
    bool noFatChain = false;
    bool checksumOk = false;
    bool nameHashOk = false;
    size_t entryCount = 0;  // entries the set takes, the file entry with them
};

// The set that starts at entries[0] when it holds together: a file entry, a stream extension and
// as many name entries as the name needs, all live or all deleted. A live set is taken with a
// wrong sum (the volume says it is in use); a deleted one must match its sum or its name hash,
// else it is the remains of an overwritten set. Nothing otherwise.
std::optional<ExFatEntrySet> ParseEntrySet(std::span<const uint8_t> entries, const CExFatUpcase& upcase);

// A timestamp of a file entry with its 10 ms part and its UTC offset byte, as FILETIME; 0 when it
// names no real moment.
uint64_t ExFatTimeToFileTime(uint32_t timestamp, uint8_t tenMs, uint8_t utcOffset);

// The volume label of a label entry, UTF-8.
std::string LabelOfEntry(std::span<const uint8_t> entry);

}  // namespace keldrin::exfat
