// One block of a disk image in and out of its stored form. A block is 256 source sectors; it is
// stored compressed when its stream is whole and shorter than the block, else as its raw bytes. A
// reader cannot tell the two apart but by trying: a block that decodes to a whole stream, taking
// every stored byte and giving at most a block's bytes, is compressed; any other is raw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/compress/Compressor.h"

namespace keldrin {

inline constexpr int kSectorsPerBlock = 256;
inline constexpr size_t kBlockBytes = 131072;
// The room a block's stored form is given: what zlib needs for a block that does not shrink.
inline constexpr size_t kStoredBlockCapacity = 131334;

struct StoredBlock {
    size_t size = 0;
    bool raw = false;
};

// Compresses input (at most kBlockBytes) into output (at least kStoredBlockCapacity bytes); without
// a compressor, on any error of it, and when the stream would not be shorter, output holds input.
StoredBlock CompressBlock(ICompressor* compressor, int level, std::span<const uint8_t> input,
                          std::span<uint8_t> output);

// Decodes stored into output (kStoredBlockCapacity bytes, zeroed by the caller) and answers how
// many bytes the block gave; without a decompressor, or when the bytes do not decode as a whole
// stream, the stored bytes are copied as they are (at most output's size). decoded, when given,
// tells which of the two happened.
size_t DecompressBlock(IDecompressor* decompressor, std::span<const uint8_t> stored,
                       std::span<uint8_t> output, bool* decoded = nullptr);

}  // namespace keldrin
