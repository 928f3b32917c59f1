/*
 * Drives liblzma's alone encoder and decoder through the ICompressor and IDecompressor calls. Each
 * wrapper sets up its lzma_stream once in the constructor and frees it only in the destructor.
 * Init re-runs the coder's setup on that same stream, and End does nothing, so the coder's memory
 * stays between blocks. CodeResult turns every lzma_ret into 0, kStreamEnd or one of this file's
 * negative codes.
 */
#include "engine/compress/LZMACompressor.h"

#include <lzma.h>

#include <algorithm>

namespace keldrin {
namespace {

constexpr int kBadCall = -1;
constexpr int kInitFailed = -2;
constexpr int kDataError = -4;
constexpr int kNoMemory = -5;
constexpr uint32_t kFastBytes = 64;
// The writer's 8 MiB dictionary and the decoder's own state, with room to spare.
constexpr uint64_t kDecoderMemoryLimit = 32u << 20;

// LZMA_BUF_ERROR, where no progress was possible, counts as a bad call together with
// LZMA_PROG_ERROR; every other failure, format and data errors among them, becomes kDataError.
int CodeResult(lzma_ret rc) {
    switch (rc) {
        case LZMA_OK:
            return 0;
        case LZMA_STREAM_END:
            return kStreamEnd;
        case LZMA_MEM_ERROR:
        case LZMA_MEMLIMIT_ERROR:
            return kNoMemory;
        case LZMA_BUF_ERROR:
        case LZMA_PROG_ERROR:
            return kBadCall;
        default:
            return kDataError;
    }
}

}  // namespace

struct CLZMACompressor::Stream : lzma_stream {};

CLZMACompressor::CLZMACompressor() : stream_(std::make_unique<Stream>()) {
    // LZMA_STREAM_INIT must be in place before the first liblzma call on the stream.
    static_cast<lzma_stream&>(*stream_) = LZMA_STREAM_INIT;
}

CLZMACompressor::~CLZMACompressor() {
    lzma_end(stream_.get());
}

int CLZMACompressor::Init(int level, int parameter) {
    lzma_options_lzma options{};
    // lzma_lzma_preset answers true on failure; the level is clamped first, so 12 is taken as
    // preset 9.
    if (lzma_lzma_preset(&options, static_cast<uint32_t>(std::clamp(level, 0, 9)))) return kInitFailed;
    // A negative parameter counts as 0, and anything below liblzma's smallest dictionary is raised
    // to it; kLzmaDictionarySize (8388608) passes unchanged.
    options.dict_size = std::max<uint32_t>(LZMA_DICT_SIZE_MIN, static_cast<uint32_t>(std::max(parameter, 0)));
    options.mode = LZMA_MODE_NORMAL;
    options.mf = LZMA_MF_BT4;
    // kFastBytes is the nice length: once a match this long is found, no longer one is sought.
    options.nice_len = kFastBytes;
    // On the same stream liblzma keeps its buffers when the sizes match, so later blocks only reset.
    const lzma_ret rc = lzma_alone_encoder(stream_.get(), &options);
    live_ = rc == LZMA_OK;
    if (rc == LZMA_OK) return 0;
    return rc == LZMA_MEM_ERROR ? kNoMemory : kInitFailed;
}

void CLZMACompressor::End() {
    // The coder's memory is kept for the next block.
}

int CLZMACompressor::Compress(bool finish) {
    if (!live_) return kBadCall;
    // LZMA_FINISH writes the end marker, which the alone framing needs because its header leaves
    // the length unknown.
    return CodeResult(lzma_code(stream_.get(), finish ? LZMA_FINISH : LZMA_RUN));
}

void CLZMACompressor::SetInput(const uint8_t* data, size_t length) {
    stream_->next_in = data;
    stream_->avail_in = length;
}

void CLZMACompressor::SetOutput(uint8_t* buffer, size_t length) {
    stream_->next_out = buffer;
    stream_->avail_out = length;
}

uint8_t* CLZMACompressor::GetNextOut() {
    return stream_->next_out;
}

size_t CLZMACompressor::GetAvailIn() {
    return stream_->avail_in;
}

size_t CLZMACompressor::GetAvailOut() {
    return stream_->avail_out;
}

const char* CLZMACompressor::GetErrorText(int code) {
    switch (code) {
        case kNoMemory:
            return "not enough memory";
        case kDataError:
            return "input/output error";
        case -3:
            return "thread synchronization error";
        case kInitFailed:
            return "initialization failed";
        case kBadCall:
            return "bad call";
        default:
            return "unknown error";
    }
}

struct CLZMADecompressor::Stream : lzma_stream {};

CLZMADecompressor::CLZMADecompressor() : stream_(std::make_unique<Stream>()) {
    static_cast<lzma_stream&>(*stream_) = LZMA_STREAM_INIT;
}

CLZMADecompressor::~CLZMADecompressor() {
    lzma_end(stream_.get());
}

int CLZMADecompressor::Init() {
    // Running this on the same stream resets it; kDecoderMemoryLimit makes the decoder refuse a
    // header whose needs exceed 32 MiB in all.
    const lzma_ret rc = lzma_alone_decoder(stream_.get(), kDecoderMemoryLimit);
    live_ = rc == LZMA_OK;
    return rc == LZMA_OK ? 0 : kInitFailed;
}

void CLZMADecompressor::SetInput(const uint8_t* data, size_t length) {
    stream_->next_in = data;
    stream_->avail_in = length;
}

void CLZMADecompressor::SetOutput(uint8_t* buffer, size_t length) {
    stream_->next_out = buffer;
    stream_->avail_out = length;
}

size_t CLZMADecompressor::GetAvailOut() {
    return stream_->avail_out;
}

size_t CLZMADecompressor::GetAvailIn() {
    return stream_->avail_in;
}

int CLZMADecompressor::Decompress() {
    if (!live_) return kBadCall;
    return CodeResult(lzma_code(stream_.get(), LZMA_RUN));
}

}  // namespace keldrin
