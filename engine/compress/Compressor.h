// One compressed block of a disk image goes through a compressor of this shape: set the input and
// the output room, call Compress until the input is taken, then once more with finish. The
// decompressor is the mirror image. Init and End bracket each block; the wrappers keep their
// library's stream between blocks, so a block costs a reset rather than a new allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace keldrin {

// The compression type field of an image header.
enum class CompressionType : uint32_t { kNone = 0, kBzip2 = 1, kZlib = 2, kLzma = 3 };

// "none", "bzip2", "zlib", "lzma"; "unknown" for any other value.
const char* CompressionTypeName(uint32_t type);

// Compress and Decompress answer a negative error code, 0 while the stream goes on, or
// kStreamEnd once the whole stream has been written (read).
inline constexpr int kStreamEnd = 1;

class ICompressor {
  public:
    virtual ~ICompressor() = default;
    // level is the method's own (deflate level, bzip2 block size in 100 kB, LZMA preset);
    // parameter is the LZMA dictionary size. 0 or a negative error.
    virtual int Init(int level, int parameter) = 0;
    virtual void End() = 0;
    virtual int Compress(bool finish) = 0;
    virtual void SetInput(const uint8_t* data, size_t length) = 0;
    virtual void SetOutput(uint8_t* buffer, size_t length) = 0;
    virtual uint8_t* GetNextOut() = 0;
    virtual size_t GetAvailIn() = 0;
    virtual size_t GetAvailOut() = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetErrorText(int code) = 0;
};

class IDecompressor {
  public:
    virtual ~IDecompressor() = default;
    virtual int Init() = 0;
    virtual void SetInput(const uint8_t* data, size_t length) = 0;
    virtual void SetOutput(uint8_t* buffer, size_t length) = 0;
    virtual size_t GetAvailOut() = 0;
    // How much of the input is left; a block is whole only when its stream ends with none left.
    virtual size_t GetAvailIn() = 0;
    virtual int Decompress() = 0;
    virtual void End() = 0;
};

// The compressor of a header's type: null for none and for a type not known.
std::unique_ptr<ICompressor> MakeCompressor(uint32_t type);
std::unique_ptr<IDecompressor> MakeDecompressor(uint32_t type);

}  // namespace keldrin
