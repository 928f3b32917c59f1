/*
 * Converts the image header to and from its 512-byte little-endian layout and answers where a
 * block lies. FromBytes and ToBytes use the offsets of the image namespace field by field.
 * BlocksInSlices, Consistent and LocateBlock read at most kMaxSlices per-slice counts, whatever
 * sliceCount claims.
 */
#include "engine/devices/ImageHeader.h"

#include <algorithm>
#include <cstring>

#include "engine/bytes/LeReader.h"

namespace keldrin {
namespace {

void PutU32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::string CutUtf8(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    // Back off continuation bytes (10xxxxxx) to the start of the character that would be split.
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::array<uint8_t, image::kHeaderSize> ImageHeader::ToBytes() const {
    std::array<uint8_t, image::kHeaderSize> bytes{};
    // One byte is left over so that the stored name always keeps a terminating zero in the zeroed
    // array.
    const std::string name = CutUtf8(sourceName, image::kSourceNameSize - 1);
    std::memcpy(bytes.data() + image::kSourceName, name.data(), name.size());
    PutU32(bytes.data() + image::kCompressionType, compressionType);
    PutU32(bytes.data() + image::kSourceDiskNumber, sourceDiskNumber);
    PutU32(bytes.data() + image::kSliceCount, sliceCount);
    PutU32(bytes.data() + image::kBlockCount, blockCount);
    // Every count is written, including those past sliceCount, so FromBytes reads back the same
    // array.
    for (size_t i = 0; i < image::kMaxSlices; ++i)
        PutU32(bytes.data() + image::kSliceBlocks + 4 * i, sliceBlocks[i]);
    return bytes;
}

std::optional<ImageHeader> ImageHeader::FromBytes(std::span<const uint8_t> bytes) {
    const LeReader r(bytes);
    // A short span is refused before any field is read, so the LeReader reads below stay inside
    // the bytes.
    if (!r.Has(0, image::kHeaderSize)) return std::nullopt;
    ImageHeader header;
    const std::span<const uint8_t> name = r.Sub(image::kSourceName, image::kSourceNameSize);
    // A name with no zero byte takes all 260 bytes.
    const auto end = std::find(name.begin(), name.end(), uint8_t{0});
    header.sourceName.assign(name.begin(), end);
    header.compressionType = r.U32(image::kCompressionType);
    header.sourceDiskNumber = r.U32(image::kSourceDiskNumber);
    header.sliceCount = r.U32(image::kSliceCount);
    header.blockCount = r.U32(image::kBlockCount);
    for (size_t i = 0; i < image::kMaxSlices; ++i) header.sliceBlocks[i] = r.U32(image::kSliceBlocks + 4 * i);
    return header;
}

uint64_t ImageHeader::BlocksInSlices() const {
    const size_t slices = std::min<size_t>(sliceCount, image::kMaxSlices);
    uint64_t sum = 0;
    // The sum is 64-bit, so 59 counts of up to 2^32 - 1 cannot overflow.
    for (size_t i = 0; i < slices; ++i) sum += sliceBlocks[i];
    return sum;
}

bool ImageHeader::Consistent() const {
    return sliceCount <= image::kMaxSlices && BlocksInSlices() >= blockCount;
}

std::optional<BlockPlace> LocateBlock(const ImageHeader& header, uint64_t block) {
    // Blocks at or past blockCount are refused even when the slices would hold them.
    if (block >= header.blockCount) return std::nullopt;
    const size_t slices = std::min<size_t>(header.sliceCount, image::kMaxSlices);
    uint64_t first = 0;
    for (size_t s = 0; s < slices; ++s) {
        const uint64_t end = first + header.sliceBlocks[s];
        // Example: counts 100, 50 and block 120 give slice 1 with first block 100.
        if (block < end) return BlockPlace{static_cast<uint32_t>(s), static_cast<uint32_t>(first)};
        first = end;
    }
    // A block past the sum of the slice counts, possible only in an inconsistent header, has no
    // slice.
    return std::nullopt;
}

}  // namespace keldrin
