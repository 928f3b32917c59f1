// The 512-byte header of a disk image's description file, read and written field by field.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/devices/ImageLayout.h"

namespace keldrin {

struct ImageHeader {
    std::string sourceName;  // up to the first zero byte of its 260
    uint32_t compressionType = 0;
    uint32_t sourceDiskNumber = image::kPartitionDiskNumber;
    uint32_t sliceCount = 0;
    uint32_t blockCount = 0;
    std::array<uint32_t, image::kMaxSlices> sliceBlocks{};

    // The header in bytes; a name over 259 bytes is cut on a UTF-8 character boundary.
    std::array<uint8_t, image::kHeaderSize> ToBytes() const;
    // Reads every field; null when fewer than 512 bytes are given.
    static std::optional<ImageHeader> FromBytes(std::span<const uint8_t> bytes);

    // The sum of the per-slice counts of the first sliceCount slices (at most kMaxSlices).
    uint64_t BlocksInSlices() const;
    // The header's own story holds: at most kMaxSlices slices, and they hold every block.
    bool Consistent() const;
};

// Where block k lies: its slice and the slice's first block. Null when no slice holds it.
struct BlockPlace {
    uint32_t slice = 0;
    uint32_t firstBlock = 0;
};
std::optional<BlockPlace> LocateBlock(const ImageHeader& header, uint64_t block);

// text cut to at most maxBytes bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, size_t maxBytes);

}  // namespace keldrin
