/*
 * Builds raw NTFS on-disk structures for tests: little-endian field writers, attribute and
 * file-record encoders, a boot sector, and a small fake volume. Attribute builders return byte
 * vectors that RecordBuilder appends into a record body. Build then lays out the header and end
 * marker, and applies multi-sector protection as its last step. FakeVolume composes these pieces
 * into a boot sector plus MFT records 0 to 11 on a simulated device, mirroring the first four
 * records.
 */
#include "tests/ntfs/NtfsBuilders.h"

#include <algorithm>
#include <cstring>

#include "engine/model/Extent.h"
#include "engine/ntfs/NtfsLayout.h"

namespace keldrin::ntfs::test {
namespace {

// Rounds up to the next multiple of 8, e.g. 13 becomes 16 and 16 stays 16.
size_t Align8(size_t n) {
    return (n + 7) & ~size_t{7};
}

// Writes each UTF-16 code unit as two little-endian bytes with no terminator, so a 3-character
// name fills 6 bytes.
void PutName(Bytes& b, size_t offset, std::u16string_view name) {
    for (size_t i = 0; i < name.size(); ++i) Put16(b, offset + 2 * i, name[i]);
}

}  // namespace

// Each writer stores the value least significant byte first and uses at(), so an offset past the
// buffer throws std::out_of_range instead of writing out of bounds.
void Put16(Bytes& b, size_t offset, uint16_t v) {
    for (size_t i = 0; i < 2; ++i) b.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}
void Put32(Bytes& b, size_t offset, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(Bytes& b, size_t offset, uint64_t v) {
    for (size_t i = 0; i < 8; ++i) b.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

Bytes Utf16(std::u16string_view text) {
    Bytes b(2 * text.size());
    PutName(b, 0, text);
    return b;
}

// Timestamps are fixed at 11 to 14 so tests can recognise them. The name length fits in one byte,
// so only names up to 255 units are described correctly.
Bytes FileNameValue(const FileNameSpec& spec) {
    namespace f = file_name;
    Bytes v(f::kName + 2 * spec.name.size());
    Put64(v, f::kParentReference, spec.parent);
    Put64(v, f::kCreationTime, 11);
    Put64(v, f::kModificationTime, 12);
    Put64(v, f::kMftChangeTime, 13);
    Put64(v, f::kAccessTime, 14);
    Put64(v, f::kAllocatedSize, static_cast<uint64_t>(spec.allocatedSize));
    Put64(v, f::kDataSize, static_cast<uint64_t>(spec.dataSize));
    Put32(v, f::kFlags, spec.flags);
    v[f::kNameLength] = static_cast<uint8_t>(spec.name.size());
    v[f::kNameSpace] = spec.nameSpace;
    PutName(v, f::kName, spec.name);
    return v;
}

// The value is sized to the shorter standard-information layout, and the MFT change time is pinned
// to 99.
Bytes StandardInformationValue(uint32_t fileAttributes, uint64_t creation, uint64_t modification,
                               uint64_t access) {
    namespace s = standard_information;
    Bytes v(s::kSizeBefore30);
    Put64(v, s::kCreationTime, creation);
    Put64(v, s::kModificationTime, modification);
    Put64(v, s::kMftChangeTime, 99);
    Put64(v, s::kAccessTime, access);
    Put32(v, s::kFileAttributes, fileAttributes);
    return v;
}

// Layout is header, then name, then value, with the value start and total length each rounded up
// to 8. The length field records the padded size, while the value length keeps the exact byte
// count.
Bytes ResidentAttribute(uint32_t type, const Bytes& value, std::u16string_view name) {
    namespace h = attribute_header;
    const size_t nameOffset = resident_header::kHeaderSize;
    const size_t valueOffset = Align8(nameOffset + 2 * name.size());
    Bytes a(Align8(valueOffset + value.size()));
    Put32(a, h::kType, type);
    Put32(a, h::kLength, static_cast<uint32_t>(a.size()));
    a[h::kNonResident] = 0;
    a[h::kNameLength] = static_cast<uint8_t>(name.size());
    Put16(a, h::kNameOffset, static_cast<uint16_t>(nameOffset));
    Put32(a, resident_header::kValueLength, static_cast<uint32_t>(value.size()));
    Put16(a, resident_header::kValueOffset, static_cast<uint16_t>(valueOffset));
    PutName(a, nameOffset, name);
    std::copy(value.begin(), value.end(), a.begin() + static_cast<ptrdiff_t>(valueOffset));
    return a;
}

// Uses the same name-then-aligned-payload layout as the resident form, with the mapping pairs in
// place of the value and the non-resident flag set.
Bytes NonResidentAttribute(uint32_t type, const NonResidentSpec& spec) {
    namespace h = attribute_header;
    namespace n = non_resident_header;
    const size_t nameOffset = n::kHeaderSize;
    const size_t pairsOffset = Align8(nameOffset + 2 * spec.name.size());
    Bytes a(Align8(pairsOffset + spec.pairs.size()));
    Put32(a, h::kType, type);
    Put32(a, h::kLength, static_cast<uint32_t>(a.size()));
    a[h::kNonResident] = 1;
    a[h::kNameLength] = static_cast<uint8_t>(spec.name.size());
    Put16(a, h::kNameOffset, static_cast<uint16_t>(nameOffset));
    Put16(a, h::kFlags, spec.flags);
    Put64(a, n::kFirstVcn, static_cast<uint64_t>(spec.firstVcn));
    Put64(a, n::kLastVcn, static_cast<uint64_t>(spec.lastVcn));
    Put16(a, n::kMappingPairsOffset, static_cast<uint16_t>(pairsOffset));
    Put64(a, n::kAllocatedSize, static_cast<uint64_t>(spec.allocatedSize));
    Put64(a, n::kDataSize, static_cast<uint64_t>(spec.dataSize));
    Put64(a, n::kInitializedSize, static_cast<uint64_t>(spec.initializedSize));
    PutName(a, nameOffset, spec.name);
    std::copy(spec.pairs.begin(), spec.pairs.end(), a.begin() + static_cast<ptrdiff_t>(pairsOffset));
    return a;
}

// The update sequence array follows the header and holds one word for the sequence number plus one
// word per stride. A record of four strides therefore reserves 10 bytes, and the first attribute
// starts at the 8-aligned offset after that.
RecordBuilder::RecordBuilder(size_t size)
    : size_(size), first_(Align8(file_record::kHeaderSize + 2 * (size / multi_sector::kStride + 1))) {}

RecordBuilder& RecordBuilder::Flags(uint16_t flags) {
    flags_ = flags;
    return *this;
}
RecordBuilder& RecordBuilder::Base(uint64_t reference) {
    base_ = reference;
    return *this;
}
RecordBuilder& RecordBuilder::Number(uint32_t number) {
    number_ = number;
    return *this;
}
RecordBuilder& RecordBuilder::Sequence(uint16_t sequence) {
    sequence_ = sequence;
    return *this;
}
RecordBuilder& RecordBuilder::Add(const Bytes& attribute) {
    body_.insert(body_.end(), attribute.begin(), attribute.end());
    return *this;
}
RecordBuilder& RecordBuilder::AddStandardInformation(uint32_t fileAttributes) {
    return Add(ResidentAttribute(0x10, StandardInformationValue(fileAttributes)));
}
RecordBuilder& RecordBuilder::AddFileName(const FileNameSpec& spec) {
    return Add(ResidentAttribute(0x30, FileNameValue(spec)));
}
RecordBuilder& RecordBuilder::NoEndMarker() {
    endMarker_ = false;
    return *this;
}
RecordBuilder& RecordBuilder::BytesInUse(uint32_t bytes) {
    inUseSet_ = true;
    inUse_ = bytes;
    return *this;
}

// The default bytes-in-use covers the header, the attributes and 8 bytes of end-marker room,
// unless BytesInUse overrode it.
Bytes RecordBuilder::Build(uint16_t usn) const {
    namespace f = file_record;
    Bytes r(size_);
    const size_t strides = size_ / multi_sector::kStride;
    Put32(r, multi_sector::kSignature, f::kFileSignature);
    Put16(r, multi_sector::kArrayOffset, f::kHeaderSize);
    Put16(r, multi_sector::kArrayCount, static_cast<uint16_t>(strides + 1));
    Put64(r, f::kLsn, 0x1234);
    Put16(r, f::kSequenceNumber, sequence_);
    Put16(r, f::kHardLinkCount, 1);
    Put16(r, f::kFirstAttribute, static_cast<uint16_t>(first_));
    Put16(r, f::kFlags, flags_);
    Put64(r, f::kBaseReference, base_);
    Put16(r, f::kNextAttributeId, 8);
    Put32(r, f::kRecordNumber, number_);
    std::copy(body_.begin(), body_.end(), r.begin() + static_cast<ptrdiff_t>(first_));
    size_t end = first_ + body_.size();
    // The 0xFFFFFFFF type ends the attribute list; 8 bytes are counted so the marker occupies an
    // aligned slot.
    if (endMarker_) {
        Put32(r, end, 0xFFFFFFFF);
        end += 8;
    }
    Put32(r, f::kBytesInUse, inUseSet_ ? inUse_ : static_cast<uint32_t>(end));
    Put32(r, f::kBytesAllocated, static_cast<uint32_t>(size_));
    // Protection runs last because it replaces the final two bytes of every stride; anything
    // written afterwards would bypass the saved originals.
    ProtectStrides(r, f::kHeaderSize, strides, usn);
    return r;
}

// Truncates the attribute list to an end marker at the first-attribute offset read from the
// header. It zeroes the 12 bytes after the marker, leaving the old attribute bytes beyond that as
// slack. It does not touch the stride protection words.
void RemoveAttributesKeepingSlack(Bytes& record) {
    namespace f = file_record;
    const size_t first = record.at(f::kFirstAttribute) | size_t{record.at(f::kFirstAttribute + 1)} << 8;
    Put32(record, first, 0xFFFFFFFF);
    std::fill_n(record.begin() + static_cast<ptrdiff_t>(first) + 4, 12, 0);
    Put32(record, f::kBytesInUse, static_cast<uint32_t>(first + attribute_header::kEndMarkerRoom));
}

// Writes the sequence number at the array start. For each stride it moves the stride's last two
// bytes into array slot i+1 and stamps the number in their place, so a reader can verify each
// stride tail and restore the original bytes.
void ProtectStrides(Bytes& record, size_t usaOffset, size_t strides, uint16_t usn) {
    Put16(record, usaOffset, usn);
    for (size_t i = 0; i < strides; ++i) {
        const size_t end = i * multi_sector::kStride + multi_sector::kStrideEnd;
        record.at(usaOffset + 2 + 2 * i) = record.at(end);
        record.at(usaOffset + 3 + 2 * i) = record.at(end + 1);
        Put16(record, end, usn);
    }
}

Bytes BootSector(const BootSpec& spec) {
    namespace s = boot_sector;
    Bytes b(s::kSize);
    b[0] = 0xEB;  // the jump over the fields
    b[1] = 0x52;
    b[2] = 0x90;
    // The OEM bytes are copied verbatim at the OEM id offset; their length comes from the spec.
    std::copy(spec.oem.begin(), spec.oem.end(), b.begin() + s::kOemId);
    Put16(b, s::kBytesPerSector, spec.bytesPerSector);
    b[s::kSectorsPerCluster] = spec.sectorsPerCluster;
    b[s::kMediaDescriptor] = 0xF8;
    Put64(b, s::kTotalSectors, spec.totalSectors);
    Put64(b, s::kMftCluster, spec.mftCluster);
    Put64(b, s::kMftMirrCluster, spec.mftMirrCluster);
    // A negative clusters-per-record count is stored as its two's-complement byte, e.g. -10
    // becomes 0xF6, which the volume constructor reads as a 1024-byte record.
    b[s::kClustersPerFileRecord] = static_cast<uint8_t>(spec.clustersPerRecord);
    b[s::kClustersPerIndexRecord] = 1;
    Put64(b, s::kSerialNumber, spec.serial);
    b[s::kSignature] = 0x55;
    b[s::kSignature + 1] = 0xAA;
    return b;
}

// Each entry is a fixed 32 bytes holding only type, length and record reference, with every other
// field zero. Entries keep the caller's order.
Bytes AttributeListValue(std::initializer_list<std::pair<uint32_t, uint64_t>> entries) {
    Bytes list;
    for (const auto& [type, reference] : entries) {
        Bytes e(32);
        Put32(e, list_entry::kType, type);
        Put16(e, list_entry::kLength, 32);
        Put64(e, list_entry::kRecordReference, reference);
        list.insert(list.end(), e.begin(), e.end());
    }
    return list;
}

// A negative LCN marks a sparse run. Sizes assume 4096-byte clusters: runs {100,3} and {-1,2} give
// 5 clusters, a last VCN of firstVcn+4 and an allocated size of 20480.
Bytes DataAttribute(const std::vector<Cluster>& runs, int64_t dataSize, int64_t firstVcn, uint16_t flags) {
    std::vector<Extent> extents;
    int64_t clusters = 0;
    for (const Cluster& c : runs) {
        extents.push_back(
            {c.lcn < 0 ? kSparseStart : static_cast<uint64_t>(c.lcn), static_cast<uint64_t>(c.length)});
        clusters += c.length;
    }
    return NonResidentAttribute(0x80, {.pairs = EncodeMappingPairs(extents),
                                       .firstVcn = firstVcn,
                                       .lastVcn = firstVcn + clusters - 1,
                                       .allocatedSize = clusters * 4096,
                                       .dataSize = dataSize,
                                       .initializedSize = dataSize,
                                       .flags = flags});
}

// Flag bit 0x0001 means in use and 0x0002 means folder.
RecordBuilder UserRecord(uint32_t number, const FileSpec& spec, size_t recordSize) {
    RecordBuilder b(recordSize);
    b.Number(number)
        .Flags(static_cast<uint16_t>((spec.inUse ? 0x0001 : 0) | (spec.folder ? 0x0002 : 0)))
        .AddStandardInformation(spec.fileAttributes)
        .AddFileName({.parent = spec.parent,
                      .name = spec.name,
                      .nameSpace = spec.nameSpace,
                      .flags = spec.folder ? kFileNameFolder : 0,
                      .dataSize = spec.residentBytes > 0 ? spec.residentBytes : 0});
    // A negative residentBytes adds no data attribute. Zero adds an empty resident one, and
    // positive values add that many 0x5A bytes.
    if (spec.residentBytes >= 0)
        b.Add(ResidentAttribute(0x80, Bytes(static_cast<size_t>(spec.residentBytes), 0x5A)));
    return b;
}

RecordBuilder SystemRecord(uint32_t number, std::u16string_view name, size_t recordSize) {
    RecordBuilder b(recordSize);
    // The 0x06 attribute value and name space 3 are applied to every system record. The parent is
    // left at its default.
    b.Number(number).AddStandardInformation(0x06).AddFileName({.name = name, .nameSpace = 3});
    return b;
}

// A negative clustersPerRecord gives 2 to that power in bytes, so -10 yields 1024. A positive
// value means whole clusters of 512-byte sectors, so 2 clusters of 8 sectors yields 8192.
FakeVolume::FakeVolume(const FakeLayout& layout)
    : layout_(layout),
      recordSize_(layout.clustersPerRecord < 0
                      ? size_t{1} << -layout.clustersPerRecord
                      : size_t(layout.clustersPerRecord) * 512 * layout.sectorsPerCluster),
      device_(layout.deviceSectors) {
    device_.Write(layout.firstSector,
                  BootSector({.sectorsPerCluster = layout.sectorsPerCluster,
                              .clustersPerRecord = layout.clustersPerRecord,
                              .totalSectors = static_cast<uint64_t>(layout.deviceSectors - 1),
                              .mftCluster = static_cast<uint64_t>(layout.mftCluster),
                              .mftMirrCluster = static_cast<uint64_t>(layout.mirrCluster)}));
    Put(0, MftRecord());
    static constexpr std::u16string_view kNames[] = {u"$MFT",     u"$MFTMirr", u"$LogFile", u"$Volume",
                                                     u"$AttrDef", u".",        u"$Bitmap",  u"$Boot",
                                                     u"$BadClus", u"$Secure",  u"$UpCase",  u"$Extend"};
    // Record 0 is written separately by MftRecord, so the loop starts at 1 and kNames[0] is not
    // read here.
    for (uint32_t n = 1; n < 12; ++n) {
        RecordBuilder r = SystemRecord(n, kNames[n], recordSize_);
        // Record 3 alone gets a 0x60 attribute carrying the layout label as UTF-16. Records 5 and
        // 11 are flagged in use and folder.
        if (n == 3) r.Add(ResidentAttribute(0x60, Utf16(layout.label)));
        if (n == 5 || n == 11) r.Flags(0x0003);
        Put(n, r);
    }
}

// Records sit back to back from the MFT cluster, so with 1024-byte records each takes 2 sectors
// and record 5 starts 10 sectors in.
int64_t FakeVolume::RecordSector(int64_t n) const {
    return ClusterSector(layout_.mftCluster) + n * static_cast<int64_t>(recordSize_ / 512);
}

void FakeVolume::Put(int64_t n, const Bytes& record) {
    device_.Write(RecordSector(n), record);
    // Records 0 to 3 are also copied to the same positions relative to the mirror cluster.
    if (n < 4) {
        device_.Write(ClusterSector(layout_.mirrCluster) + n * static_cast<int64_t>(recordSize_ / 512),
                      record);
    }
}

// Writes only the primary copy, leaving any mirror copy unchanged.
void FakeVolume::Overwrite(int64_t n, const Bytes& bytes) {
    device_.Write(RecordSector(n), bytes);
}

RecordBuilder FakeVolume::MftRecord(const std::vector<Cluster>& runs, int64_t dataSize) const {
    RecordBuilder b = SystemRecord(0, u"$MFT", recordSize_);
    b.Add(DataAttribute(runs, dataSize));
    return b;
}

RecordBuilder FakeVolume::MftRecord() const {
    // The MFT size is rounded up to whole clusters. For example, 16 records of 1024 bytes with
    // 8-sector clusters give 16384 bytes, which is 4 clusters, and the data size stays exactly
    // 16384.
    const int64_t bytes = layout_.mftRecords * static_cast<int64_t>(recordSize_);
    const int64_t clusterBytes = int64_t{layout_.sectorsPerCluster} * 512;
    return MftRecord({{layout_.mftCluster, (bytes + clusterBytes - 1) / clusterBytes}}, bytes);
}

}  // namespace keldrin::ntfs::test
