/*
 * Turns one block into its stored form and back. CompressBlock runs the compressor through
 * RunCompressor, which feeds all input with plain calls and then finishes the stream; it falls
 * back to StoreRaw when there is no stream, the run failed, or the stream is not shorter. End is
 * called after every run. DecompressBlock tries to decode a whole stream and, when that fails,
 * undoes any partial output and copies the stored bytes, so a raw block and a failed decode read
 * back the same way.
 */
#include "engine/compress/BlockCodec.h"

#include <algorithm>
#include <cstring>

#include "engine/compress/LZMACompressor.h"

namespace keldrin {
namespace {

// Copies as many bytes as both spans hold, and raw tells the caller the block went in
// uncompressed.
StoredBlock StoreRaw(std::span<const uint8_t> input, std::span<uint8_t> output) {
    const size_t size = std::min(input.size(), output.size());
    std::memcpy(output.data(), input.data(), size);
    return {size, true};
}

// Runs the compressor over input; the stream's length, or 0 when it failed or did not end.
size_t RunCompressor(ICompressor& compressor, int level, std::span<const uint8_t> input,
                     std::span<uint8_t> output) {
    // kLzmaDictionarySize goes to every compressor; the zlib and bzip2 wrappers ignore it.
    if (compressor.Init(level, kLzmaDictionarySize) != 0) return 0;
    compressor.SetInput(input.data(), input.size());
    uint8_t* position = output.data();
    size_t room = output.size();
    while (compressor.GetAvailIn() != 0) {
        compressor.SetOutput(position, room);
        const size_t inBefore = compressor.GetAvailIn();
        if (compressor.Compress(false) < 0) return 0;
        // A coder that takes nothing and gives nothing would loop for ever.
        if (compressor.GetAvailIn() == inBefore && compressor.GetAvailOut() == room) return 0;
        position = compressor.GetNextOut();
        room = compressor.GetAvailOut();
    }
    // The finish may need several calls when a coder drains its buffers piece by piece.
    for (;;) {
        compressor.SetOutput(position, room);
        const int rc = compressor.Compress(true);
        if (rc < 0) return 0;
        const size_t roomAfter = compressor.GetAvailOut();
        position = compressor.GetNextOut();
        if (rc == kStreamEnd) {
            room = roomAfter;
            break;
        }
        if (roomAfter == room || roomAfter == 0) return 0;  // no progress, or out of room
        room = roomAfter;
    }
    // room is what the last call left free, so a 131334-byte output with 131234 left gives a
    // 100-byte stream.
    return output.size() - room;
}

}  // namespace

// A value outside the four enumerators matches no case and falls through to unknown.
const char* CompressionTypeName(uint32_t type) {
    switch (static_cast<CompressionType>(type)) {
        case CompressionType::kNone:
            return "none";
        case CompressionType::kBzip2:
            return "bzip2";
        case CompressionType::kZlib:
            return "zlib";
        case CompressionType::kLzma:
            return "lzma";
    }
    return "unknown";
}

StoredBlock CompressBlock(ICompressor* compressor, int level, std::span<const uint8_t> input,
                          std::span<uint8_t> output) {
    // An output smaller than the input cannot be trusted to hold the stream, so the block is
    // copied raw, up to output's size, and the compressor is never started.
    if (compressor == nullptr || output.size() < input.size()) return StoreRaw(input, output);
    const size_t size = RunCompressor(*compressor, level, input, output);
    compressor->End();
    // A stream no shorter than the block gains nothing: with 131072 bytes in and a 131100-byte
    // stream, the raw copy is kept.
    if (size == 0 || size >= input.size()) return StoreRaw(input, output);
    return {size, false};
}

size_t DecompressBlock(IDecompressor* decompressor, std::span<const uint8_t> stored,
                       std::span<uint8_t> output, bool* decoded) {
    if (decoded) *decoded = false;
    if (decompressor != nullptr && !stored.empty() && decompressor->Init() == 0) {
        decompressor->SetInput(stored.data(), stored.size());
        decompressor->SetOutput(output.data(), output.size());
        int rc = 0;
        for (;;) {
            const size_t inBefore = decompressor->GetAvailIn();
            const size_t outBefore = decompressor->GetAvailOut();
            rc = decompressor->Decompress();
            if (rc != 0) break;
            // Stops when a call neither takes input nor gives output, so a full output or a
            // truncated stream ends the loop instead of spinning.
            if (decompressor->GetAvailIn() == inBefore && decompressor->GetAvailOut() == outBefore) break;
        }
        const size_t produced = output.size() - decompressor->GetAvailOut();
        decompressor->End();
        if (rc == kStreamEnd && decompressor->GetAvailIn() == 0 && produced <= kBlockBytes) {
            if (decoded) *decoded = true;
            return produced;
        }
        // The caller zeroed output, and wiping what the failed decode wrote keeps that true past
        // the raw copy: 2000 decoded bytes from a 500-byte block leave 1500 bytes the copy would
        // not cover.
        std::fill(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(produced), uint8_t{0});
    }
    const size_t size = std::min(stored.size(), output.size());
    std::memcpy(output.data(), stored.data(), size);
    return size;
}

}  // namespace keldrin
