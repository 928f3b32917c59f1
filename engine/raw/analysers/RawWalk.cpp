#include "engine/raw/analysers/RawWalk.h"

#include <algorithm>
#include <cstring>

#include "platform/Worker.h"
#include "shared/ScanSettings.h"

namespace keldrin::rawwalk {
namespace {

uint8_t Lower(uint8_t c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c;
}

bool ReadN(CRawByteReader& reader, int64_t offset, uint8_t* out, size_t count) {
    return offset >= 0 && reader.ReadBytes(offset, out, count);
}

}  // namespace

int64_t MaxFileSize() {
    const int64_t max = GetScanSettings().raw.maxFileSize;
    return max > 0 ? max : 0;
}

bool detail::SameText(const uint8_t* bytes, const char* text, size_t length, bool caseless) {
    for (size_t i = 0; i < length; ++i) {
        const uint8_t a = bytes[i];
        const uint8_t b = static_cast<uint8_t>(text[i]);
        if (caseless ? Lower(a) != Lower(b) : a != b) return false;
    }
    return true;
}

bool ReadU8(CRawByteReader& reader, int64_t offset, uint32_t& value) {
    uint8_t b[1];
    if (!ReadN(reader, offset, b, 1)) return false;
    value = b[0];
    return true;
}
bool ReadLe16(CRawByteReader& reader, int64_t offset, uint32_t& value) {
    uint8_t b[2];
    if (!ReadN(reader, offset, b, 2)) return false;
    value = LeReader(b).U16(0);
    return true;
}
bool ReadBe16(CRawByteReader& reader, int64_t offset, uint32_t& value) {
    uint8_t b[2];
    if (!ReadN(reader, offset, b, 2)) return false;
    value = LeReader(b).Be16(0);
    return true;
}
bool ReadLe32(CRawByteReader& reader, int64_t offset, uint32_t& value) {
    uint8_t b[4];
    if (!ReadN(reader, offset, b, 4)) return false;
    value = LeReader(b).U32(0);
    return true;
}
bool ReadBe32(CRawByteReader& reader, int64_t offset, uint32_t& value) {
    uint8_t b[4];
    if (!ReadN(reader, offset, b, 4)) return false;
    value = LeReader(b).Be32(0);
    return true;
}

bool MatchAt(CRawByteReader& reader, int64_t offset, const char* text, size_t length, bool caseless) {
    uint8_t buffer[64];
    if (length > sizeof(buffer) || !ReadN(reader, offset, buffer, length)) return false;
    return SameBytes(buffer, text, length, caseless);
}

void WalkPump::Step() {
    if (++count_ >= every_) {
        count_ = 0;
        platform::PumpMessages();
    }
}

int FindEndMarker(CRawByteReader& reader, std::span<const uint8_t> marker, int64_t limit, int64_t& size) {
    if (limit <= 0) limit = MaxFileSize();
    const size_t length = marker.size();
    if (length == 0 || length > 64) return 0;
    const auto* text = reinterpret_cast<const char*>(marker.data());
    WalkPump pump(512);
    for (int64_t pos = 0;; ++pos) {
        if (pos > limit) {
            size = pos;
            return 1;
        }
        const uint8_t* p = reader.GetByte(pos);
        if (!p) return 0;
        std::span<const uint8_t> here(p, reader.GetAvailable(pos));
        uint8_t local[64];
        if (here.size() < length) {
            if (!reader.ReadBytes(pos, local, length)) return 0;
            here = std::span<const uint8_t>(local, length);
        }
        if (SameBytes(here, text, length, true)) {
            size = pos + static_cast<int64_t>(length);
            return 1;
        }
        pump.Step();
    }
}

int FindBytes(CRawByteReader& reader, std::span<const uint8_t> pattern, int64_t from, int64_t limit,
              int64_t& found) {
    const size_t length = pattern.size();
    if (length == 0 || length > 64 || from < 0) return 0;
    WalkPump pump(512);
    for (int64_t pos = from; pos <= limit;) {
        const uint8_t* p = reader.GetByte(pos);
        if (!p) return 0;
        // Whole windows at a time: most bytes are not even the pattern's first.
        const size_t available = reader.GetAvailable(pos);
        const void* hit = std::memchr(p, pattern[0], available);
        if (!hit) {
            pos += static_cast<int64_t>(available);
            pump.Step();
            continue;
        }
        pos += static_cast<const uint8_t*>(hit) - p;
        if (pos > limit) return 0;
        uint8_t local[64];
        if (!reader.ReadBytes(pos, local, length)) return 0;
        if (std::memcmp(local, pattern.data(), length) == 0) {
            found = pos;
            return 1;
        }
        ++pos;
        pump.Step();
    }
    return 0;
}

int64_t AfterLineBreak(CRawByteReader& reader, int64_t end) {
    uint32_t c = 0;
    if (ReadU8(reader, end, c) && c == '\r') ++end;
    if (ReadU8(reader, end, c) && c == '\n') ++end;
    return end;
}

int EndAtSourceEnd(CRawByteReader& reader, int64_t reached, CRawFileInfo& candidate) {
    int64_t size = reader.BytesToSourceEnd();
    if (size <= 0 || reached < size) return 0;
    const int64_t max = MaxFileSize();
    if (max > 0 && size > max) size = max;
    return Decide(candidate, size, kRawTruncated);
}

bool JoinedView::ReadSectors(void* buffer, int64_t first, int64_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const bool before = first < firstEnd_;
        const int64_t n = before ? std::min(count, firstEnd_ - first) : count;
        if (!device_->ReadSectors(out, before ? first : first + gap_, n)) return false;
        out += n * kSectorSize;
        first += n;
        count -= n;
    }
    return true;
}

}  // namespace keldrin::rawwalk
