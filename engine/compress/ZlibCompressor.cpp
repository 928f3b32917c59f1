/*
 * Wraps zlib's deflate and inflate in the ICompressor and IDecompressor shape. The first Init sets
 * up the z_stream and later calls reuse it: they reset it with deflateReset or inflateReset, End
 * leaves it alone, and only the destructor frees it. live_ records that setup succeeded and guards
 * every coding call.
 */
#include "engine/compress/ZlibCompressor.h"

#include <zlib.h>

#include <climits>

namespace keldrin {
namespace {

// zlib's counters are uInt, so a length above UINT_MAX is offered as UINT_MAX.
uInt Clamp(size_t length) {
    return length > UINT_MAX ? UINT_MAX : static_cast<uInt>(length);
}

}  // namespace

CZlibCompressor::CZlibCompressor() : stream_(std::make_unique<z_stream>()) {}

CZlibCompressor::~CZlibCompressor() {
    if (live_) deflateEnd(stream_.get());
}

int CZlibCompressor::Init(int level, int /*parameter*/) {
    // Anything outside -1 to 9 falls back to zlib's default level, so 10 runs as -1.
    if (level < Z_DEFAULT_COMPRESSION || level > Z_BEST_COMPRESSION) level = Z_DEFAULT_COMPRESSION;
    // A reset keeps the stream's level, so a new level needs the stream ended and set up again.
    if (live_ && level == level_) return deflateReset(stream_.get()) == Z_OK ? 0 : Z_STREAM_ERROR;
    if (live_) deflateEnd(stream_.get());
    *stream_ = z_stream{};
    const int rc = deflateInit(stream_.get(), level);
    live_ = rc == Z_OK;
    // Kept even when setup fails; live_ being false then forces a fresh setup next time.
    level_ = level;
    if (rc == Z_OK) return 0;
    return rc == Z_MEM_ERROR ? Z_MEM_ERROR : rc;
}

void CZlibCompressor::End() {
    // The stream is kept for the next block's reset.
}

int CZlibCompressor::Compress(bool finish) {
    if (!live_) return Z_STREAM_ERROR;
    const int rc = deflate(stream_.get(), finish ? Z_FINISH : Z_NO_FLUSH);
    if (rc == Z_STREAM_END) return kStreamEnd;
    // Z_BUF_ERROR is negative and passes through; any other positive code becomes a stream error.
    return rc == Z_OK ? 0 : (rc < 0 ? rc : Z_STREAM_ERROR);
}

void CZlibCompressor::SetInput(const uint8_t* data, size_t length) {
    stream_->next_in = const_cast<Bytef*>(data);
    stream_->avail_in = Clamp(length);
}

void CZlibCompressor::SetOutput(uint8_t* buffer, size_t length) {
    stream_->next_out = buffer;
    stream_->avail_out = Clamp(length);
}

uint8_t* CZlibCompressor::GetNextOut() {
    return stream_->next_out;
}

size_t CZlibCompressor::GetAvailIn() {
    return stream_->avail_in;
}

size_t CZlibCompressor::GetAvailOut() {
    return stream_->avail_out;
}

const char* CZlibCompressor::GetErrorText(int code) {
    switch (code) {
        case Z_VERSION_ERROR:
            return "version error";
        case Z_BUF_ERROR:
            return "buffer error - bad call";
        case Z_MEM_ERROR:
            return "not enough memory";
        case Z_DATA_ERROR:
            return "data error";
        case Z_STREAM_ERROR:
            return "invalid stream - bad call";
        default:
            return "unknown error";
    }
}

CZlibDecompressor::CZlibDecompressor() : stream_(std::make_unique<z_stream>()) {}

CZlibDecompressor::~CZlibDecompressor() {
    if (live_) inflateEnd(stream_.get());
}

int CZlibDecompressor::Init() {
    // The first Init sets up the stream, and each later one only resets it for the next block.
    if (live_) return inflateReset(stream_.get()) == Z_OK ? 0 : Z_STREAM_ERROR;
    *stream_ = z_stream{};
    const int rc = inflateInit(stream_.get());
    live_ = rc == Z_OK;
    return rc == Z_OK ? 0 : rc;
}

void CZlibDecompressor::SetInput(const uint8_t* data, size_t length) {
    stream_->next_in = const_cast<Bytef*>(data);
    stream_->avail_in = Clamp(length);
}

void CZlibDecompressor::SetOutput(uint8_t* buffer, size_t length) {
    stream_->next_out = buffer;
    stream_->avail_out = Clamp(length);
}

size_t CZlibDecompressor::GetAvailOut() {
    return stream_->avail_out;
}

size_t CZlibDecompressor::GetAvailIn() {
    return stream_->avail_in;
}

int CZlibDecompressor::Decompress() {
    if (!live_) return Z_STREAM_ERROR;
    const int rc = inflate(stream_.get(), Z_NO_FLUSH);
    if (rc == Z_STREAM_END) return kStreamEnd;
    if (rc == Z_OK) return 0;
    return rc < 0 ? rc : Z_DATA_ERROR;  // Z_NEED_DICT: not a stream of ours
}

}  // namespace keldrin
