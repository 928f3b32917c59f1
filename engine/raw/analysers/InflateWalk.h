// Finding where a deflate stream ends by inflating it with zlib: the only way to know the end of
// gzip members and of deflated ZIP entries, which state no compressed length (or may lie).
#pragma once

#include <cstdint>

#include "engine/raw/RawByteReader.h"

namespace keldrin::rawwalk {

inline constexpr int kInflateGzip = 16 + 15;  // a gzip member: header, data and checked trailer
inline constexpr int kInflateRaw = -15;       // bare deflate data, as ZIP entries hold them
inline constexpr int kInflateZlib = 15;       // a zlib stream, its Adler-32 checked

enum class InflateOutcome {
    kEnd,      // the stream ended (gzip: its CRC-32 and length held; zlib: its Adler-32)
    kNoData,   // the readable data ended first, at end
    kBroken,   // not valid deflate (or gzip) data from end on
    kTooLong,  // still going at limit
};

struct InflateResult {
    InflateOutcome outcome = InflateOutcome::kBroken;
    int64_t end = 0;        // the offset after the last byte zlib used
    uint32_t crc = 0;       // CRC-32 of the inflated bytes (bare deflate only)
    uint64_t inflated = 0;  // how many bytes came out
};

// Inflates the stream beginning at offset from, reading no further than limit.
InflateResult InflateFrom(CRawByteReader& reader, int64_t from, int64_t limit, int windowBits);

}  // namespace keldrin::rawwalk
