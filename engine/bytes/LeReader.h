// The one way every on-disk parser reads a field: little-endian (and, for the signature walks,
// big-endian) numbers over a byte span that never leave it. A field that does not fit reads 0,
// also at offsets near the top of size_t that would wrap a plain sum; Has() tells whether it fits.
//
// Fixed widths are spelled byte by byte: the compiler turns each into one load, where a loop over
// the width stays a loop, and these run for every field of every record the readers walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace keldrin {

class LeReader {
  public:
    constexpr LeReader() = default;
    constexpr explicit LeReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    constexpr size_t Size() const { return bytes_.size(); }
    constexpr std::span<const uint8_t> Bytes() const { return bytes_; }
    constexpr bool Has(size_t offset, size_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }

    constexpr uint8_t U8(size_t offset) const { return Has(offset, 1) ? bytes_[offset] : 0; }
    constexpr uint16_t U16(size_t offset) const {
        if (!Has(offset, 2)) return 0;
        const uint8_t* p = bytes_.data() + offset;
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }
    constexpr uint32_t U32(size_t offset) const {
        if (!Has(offset, 4)) return 0;
        const uint8_t* p = bytes_.data() + offset;
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
    constexpr uint64_t U64(size_t offset) const {
        if (!Has(offset, 8)) return 0;
        const uint8_t* p = bytes_.data() + offset;
        return uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 | uint64_t{p[3]} << 24 |
               uint64_t{p[4]} << 32 | uint64_t{p[5]} << 40 | uint64_t{p[6]} << 48 | uint64_t{p[7]} << 56;
    }
    constexpr int64_t I64(size_t offset) const { return static_cast<int64_t>(U64(offset)); }

    // count (0 to 8) bytes as an unsigned number: the odd widths of NTFS runs and references.
    constexpr uint64_t Uint(size_t offset, size_t count) const {
        if (count > 8 || !Has(offset, count)) return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < count; ++i) v |= uint64_t{bytes_[offset + i]} << (8 * i);
        return v;
    }

    // Big-endian fields, for the file formats the signature walks read.
    constexpr uint16_t Be16(size_t offset) const {
        if (!Has(offset, 2)) return 0;
        const uint8_t* p = bytes_.data() + offset;
        return static_cast<uint16_t>(p[0] << 8 | p[1]);
    }
    constexpr uint32_t Be32(size_t offset) const {
        if (!Has(offset, 4)) return 0;
        const uint8_t* p = bytes_.data() + offset;
        return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
    }

    // The bytes [offset, offset + count), or an empty span when they do not fit.
    constexpr std::span<const uint8_t> Sub(size_t offset, size_t count) const {
        if (!Has(offset, count)) return {};
        return bytes_.subspan(offset, count);
    }

  private:
    std::span<const uint8_t> bytes_;
};

}  // namespace keldrin
