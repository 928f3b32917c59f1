/*
 * Holds a 65536-unit up-case map. The constructor maps only ASCII letters. Load builds a complete
 * map from the volume's stored table and swaps it in only when the sum matches and parsing ends.
 * NameHash up-cases each UTF-16 unit through the current map and feeds its low byte, then its high
 * byte, into RotateAdd16.
 */
#include "engine/exfat/ExFatUpcase.h"

#include "engine/bytes/LeReader.h"
#include "engine/exfat/ExFatLayout.h"

namespace keldrin::exfat {

CExFatUpcase::CExFatUpcase() : map_(0x10000) {
    // Only 'a' to 'z' change, by minus 32: 'a' (0x61) becomes 'A' (0x41).
    for (uint32_t u = 0; u < 0x10000; ++u) map_[u] = static_cast<char16_t>(u >= 'a' && u <= 'z' ? u - 32 : u);
}

bool CExFatUpcase::Load(std::span<const uint8_t> bytes, uint32_t checksum) {
    if (bytes.size() < 2 || bytes.size() % 2 != 0 || TableChecksum(bytes) != checksum) return false;
    std::vector<char16_t> map(0x10000);
    // Units the stored table does not reach keep mapping to themselves.
    for (uint32_t u = 0; u < 0x10000; ++u) map[u] = static_cast<char16_t>(u);
    const LeReader in(bytes);
    // 0xFFFF and a count: that many units that map to themselves (the compressed form).
    uint32_t next = 0;
    for (size_t at = 0; at + 2 <= bytes.size() && next < 0x10000; at += 2) {
        const uint16_t value = in.U16(at);
        if (value == 0xFFFF && at + 4 <= bytes.size()) {
            // A run of identity units: 0xFFFF followed by 16 skips the next 16 units. The extra 2
            // here, plus the loop's own step, passes both values.
            next += in.U16(at + 2);
            at += 2;
            continue;
        }
        map[next++] = static_cast<char16_t>(value);
    }
    // map_ is replaced only after the whole table is parsed, so a failed Load leaves the earlier
    // map in place.
    map_ = std::move(map);
    fromVolume_ = true;
    return true;
}

uint16_t CExFatUpcase::NameHash(std::span<const uint8_t> utf16le) const {
    const LeReader in(utf16le);
    uint16_t hash = 0;
    for (size_t at = 0; at + 2 <= utf16le.size(); at += 2) {
        const char16_t upper = Upper(in.U16(at));
        hash = RotateAdd16(hash, static_cast<uint8_t>(upper & 0xFF));
        hash = RotateAdd16(hash, static_cast<uint8_t>(upper >> 8));
    }
    return hash;
}

}  // namespace keldrin::exfat
