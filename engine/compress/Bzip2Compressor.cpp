/*
 * Wraps libbz2's compress and decompress calls in the ICompressor and IDecompressor shape. Each
 * Init ends any stream still open, zeroes the bz_stream so libbz2 uses its default allocators, and
 * opens a new one. End releases the stream, and the destructor calls End. live_ guards every
 * coding call, and the compressor's finished_ lets a finish that is repeated after the end still
 * answer kStreamEnd.
 */
#include "engine/compress/Bzip2Compressor.h"

#include <bzlib.h>

#include <algorithm>
#include <climits>

namespace keldrin {
namespace {

// libbz2 counts bytes in unsigned int, so a length above UINT_MAX is offered as UINT_MAX.
unsigned Clamp(size_t length) {
    return length > UINT_MAX ? UINT_MAX : static_cast<unsigned>(length);
}

// Passed to BZ2_bzCompressInit as its workFactor.
constexpr int kWorkFactor = 30;

}  // namespace

// Deriving from bz_stream lets the header name Stream without including bzlib.h.
struct CBzip2Compressor::Stream : bz_stream {};

CBzip2Compressor::CBzip2Compressor() : stream_(std::make_unique<Stream>()) {}

CBzip2Compressor::~CBzip2Compressor() {
    End();
}

int CBzip2Compressor::Init(int level, int /*parameter*/) {
    End();
    *stream_ = Stream{};
    // The level becomes the block size in 100 kB steps, clamped so that 0 runs as 1 and 12 as 9;
    // verbosity is 0.
    const int rc = BZ2_bzCompressInit(stream_.get(), std::clamp(level, 1, 9), 0, kWorkFactor);
    live_ = rc == BZ_OK;
    finished_ = false;
    if (rc == BZ_OK) return 0;
    return rc == BZ_MEM_ERROR ? BZ_MEM_ERROR : rc;
}

void CBzip2Compressor::End() {
    if (live_) BZ2_bzCompressEnd(stream_.get());
    live_ = false;
}

int CBzip2Compressor::Compress(bool finish) {
    if (!live_) return BZ_SEQUENCE_ERROR;
    // Once the stream has ended the library is not called again: another finish answers
    // kStreamEnd, and a plain call is a sequence error.
    if (finished_) return finish ? kStreamEnd : BZ_SEQUENCE_ERROR;
    const int rc = BZ2_bzCompress(stream_.get(), finish ? BZ_FINISH : BZ_RUN);
    if (rc == BZ_STREAM_END) {
        finished_ = true;
        return kStreamEnd;
    }
    if (rc == BZ_RUN_OK || rc == BZ_FINISH_OK) return 0;
    // A positive code other than the two progress codes is reported as a sequence error, so
    // callers see only negatives as failures.
    return rc < 0 ? rc : BZ_SEQUENCE_ERROR;
}

void CBzip2Compressor::SetInput(const uint8_t* data, size_t length) {
    stream_->next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
    stream_->avail_in = Clamp(length);
}

void CBzip2Compressor::SetOutput(uint8_t* buffer, size_t length) {
    stream_->next_out = reinterpret_cast<char*>(buffer);
    stream_->avail_out = Clamp(length);
}

uint8_t* CBzip2Compressor::GetNextOut() {
    return reinterpret_cast<uint8_t*>(stream_->next_out);
}

size_t CBzip2Compressor::GetAvailIn() {
    return stream_->avail_in;
}

size_t CBzip2Compressor::GetAvailOut() {
    return stream_->avail_out;
}

const char* CBzip2Compressor::GetErrorText(int code) {
    switch (code) {
        case BZ_CONFIG_ERROR:
            return "config error";
        case BZ_MEM_ERROR:
            return "not enough memory";
        case BZ_PARAM_ERROR:
            return "parameter error - bad call";
        case BZ_SEQUENCE_ERROR:
            return "sequence error - bad call";
        default:
            return "unknown error";
    }
}

struct CBzip2Decompressor::Stream : bz_stream {};

CBzip2Decompressor::CBzip2Decompressor() : stream_(std::make_unique<Stream>()) {}

CBzip2Decompressor::~CBzip2Decompressor() {
    End();
}

int CBzip2Decompressor::Init() {
    End();
    *stream_ = Stream{};
    const int rc = BZ2_bzDecompressInit(stream_.get(), 0, 0);
    live_ = rc == BZ_OK;
    return rc == BZ_OK ? 0 : rc;
}

void CBzip2Decompressor::SetInput(const uint8_t* data, size_t length) {
    stream_->next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
    stream_->avail_in = Clamp(length);
}

void CBzip2Decompressor::SetOutput(uint8_t* buffer, size_t length) {
    stream_->next_out = reinterpret_cast<char*>(buffer);
    stream_->avail_out = Clamp(length);
}

size_t CBzip2Decompressor::GetAvailOut() {
    return stream_->avail_out;
}

size_t CBzip2Decompressor::GetAvailIn() {
    return stream_->avail_in;
}

int CBzip2Decompressor::Decompress() {
    if (!live_) return BZ_SEQUENCE_ERROR;
    const int rc = BZ2_bzDecompress(stream_.get());
    if (rc == BZ_STREAM_END) return kStreamEnd;
    if (rc == BZ_OK) return 0;
    // Any positive code other than the end and BZ_OK is reported as a data error.
    return rc < 0 ? rc : BZ_DATA_ERROR;
}

void CBzip2Decompressor::End() {
    if (live_) BZ2_bzDecompressEnd(stream_.get());
    live_ = false;
}

}  // namespace keldrin
