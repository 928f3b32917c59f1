// Little-endian reads of on-disk fields that answer 0 for any field outside the buffer, so a
// damaged structure can never make the reader touch memory it does not own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace keldrin::ext2 {

inline bool FieldInside(std::span<const uint8_t> bytes, size_t offset, size_t width) {
    return offset <= bytes.size() && width <= bytes.size() - offset;
}

// Spelled out byte by byte, the compiler turns each into one load; a loop over the width it
// left as a loop, and these run for every field of every inode and directory entry.
inline uint32_t Le32(std::span<const uint8_t> bytes, size_t offset) {
    if (!FieldInside(bytes, offset, 4)) return 0;
    const uint8_t* p = bytes.data() + offset;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint16_t Le16(std::span<const uint8_t> bytes, size_t offset) {
    if (!FieldInside(bytes, offset, 2)) return 0;
    const uint8_t* p = bytes.data() + offset;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint8_t Le8(std::span<const uint8_t> bytes, size_t offset) {
    return FieldInside(bytes, offset, 1) ? bytes[offset] : 0;
}

}  // namespace keldrin::ext2
