#include "engine/ntfs/IndexRecord.h"

#include "engine/bytes/LeReader.h"
#include "engine/ntfs/Fixup.h"
#include "engine/ntfs/NtfsLayout.h"
#include "engine/ntfs/Rejection.h"

namespace keldrin::ntfs {
namespace {

constexpr size_t kMaxUpdateSequenceCount = 16;
constexpr size_t kMinUpdateSequenceOffset = index_record::kArrayOffset;
constexpr size_t kMaxUpdateSequenceOffset = 256;
// Folder keys are $FILE_NAME values; the test reads their sizes.
constexpr size_t kMinFileNameKey = file_name::kHeaderSize;

// The parent that every entry of the node names (-1 when there is no entry); why an entry spoils
// that (they disagree, or one is malformed), or null.
const char* CommonParent(std::span<const uint8_t> entries, int64_t& parent) {
    parent = -1;
    bool first = true;
    uint64_t reference = 0;
    IndexEntryWalker walker(entries);
    IndexEntry e;
    while (walker.Next(e)) {
        if (e.IsLast()) break;
        const LeReader key(e.key);
        if (!key.Has(0, kMinFileNameKey)) return "an entry's key is too short for a file name";
        if (key.U64(file_name::kAllocatedSize) < key.U64(file_name::kDataSize))
            return "an entry's allocated size is below its data size";
        const uint64_t parentReference = key.U64(file_name::kParentReference);
        if (first) {
            reference = parentReference;
            first = false;
        } else if (parentReference != reference) {
            return "the entries name different folders";
        }
    }
    if (walker.Failed()) return "an entry runs past the index";
    if (!first) parent = RecordNumberOf(reference);
    return nullptr;
}

// The rules of an INDX record, and the parent its entries name.
Verdict Check(std::span<uint8_t> record, int64_t& parent, Rejection& why) {
    parent = -1;
    const auto damaged = [&why](size_t offset, const char* reason) {
        why = {offset, reason};
        return Verdict::kDamaged;
    };
    const LeReader r(record);
    constexpr size_t kNode = index_record::kNodeHeader;
    if (r.U32(multi_sector::kSignature) != index_record::kIndxSignature) return Verdict::kNotThisFormat;
    if (!r.Has(0, kNode + index_node::kSize)) return damaged(0, "shorter than its header");
    const size_t entriesOffset = r.U32(kNode + index_node::kEntriesOffset);
    const size_t indexLength = r.U32(kNode + index_node::kIndexLength);
    const size_t allocated = r.U32(kNode + index_node::kAllocatedSize);
    // The node header counts from its own start, so the allocated bytes end at kNode + allocated.
    if (allocated > record.size() - kNode || indexLength > allocated)
        return damaged(kNode + index_node::kAllocatedSize,
                       "the index runs past the record or its allocation");
    const size_t count = r.U16(multi_sector::kArrayCount);
    if (count > kMaxUpdateSequenceCount || count == 0 || count - 1 > record.size() / multi_sector::kStride ||
        count - 1 != (allocated + entriesOffset) / multi_sector::kStride)
        return damaged(multi_sector::kArrayCount, "the update-sequence count does not fit the allocation");
    const size_t usaOffset = r.U16(multi_sector::kArrayOffset);
    if (usaOffset < kMinUpdateSequenceOffset || usaOffset > kMaxUpdateSequenceOffset)
        return damaged(multi_sector::kArrayOffset, "update-sequence array outside bytes 40 to 256");

    const ScopedFixup fixup(record);
    if (!fixup.Applied()) return damaged(usaOffset, "a stride does not end with the update sequence number");
    std::span<const uint8_t> entries;
    if (!IndexNodeEntries(record.subspan(kNode), entries))
        return damaged(kNode, "the entries lie outside the index");
    if (const char* reason = CommonParent(entries, parent)) return damaged(kNode + entriesOffset, reason);
    return Verdict::kValid;
}

// The same, with a damaged record traced under its number in the allocation.
bool CheckIndexRecord(std::span<uint8_t> record, int64_t& parent) {
    Rejection why;
    const Verdict verdict = Check(record, parent, why);
    if (verdict == Verdict::kDamaged) {
        parent = -1;
        TraceRejected("INDX record at VCN", LeReader(record).I64(index_record::kVcn), why);
    }
    return verdict == Verdict::kValid;
}

}  // namespace

bool IndexEntryWalker::Next(IndexEntry& out) {
    if (done_ || failed_) return false;
    const LeReader r(entries_);
    if (position_ >= entries_.size()) {
        done_ = true;
        return false;
    }
    if (!r.Has(position_, index_entry::kHeaderSize)) {
        failed_ = true;
        return false;
    }
    const size_t length = r.U16(position_ + index_entry::kLength);
    if (length == 0) {
        done_ = true;
        return false;
    }
    const size_t keyLength = r.U16(position_ + index_entry::kKeyLength);
    if (length < index_entry::kHeaderSize || !r.Has(position_, length) ||
        keyLength > length - index_entry::kHeaderSize) {
        failed_ = true;
        return false;
    }
    out.fileReference = r.U64(position_ + index_entry::kFileReference);
    out.length = static_cast<uint16_t>(length);
    out.keyLength = static_cast<uint16_t>(keyLength);
    out.flags = r.U16(position_ + index_entry::kFlags);
    out.key = r.Sub(position_ + index_entry::kKey, keyLength);
    position_ += length;
    if (out.IsLast()) done_ = true;
    return true;
}

bool IndexNodeEntries(std::span<const uint8_t> nodeHeader, std::span<const uint8_t>& entries) {
    const LeReader r(nodeHeader);
    if (!r.Has(0, index_node::kSize)) return false;
    const size_t entriesOffset = r.U32(index_node::kEntriesOffset);
    const size_t indexLength = r.U32(index_node::kIndexLength);
    if (entriesOffset < index_node::kSize || entriesOffset > indexLength || !r.Has(0, indexLength))
        return false;
    entries = nodeHeader.subspan(entriesOffset, indexLength - entriesOffset);
    return true;
}

bool IsValidIndexRecord(std::span<uint8_t> record) {
    int64_t parent = -1;
    return CheckIndexRecord(record, parent);
}

int64_t IndexRecordParent(std::span<uint8_t> record) {
    int64_t parent = -1;
    return CheckIndexRecord(record, parent) ? parent : -1;
}

int64_t IndexRootParent(const Attribute& indexRoot) {
    if (indexRoot.Type() != kAttrIndexRoot) return -1;
    const LeReader value(indexRoot.Value());
    constexpr size_t kNode = index_root::kNodeHeader;
    if (!value.Has(0, kNode + index_node::kSize)) return -1;
    const size_t indexLength = value.U32(kNode + index_node::kIndexLength);
    if (value.Size() < indexLength + kNode) return -1;
    int64_t parent = -1;
    std::span<const uint8_t> entries;
    if (!IndexNodeEntries(indexRoot.Value().subspan(kNode), entries)) return -1;
    if (CommonParent(entries, parent) != nullptr) return -1;
    return parent;
}

}  // namespace keldrin::ntfs
