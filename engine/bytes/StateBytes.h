// The little-endian byte form in which trees, properties and scan results are kept in a scan-state
// file: an appender that builds one record in memory, and a source that reads records back field by
// field from wherever the bytes come from (a span, a compressed section) and remembers whether
// everything was there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace keldrin {

class StateAppender {
  public:
    explicit StateAppender(std::vector<uint8_t>& out) : out_(out) {}
    void Put(uint64_t value, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i) out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void U8(uint8_t v) { Put(v, 1); }
    void U16(uint16_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void U64(uint64_t v) { Put(v, 8); }
    void I64(int64_t v) { Put(static_cast<uint64_t>(v), 8); }
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + size);
    }

  private:
    std::vector<uint8_t>& out_;
};

// Reads past the end give zeros and leave Ok() false for good; a reader checks Ok() once after a
// record rather than after every field.
class StateSource {
  public:
    virtual ~StateSource() = default;

    uint8_t U8() { return static_cast<uint8_t>(Get(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Get(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Get(4)); }
    uint64_t U64() { return Get(8); }
    int64_t I64() { return static_cast<int64_t>(Get(8)); }
    // size bytes into out; zeros and false when they are not all there.
    bool Bytes(void* out, size_t size) {
        if (ok_ && Fetch(out, size)) return true;
        ok_ = false;
        if (size > 0) std::memset(out, 0, size);  // an empty buffer may have no address
        return false;
    }
    // A string of size bytes; empty (and not Ok) when they are not all there. Callers bound size
    // before asking, so a damaged length cannot ask for gigabytes.
    std::string String(size_t size) {
        std::string text(size, '\0');
        if (!Bytes(text.data(), size)) text.clear();
        return text;
    }

    bool Ok() const { return ok_; }
    void Fail() { ok_ = false; }

  protected:
    // For a source that starts over (a stream opened again).
    void ResetSource() { ok_ = true; }
    // Copies exactly size bytes or answers false.
    virtual bool Fetch(void* out, size_t size) = 0;

  private:
    uint64_t Get(size_t bytes) {
        uint8_t raw[8] = {};
        if (!Bytes(raw, bytes)) return 0;
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i) value |= uint64_t{raw[i]} << (8 * i);
        return value;
    }

    bool ok_ = true;
};

// Over bytes in memory.
class SpanStateSource final : public StateSource {
  public:
    explicit SpanStateSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    size_t Position() const { return position_; }
    size_t Left() const { return bytes_.size() - position_; }
    // A 64-bit count of records of at least each bytes; fails (0) when the bytes left cannot hold
    // them, so a damaged count never asks for memory.
    uint64_t Count(size_t each) {
        const uint64_t n = U64();
        if (!Ok() || (each > 0 && n > Left() / each)) {
            Fail();
            return 0;
        }
        return n;
    }

  protected:
    bool Fetch(void* out, size_t size) override {
        if (Left() < size) return false;
        if (size) std::memcpy(out, bytes_.data() + position_, size);
        position_ += size;
        return true;
    }

  private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

}  // namespace keldrin
