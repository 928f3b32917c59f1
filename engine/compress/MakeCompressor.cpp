/*
 * Maps a header's compression type to a new coder of that method. kNone and any value outside the
 * enum give null, which CompressBlock and DecompressBlock take as storing blocks raw.
 */
#include "engine/compress/Bzip2Compressor.h"
#include "engine/compress/Compressor.h"
#include "engine/compress/LZMACompressor.h"
#include "engine/compress/ZlibCompressor.h"

namespace keldrin {

std::unique_ptr<ICompressor> MakeCompressor(uint32_t type) {
    switch (static_cast<CompressionType>(type)) {
        case CompressionType::kBzip2:
            return std::make_unique<CBzip2Compressor>();
        case CompressionType::kZlib:
            return std::make_unique<CZlibCompressor>();
        case CompressionType::kLzma:
            return std::make_unique<CLZMACompressor>();
        case CompressionType::kNone:
            break;
    }
    // An unknown type matches no case and ends here with kNone.
    return nullptr;
}

std::unique_ptr<IDecompressor> MakeDecompressor(uint32_t type) {
    switch (static_cast<CompressionType>(type)) {
        case CompressionType::kBzip2:
            return std::make_unique<CBzip2Decompressor>();
        case CompressionType::kZlib:
            return std::make_unique<CZlibDecompressor>();
        case CompressionType::kLzma:
            return std::make_unique<CLZMADecompressor>();
        case CompressionType::kNone:
            break;
    }
    return nullptr;
}

}  // namespace keldrin
