// The little-endian byte form in which the scan's NTFS candidates and working lists are kept in
// a scan-state file: a writer that appends and a reader that remembers whether everything fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace keldrin::ntfs {

class ScanStateWriter {
  public:
    explicit ScanStateWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Put(uint64_t value, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i) out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void U8(uint8_t v) { Put(v, 1); }
    void U32(uint32_t v) { Put(v, 4); }
    void I64(int64_t v) { Put(static_cast<uint64_t>(v), 8); }

  private:
    std::vector<uint8_t>& out_;
};

// Reads past the end give 0 and leave Ok() false for good.
class ScanStateReader {
  public:
    explicit ScanStateReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint64_t Get(size_t bytes) {
        if (!ok_ || bytes_.size() - position_ < bytes) {
            ok_ = false;
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i) value |= uint64_t{bytes_[position_ + i]} << (8 * i);
        position_ += bytes;
        return value;
    }
    uint8_t U8() { return static_cast<uint8_t>(Get(1)); }
    uint32_t U32() { return static_cast<uint32_t>(Get(4)); }
    int64_t I64() { return static_cast<int64_t>(Get(8)); }

    bool Ok() const { return ok_; }
    size_t Position() const { return position_; }
    size_t Left() const { return bytes_.size() - position_; }

  private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
    bool ok_ = true;
};

}  // namespace keldrin::ntfs
