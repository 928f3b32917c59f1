// LZMA streams in the "alone" framing (13-byte header of properties, dictionary size and an
// unknown length, then the data with its end marker), one per block. liblzma's coder is driven by
// pushing input and pulling output, as zlib's is, so it runs on the caller's thread: the block
// pool of the imaging run gives the parallelism.
#pragma once

#include <memory>

#include "engine/compress/Compressor.h"

namespace keldrin {

// The dictionary size the imaging run passes to every compressor.
inline constexpr int kLzmaDictionarySize = 8388608;

class CLZMACompressor final : public ICompressor {
  public:
    CLZMACompressor();
    ~CLZMACompressor() override;
    CLZMACompressor(const CLZMACompressor&) = delete;
    CLZMACompressor& operator=(const CLZMACompressor&) = delete;

    // Normal mode, the parameter as the dictionary size, 64 fast bytes; -2 when the coder does not
    // start, -5 when it has no memory.
    int Init(int level, int parameter) override;
    void End() override;
    int Compress(bool finish) override;
    void SetInput(const uint8_t* data, size_t length) override;
    void SetOutput(uint8_t* buffer, size_t length) override;
    uint8_t* GetNextOut() override;
    size_t GetAvailIn() override;
    size_t GetAvailOut() override;
    const char* GetName() override { return "lzma"; }
    const char* GetErrorText(int code) override;

  private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
    bool live_ = false;
};

class CLZMADecompressor final : public IDecompressor {
  public:
    CLZMADecompressor();
    ~CLZMADecompressor() override;
    CLZMADecompressor(const CLZMADecompressor&) = delete;
    CLZMADecompressor& operator=(const CLZMADecompressor&) = delete;

    // A header asking for more memory than an image block can need is refused by the coder.
    int Init() override;
    void SetInput(const uint8_t* data, size_t length) override;
    void SetOutput(uint8_t* buffer, size_t length) override;
    size_t GetAvailOut() override;
    size_t GetAvailIn() override;
    int Decompress() override;
    void End() override {}

  private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
    bool live_ = false;
};

}  // namespace keldrin
