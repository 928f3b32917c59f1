#include "engine/ntfs/FileRecord.h"

#include <algorithm>
#include <utility>

#include "engine/bytes/LeReader.h"
#include "engine/ntfs/Fixup.h"
#include "engine/ntfs/NtfsLayout.h"
#include "engine/ntfs/NtfsRuns.h"
#include "engine/ntfs/Rejection.h"

namespace keldrin::ntfs {
namespace {

constexpr size_t kMaxUpdateSequenceCount = 16;
// The array follows the header, the short one of records written before NTFS 3.1 included.
constexpr size_t kMinUpdateSequenceOffset = file_record::kShortHeaderSize;
constexpr size_t kMaxUpdateSequenceOffset = 256;

// The bytes of the record the attributes may occupy: its length, narrowed to the bytes allocated
// and then the bytes in use when those lie between the first attribute and the end.
size_t WalkLimit(const LeReader& r, size_t firstAttribute) {
    size_t limit = r.Size();
    const size_t allocated = r.U32(file_record::kBytesAllocated);
    if (allocated >= firstAttribute && allocated <= limit) limit = allocated;
    const size_t inUse = r.U32(file_record::kBytesInUse);
    if (inUse > firstAttribute && inUse <= limit) limit = inUse;
    return limit;
}

// The attribute's own header and value, or mapping pairs, lie inside its length.
bool IsSoundAttribute(const Attribute& a) {
    const size_t length = a.Bytes().size();
    if (a.IsResident()) {
        return length >= resident_header::kHeaderSize && length >= size_t{a.ValueOffset()} + a.ValueLength();
    }
    return length >= non_resident_header::kHeaderSize && length >= a.MappingPairsOffset();
}

// The walk itself, with the visitor inlined: the reader's own searches run it several times for
// every record of a volume. why, when given, learns where a malformed attribute lies.
template <typename Visit>
bool Walk(std::span<const uint8_t> record, Visit&& visit, Rejection* why = nullptr) {
    const auto malformed = [why](size_t offset, const char* reason) {
        if (why) *why = {offset, reason};
        return false;
    };
    const LeReader r(record);
    if (!r.Has(0, file_record::kHeaderSize)) return malformed(0, "shorter than its header");
    size_t offset = r.U16(file_record::kFirstAttribute);
    const size_t limit = WalkLimit(r, offset);
    while (limit >= attribute_header::kEndMarkerRoom && offset < limit - attribute_header::kEndMarkerRoom) {
        if (r.U32(offset + attribute_header::kType) == kAttrEnd) return true;
        if (limit - offset < attribute_header::kCommonSize)
            return malformed(offset, "an attribute header cut short by the record's end");
        const uint32_t length = r.U32(offset + attribute_header::kLength);
        // A zero length cannot lead anywhere: it ends the list like the marker does.
        if (length == 0) return true;
        if (length > limit - offset) return malformed(offset, "an attribute runs past the record's end");
        const Attribute a(record.subspan(offset, length), offset);
        if (!IsSoundAttribute(a))
            return malformed(offset, "an attribute's header or value runs past its length");
        if (!visit(a)) return true;
        offset += length;
    }
    return true;
}

// The header fields that must hold before the fix-up is tried.
Verdict CheckHeader(std::span<const uint8_t> record, Rejection& why) {
    const LeReader r(record);
    if (r.U32(multi_sector::kSignature) != file_record::kFileSignature) return Verdict::kNotThisFormat;
    if (!r.Has(0, file_record::kHeaderSize)) {
        why = {0, "shorter than its header"};
        return Verdict::kDamaged;
    }
    const size_t count = r.U16(multi_sector::kArrayCount);
    if (count > kMaxUpdateSequenceCount) {
        why = {multi_sector::kArrayCount, "more than 16 update-sequence entries"};
        return Verdict::kDamaged;
    }
    if (count > 0 && count - 1 > record.size() / multi_sector::kStride) {
        why = {multi_sector::kArrayCount, "more update-sequence entries than strides"};
        return Verdict::kDamaged;
    }
    const size_t usaOffset = r.U16(multi_sector::kArrayOffset);
    if (usaOffset < kMinUpdateSequenceOffset || usaOffset > kMaxUpdateSequenceOffset) {
        why = {multi_sector::kArrayOffset, "update-sequence array outside bytes 42 to 256"};
        return Verdict::kDamaged;
    }
    return Verdict::kValid;
}

// Every attribute of the record as it stands is sound, and so are its data runs. Names are not
// judged: Linux writes characters Windows forbids (and even "/") into POSIX names, and such a
// file is as much worth listing as any. index, when given, receives where the attributes start;
// why, where the first unsound one lies.
bool HasSoundAttributes(std::span<const uint8_t> record, FileRecord::AttributeIndex* index, Rejection& why) {
    FileRecord::AttributeIndex found;
    bool sound = true;
    bool overflow = false;
    const bool walked = Walk(
        record,
        [&](const Attribute& a) {
            if (a.Type() == kAttrData && !a.IsResident() && !IsValidMappingPairs(a.MappingPairs())) {
                why = {a.Offset(), "the runs of a $DATA are not valid"};
                sound = false;
            }
            if (found.count < found.offsets.size()) {
                found.offsets[found.count++] = static_cast<uint16_t>(a.Offset());
            } else {
                overflow = true;
            }
            return sound;
        },
        &why);
    if (!walked || !sound) return false;
    if (index) {
        *index = found;
        index->complete = !overflow;
    }
    return true;
}

// The number the record gives itself, for the log; -1 in the short header, which has none.
int64_t OwnNumber(std::span<const uint8_t> record) {
    const LeReader r(record);
    if (r.U16(multi_sector::kArrayOffset) < file_record::kHeaderSize) return -1;
    return r.U32(file_record::kRecordNumber);
}

void TraceDamage(std::span<const uint8_t> record, const Rejection& why) {
    TraceRejected("FILE record", OwnNumber(record), why);
}

}  // namespace

bool IsUsableRecordSize(uint32_t bytes) {
    return bytes >= 512 && bytes <= 65536 && bytes % 512 == 0;
}

bool WalkAttributes(std::span<const uint8_t> record, const std::function<bool(const Attribute&)>& visit) {
    return Walk(record, visit);
}

Verdict CheckFileRecord(std::span<uint8_t> record) {
    Rejection why;
    const Verdict header = CheckHeader(record, why);
    if (header == Verdict::kValid) {
        // A fix-up that does not match still leaves the attributes to be judged.
        const ScopedFixup fixup(record);
        if (HasSoundAttributes(record, nullptr, why)) return Verdict::kValid;
    } else if (header == Verdict::kNotThisFormat) {
        return header;
    }
    TraceDamage(record, why);
    return Verdict::kDamaged;
}

bool IsValidFileRecord(std::span<uint8_t> record) {
    return CheckFileRecord(record) == Verdict::kValid;
}

std::span<const uint8_t> FindRemovedFileName(std::span<const uint8_t> record) {
    constexpr size_t kAlign = 8;        // attributes start on 8-byte boundaries
    constexpr int64_t kRootFolder = 5;  // no user file names a lower parent
    constexpr size_t kMaxNameUnits = 255;
    const LeReader r(record);
    if (!r.Has(0, file_record::kHeaderSize)) return {};
    const size_t first = r.U16(file_record::kFirstAttribute);
    const size_t inUse = r.U32(file_record::kBytesInUse);
    if (first < file_record::kHeaderSize || inUse > record.size()) return {};
    // The end marker stands where the removed attribute began, or before it.
    size_t from =
        inUse >= first + attribute_header::kEndMarkerRoom ? inUse - attribute_header::kEndMarkerRoom : first;
    from -= from % kAlign;
    for (size_t at = std::max(from, first); r.Has(at, resident_header::kHeaderSize); at += kAlign) {
        const size_t valueLength = r.U32(at + resident_header::kValueLength);
        if (r.U16(at + resident_header::kValueOffset) != resident_header::kHeaderSize ||
            valueLength <= file_name::kHeaderSize || valueLength > file_name::kHeaderSize + 2 * kMaxNameUnits)
            continue;
        const auto value = r.Sub(at + resident_header::kHeaderSize, valueLength);
        if (value.empty()) continue;
        const LeReader v(value);
        const size_t units = v.U8(file_name::kNameLength);
        if (units == 0 || valueLength != file_name::kHeaderSize + 2 * units ||
            v.U8(file_name::kNameSpace) > kNameWin32AndDos ||
            RecordNumberOf(v.U64(file_name::kParentReference)) < kRootFolder)
            continue;
        bool whole = true;
        for (size_t i = 0; i < units && whole; ++i) whole = v.U16(file_name::kName + 2 * i) != 0;
        if (whole) return value;
    }
    return {};
}

FileRecord::FileRecord(std::span<uint8_t> buffer, bool copy) {
    Open(buffer, copy);
}

FileRecord::FileRecord(std::span<const uint8_t> buffer) {
    copy_.assign(buffer.begin(), buffer.end());
    Open(copy_, false);
    inPlace_ = false;
}

FileRecord::~FileRecord() {
    Release();
}

FileRecord::FileRecord(FileRecord&& other) noexcept {
    *this = std::move(other);
}

FileRecord& FileRecord::operator=(FileRecord&& other) noexcept {
    if (this == &other) return *this;
    Release();
    const bool valid = !other.view_.empty();
    inPlace_ = other.inPlace_;
    fixedUp_ = other.fixedUp_;
    index_ = other.index_;
    copy_ = std::move(other.copy_);
    if (valid) view_ = inPlace_ ? other.view_ : std::span<uint8_t>(copy_);
    other.copy_.clear();
    other.view_ = {};
    other.inPlace_ = false;
    other.fixedUp_ = false;
    other.index_ = {};
    return *this;
}

void FileRecord::Open(std::span<uint8_t> buffer, bool copy) {
    std::span<uint8_t> target = buffer;
    if (copy) {
        copy_.assign(buffer.begin(), buffer.end());
        target = copy_;
    }
    Rejection why;
    const Verdict header = CheckHeader(target, why);
    if (header != Verdict::kValid) {
        if (header == Verdict::kDamaged) TraceDamage(target, why);
        copy_.clear();
        return;
    }
    // The record is judged as it is viewed: fixed up when the fix-up matches.
    const bool fixedUp = ApplyFixup(target);
    if (!HasSoundAttributes(target, &index_, why)) {
        TraceDamage(target, why);
        if (fixedUp) RevertFixup(target);
        index_ = {};
        copy_.clear();
        return;
    }
    view_ = target;
    inPlace_ = !copy;
    fixedUp_ = fixedUp;
}

void FileRecord::Release() {
    if (inPlace_ && fixedUp_) RevertFixup(view_);
    view_ = {};
    copy_.clear();
    inPlace_ = false;
    fixedUp_ = false;
    index_ = {};
}

uint16_t FileRecord::GetFlags() const {
    return LeReader(view_).U16(file_record::kFlags);
}
uint64_t FileRecord::GetBaseReference() const {
    return LeReader(view_).U64(file_record::kBaseReference);
}
uint64_t FileRecord::GetLsn() const {
    return LeReader(view_).U64(file_record::kLsn);
}
uint16_t FileRecord::GetSequenceNumber() const {
    return LeReader(view_).U16(file_record::kSequenceNumber);
}
uint16_t FileRecord::GetHardLinkCount() const {
    return LeReader(view_).U16(file_record::kHardLinkCount);
}
uint32_t FileRecord::GetBytesInUse() const {
    return LeReader(view_).U32(file_record::kBytesInUse);
}
uint32_t FileRecord::GetBytesAllocated() const {
    return LeReader(view_).U32(file_record::kBytesAllocated);
}

int64_t FileRecord::GetRecordNumber() const {
    const LeReader r(view_);
    // An array placed before the end of the long header leaves no room for the number.
    if (view_.empty() || r.U16(multi_sector::kArrayOffset) < file_record::kHeaderSize) return -1;
    return r.U32(file_record::kRecordNumber);
}

std::optional<Attribute> FileRecord::FindAttribute(uint32_t type, int index, int64_t* recordSector) const {
    if (recordSector) *recordSector = -1;
    std::optional<Attribute> found;
    if (index < 0 || view_.empty()) return found;
    int seen = 0;
    VisitAttributes([&](const Attribute& a) {
        if (a.Type() != type) return true;
        if (seen++ == index) found = a;
        return !found;
    });
    return found;
}

int FileRecord::CountAttributes(uint32_t type) const {
    int count = 0;
    VisitAttributes([&count, type](const Attribute& a) {
        if (a.Type() == type) ++count;
        return true;
    });
    return count;
}

void FileRecord::ForEachAttribute(const std::function<bool(const Attribute&)>& visit) const {
    VisitAttributes(visit);
}

}  // namespace keldrin::ntfs
