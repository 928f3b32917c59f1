// The up-case table of an exFAT volume: names are compared, and their hashes taken, in upper case
// as the volume itself defines it. A table that is missing or fails its sum gives way to the
// ASCII letters alone.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace keldrin::exfat {

class CExFatUpcase {
  public:
    // ASCII only.
    CExFatUpcase();

    // The stored table (compressed or not): false, keeping the ASCII table, when the bytes do not
    // match the sum of the table's directory entry or do not form a table.
    bool Load(std::span<const uint8_t> bytes, uint32_t checksum);
    bool IsFromVolume() const { return fromVolume_; }

    char16_t Upper(char16_t unit) const { return map_[unit]; }
    // The hash that a stream extension keeps of its name: over the name's up-cased UTF-16 units.
    uint16_t NameHash(std::span<const uint8_t> utf16le) const;

  private:
    std::vector<char16_t> map_;
    bool fromVolume_ = false;
};

}  // namespace keldrin::exfat
