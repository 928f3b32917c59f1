// Where the fields of a compressed disk image lie. An image is a description file (".kdi": the
// header, then the block index), a companion file (".kdp": the slice paths, one a line) and the
// slice files ("NAME.part<N>.kdf": 512 reserved bytes, then the stored blocks back to back).
// Every number is 32-bit little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keldrin {

namespace image {
// The header, at offset 0 of the description file.
inline constexpr size_t kSourceName = 0;  // 260 bytes, the source's display text, zero-padded
inline constexpr size_t kSourceNameSize = 260;
inline constexpr size_t kCompressionType = 260;   // CompressionType
inline constexpr size_t kSourceDiskNumber = 264;  // 255 when a partition or volume was imaged
inline constexpr size_t kSliceCount = 268;
inline constexpr size_t kBlockCount = 272;
inline constexpr size_t kSliceBlocks = 276;  // kMaxSlices entries: blocks held by slice 0, 1, ...
inline constexpr size_t kMaxSlices = 59;
inline constexpr size_t kHeaderSize = 512;
static_assert(kSliceBlocks + 4 * kMaxSlices == kHeaderSize);

// The block index follows the header: entry k is where block k's stored bytes end, counted from
// the start of its slice's data area. A block starts where the one before it ends, or at 0 when it
// is the first of its slice.
inline constexpr size_t kBlockIndex = kHeaderSize;
constexpr uint64_t BlockIndexOffset(uint64_t block) {
    return kBlockIndex + 4 * block;
}

// Slice files: the data area starts after a reserved, zeroed sector.
inline constexpr size_t kSliceDataStart = 512;

inline constexpr uint32_t kPartitionDiskNumber = 255;
// The largest slice: its data and the reserved sector stay below this many bytes, so every index
// entry fits 32 bits. Also the slice size with splitting off.
inline constexpr int64_t kMaxSliceSectors = 8388600;
inline constexpr uint64_t kMaxSliceBytes = 4294963200;
static_assert(kMaxSliceSectors * 512 == kMaxSliceBytes);
// The smallest slice the engine takes: two whole blocks always fit.
inline constexpr int64_t kMinSliceSectors = 768;
}  // namespace image

}  // namespace keldrin
