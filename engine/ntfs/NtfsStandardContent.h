// The contents that formatting writes into $AttrDef and $UpCase, which the sector scan recognises
// sector by sector.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace keldrin::ntfs {

inline constexpr size_t kAttrDefBytes = 2560;
inline constexpr size_t kUpCaseBytes = 131072;
inline constexpr size_t kAttrDefSectors = kAttrDefBytes / 512;
inline constexpr size_t kUpCaseSectors = kUpCaseBytes / 512;

// The 2560-byte attribute-definition table: sixteen 160-byte entries, the last one empty.
std::span<const uint8_t, kAttrDefBytes> StandardAttrDef();
// The uppercase table: entry c is the uppercase form of UTF-16 unit c, little-endian.
std::span<const uint8_t, kUpCaseBytes> StandardUpCase();

}  // namespace keldrin::ntfs
