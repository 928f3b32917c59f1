// Shared pieces of the analysers' walks: the first sector and the bytes read from a file as
// LeReader, checked reads through a CRawByteReader, the bound every walk obeys, and a pump that
// keeps the interface alive during long walks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "engine/bytes/LeReader.h"
#include "engine/devices/StorageDevice.h"
#include "engine/raw/RawByteReader.h"
#include "engine/raw/RawFileInfo.h"

namespace keldrin::rawwalk {

// The maximal file size of the RAW settings; every walk stops before passing it.
int64_t MaxFileSize();

// The sector an analyser's CheckSignature is given (kSectorSize bytes), read through LeReader.
inline LeReader SectorBytes(const uint8_t* sector) {
    return LeReader({sector, static_cast<size_t>(kSectorSize)});
}

namespace detail {
// The comparison behind SameBytes, once the bytes are known to be there.
bool SameText(const uint8_t* bytes, const char* text, size_t length, bool caseless);
}  // namespace detail

// True when bytes begins with the length bytes of text, letters compared without case when
// caseless is set; false when bytes is shorter. Inline, so that the check folds away for the fixed
// offsets of a sector.
inline bool SameBytes(std::span<const uint8_t> bytes, const char* text, size_t length, bool caseless) {
    return bytes.size() >= length && detail::SameText(bytes.data(), text, length, caseless);
}
inline bool SameBytes(const LeReader& r, size_t offset, const char* text, size_t length, bool caseless) {
    return r.Has(offset, length) && detail::SameText(r.Bytes().data() + offset, text, length, caseless);
}
// True when the bytes at offset equal pattern exactly.
inline bool SameBytes(const LeReader& r, size_t offset, std::span<const uint8_t> pattern) {
    return r.Has(offset, pattern.size()) &&
           std::memcmp(r.Bytes().data() + offset, pattern.data(), pattern.size()) == 0;
}

// Reads that fail cleanly: false (and value untouched) when any byte cannot be read or the
// offset is negative.
bool ReadU8(CRawByteReader& reader, int64_t offset, uint32_t& value);
bool ReadLe16(CRawByteReader& reader, int64_t offset, uint32_t& value);
bool ReadBe16(CRawByteReader& reader, int64_t offset, uint32_t& value);
bool ReadLe32(CRawByteReader& reader, int64_t offset, uint32_t& value);
bool ReadBe32(CRawByteReader& reader, int64_t offset, uint32_t& value);
// True when the bytes at offset can be read and equal text.
bool MatchAt(CRawByteReader& reader, int64_t offset, const char* text, size_t length, bool caseless);

// Calls the message pump once every `every` steps.
class WalkPump {
  public:
    explicit WalkPump(uint32_t every) : every_(every) {}
    void Step();

  private:
    uint32_t every_;
    uint32_t count_ = 0;
};

// Looks for marker (caseless) from the file start. At the first match size is its position plus
// its length; past limit (the maximal file size when 0) size is the position reached. 1 then,
// 0 when the data end before either.
int FindEndMarker(CRawByteReader& reader, std::span<const uint8_t> marker, int64_t limit, int64_t& size);

// Looks for the exact bytes of pattern starting at positions from to limit (inclusive). 1 with
// found set to the first such position, 0 when there is none up to limit or the data end first.
int FindBytes(CRawByteReader& reader, std::span<const uint8_t> pattern, int64_t from, int64_t limit,
              int64_t& found);

// For a walk that found no data at offset reached: when that is the end of the source itself, the
// file ends there, cut (size bounded by the maximal file size, check truncated), and the answer is
// 1; 0 when the data ended before it (unreadable sectors) or only where a scan's view of the
// source does, which decides nothing yet.
int EndAtSourceEnd(CRawByteReader& reader, int64_t reached, CRawFileInfo& candidate);

// end moved over one line break ("\r\n", "\n" or "\r") that follows it, which text formats end
// their files with.
int64_t AfterLineBreak(CRawByteReader& reader, int64_t end);

// The source with a gap cut out, through which a file found in two pieces is read whole: sectors
// from firstEnd on are read gap sectors further on.
class JoinedView final : public IStorageDevice {
  public:
    JoinedView(IStorageDevice* device, int64_t firstEnd, int64_t gap)
        : device_(device), firstEnd_(firstEnd), gap_(gap) {}
    bool ReadSectors(void* buffer, int64_t first, int64_t count) override;
    int64_t GetTotalSectors() override { return device_->GetTotalSectors() - gap_; }
    bool Open() override { return true; }
    bool Close() override { return true; }

  private:
    IStorageDevice* device_;
    int64_t firstEnd_;
    int64_t gap_;
};

// Sets the decided end and check result; answers 1 for the walks to return.
inline int Decide(CRawFileInfo& candidate, int64_t size, uint8_t check) {
    candidate.size = size;
    candidate.check = check;
    return 1;
}

}  // namespace keldrin::rawwalk
