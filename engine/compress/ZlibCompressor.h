// Deflate as a zlib stream (with its header and checksum), one stream per block.
#pragma once

#include <memory>

#include "engine/compress/Compressor.h"

struct z_stream_s;

namespace keldrin {

class CZlibCompressor final : public ICompressor {
  public:
    CZlibCompressor();
    ~CZlibCompressor() override;
    CZlibCompressor(const CZlibCompressor&) = delete;
    CZlibCompressor& operator=(const CZlibCompressor&) = delete;

    // -4 when zlib has no memory for the stream.
    int Init(int level, int parameter) override;
    void End() override;
    int Compress(bool finish) override;
    void SetInput(const uint8_t* data, size_t length) override;
    void SetOutput(uint8_t* buffer, size_t length) override;
    uint8_t* GetNextOut() override;
    size_t GetAvailIn() override;
    size_t GetAvailOut() override;
    const char* GetName() override { return ""; }
    const char* GetErrorText(int code) override;

  private:
    std::unique_ptr<z_stream_s> stream_;
    bool live_ = false;  // deflateInit done; later blocks reset it
    int level_ = 0;
};

class CZlibDecompressor final : public IDecompressor {
  public:
    CZlibDecompressor();
    ~CZlibDecompressor() override;
    CZlibDecompressor(const CZlibDecompressor&) = delete;
    CZlibDecompressor& operator=(const CZlibDecompressor&) = delete;

    int Init() override;
    void SetInput(const uint8_t* data, size_t length) override;
    void SetOutput(uint8_t* buffer, size_t length) override;
    size_t GetAvailOut() override;
    size_t GetAvailIn() override;
    int Decompress() override;
    void End() override {}

  private:
    std::unique_ptr<z_stream_s> stream_;
    bool live_ = false;
};

}  // namespace keldrin
