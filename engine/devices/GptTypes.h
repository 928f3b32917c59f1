// The GPT partition types that are listed as partitions, each with the system that uses it, and the
// names of the well-known types.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/devices/PartitionLayout.h"

namespace keldrin {

struct KnownGptType {
    const char* guid;    // upper-case registry form, 36 characters
    const char* system;  // "Windows", "Linux", "Mac OS X", ...
};

// In table order; the first entry of a GUID wins a look-up.
std::span<const KnownGptType> KnownGptTypes();

// The 16 on-disk bytes as "%08X-%04X-%04X-%02X%02X-%02X..." (the first three groups little-endian).
std::string FormatGptGuid(std::span<const uint8_t, gpt::guid::kSize> bytes);

// Null when the GUID text is not in the table.
const KnownGptType* FindKnownGptType(std::string_view guid);

struct GptTypeName {
    const char* guid;  // upper-case registry form, 36 characters
    const char* name;  // "EFI system partition", "Microsoft basic data", "Linux swap", ...
};

// The well-known types, every one of KnownGptTypes among them, one row per GUID.
std::span<const GptTypeName> GptTypeNames();

// The name of the type whose GUID text this is; null when it is not well known.
const char* FindGptTypeName(std::string_view guid);

}  // namespace keldrin
