// The OEM code page of FAT short names and labels: DOS and Windows store the 8.3 names in the code
// page of the machine that wrote them (CP850 in most of western Europe, CP437 in the US), so bytes
// from 0x80 up mean different characters on different volumes. The code pages come from iconv.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace keldrin::fat {

// Whether iconv knows the code page and it keeps ASCII as ASCII, as every OEM code page does.
bool IsKnownCodePage(std::string_view name);

// Appends bytes, decoded from the code page, as UTF-8. A byte the code page does not decode
// becomes "_"; an unknown code page decodes as Latin-1, one character per byte.
void AppendOemText(std::string& out, std::span<const uint8_t> bytes, std::string_view codePage);

}  // namespace keldrin::fat
