// bzip2 streams, one per block. libbz2 has no reset, so each block opens and ends its stream.
#pragma once

#include <memory>

#include "engine/compress/Compressor.h"

namespace keldrin {

class CBzip2Compressor final : public ICompressor {
  public:
    CBzip2Compressor();
    ~CBzip2Compressor() override;
    CBzip2Compressor(const CBzip2Compressor&) = delete;
    CBzip2Compressor& operator=(const CBzip2Compressor&) = delete;

    // level is the block size in 100 kB (1 to 9); -3 when out of memory.
    int Init(int level, int parameter) override;
    void End() override;
    int Compress(bool finish) override;
    void SetInput(const uint8_t* data, size_t length) override;
    void SetOutput(uint8_t* buffer, size_t length) override;
    uint8_t* GetNextOut() override;
    size_t GetAvailIn() override;
    size_t GetAvailOut() override;
    const char* GetName() override { return "bzip2"; }
    const char* GetErrorText(int code) override;

  private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
    bool live_ = false;
    bool finished_ = false;
};

class CBzip2Decompressor final : public IDecompressor {
  public:
    CBzip2Decompressor();
    ~CBzip2Decompressor() override;
    CBzip2Decompressor(const CBzip2Decompressor&) = delete;
    CBzip2Decompressor& operator=(const CBzip2Decompressor&) = delete;

    int Init() override;
    void SetInput(const uint8_t* data, size_t length) override;
    void SetOutput(uint8_t* buffer, size_t length) override;
    size_t GetAvailOut() override;
    size_t GetAvailIn() override;
    int Decompress() override;
    void End() override;

  private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
    bool live_ = false;
};

}  // namespace keldrin
