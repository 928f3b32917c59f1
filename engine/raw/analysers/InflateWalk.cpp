#include "engine/raw/analysers/InflateWalk.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin::rawwalk {

namespace {

class Inflater {
  public:
    explicit Inflater(int windowBits) { ok_ = inflateInit2(&z_, windowBits) == Z_OK; }
    ~Inflater() {
        if (ok_) inflateEnd(&z_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    bool Ok() const { return ok_; }
    z_stream& Stream() { return z_; }

  private:
    z_stream z_{};
    bool ok_ = false;
};

}  // namespace

InflateResult InflateFrom(CRawByteReader& reader, int64_t from, int64_t limit, int windowBits) {
    InflateResult result;
    result.end = from;
    Inflater inflater(windowBits);
    if (!inflater.Ok() || from < 0) return result;
    z_stream& z = inflater.Stream();
    const bool wantCrc = windowBits < 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    Bytef out[32768];
    int64_t fed = from;  // the offset after the bytes handed to zlib
    WalkPump pump(4);
    for (;;) {
        if (z.avail_in == 0) {
            // Only here, with no input pending: what the pump runs may use this thread's window.
            pump.Step();
            if (fed >= limit) {
                result.outcome = InflateOutcome::kTooLong;
                result.end = fed;
                return result;
            }
            const uint8_t* p = reader.GetByte(fed);
            if (!p) {
                result.outcome = InflateOutcome::kNoData;
                result.end = fed;
                return result;
            }
            const int64_t n = std::min<int64_t>(
                {static_cast<int64_t>(reader.GetAvailable(fed)), limit - fed, int64_t{UINT_MAX}});
            z.next_in = const_cast<Bytef*>(p);
            z.avail_in = static_cast<uInt>(n);
            fed += n;
        }
        z.next_out = out;
        z.avail_out = sizeof out;
        const int r = inflate(&z, Z_NO_FLUSH);
        const size_t produced = sizeof out - z.avail_out;
        result.inflated += produced;
        if (wantCrc && produced > 0) crc = crc32(crc, out, static_cast<uInt>(produced));
        result.end = fed - z.avail_in;
        if (r == Z_STREAM_END) {
            result.outcome = InflateOutcome::kEnd;
            result.crc = static_cast<uint32_t>(crc);
            return result;
        }
        // Z_BUF_ERROR: no progress was possible, which only more input can change.
        if (r != Z_OK && !(r == Z_BUF_ERROR && z.avail_in == 0)) {
            result.outcome = InflateOutcome::kBroken;
            // A gzip member whose data all came out but whose CRC-32 fails still ends after its
            // length field, which zlib did not read.
            if (r == Z_DATA_ERROR && z.msg && std::strcmp(z.msg, "incorrect data check") == 0 &&
                windowBits > 15)
                result.end += 4;
            return result;
        }
    }
}

}  // namespace keldrin::rawwalk
