// Where the fields of every NTFS structure the reader parses lie: byte offsets from the start of
// each structure, grouped per structure, all fields little-endian. They follow the NTFS
// Documentation of the Linux-NTFS project (the pages on $Boot, $LogFile, the attributes and the
// concepts of file records, fix-ups, index records and entries), as NTFS 3.x writes the format.
// Parsers read the fields through LeReader; the test builders write them with the same names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keldrin::ntfs {

// Boot sector of the volume ($Boot, sector 0). NTFS Documentation, "$Boot". The fields from 11
// to 36 have the places of the BIOS parameter block of FAT; those NTFS leaves unused must be 0.
namespace boot_sector {
inline constexpr size_t kOemId = 3;  // 8 bytes, "NTFS    "
inline constexpr size_t kOemIdSize = 8;
inline constexpr size_t kBytesPerSector = 11;     // 2
inline constexpr size_t kSectorsPerCluster = 13;  // 1
inline constexpr size_t kReservedSectors = 14;    // 2, unused
inline constexpr size_t kFatCount = 16;           // 1, unused
inline constexpr size_t kRootEntries = 17;        // 2, unused
inline constexpr size_t kSectors16 = 19;          // 2, unused
inline constexpr size_t kMediaDescriptor = 21;    // 1
inline constexpr size_t kSectorsPerFat = 22;      // 2, unused
inline constexpr size_t kSectors32 = 32;          // 4, unused
inline constexpr size_t kTotalSectors = 40;       // 8
inline constexpr size_t kMftCluster = 48;         // 8
inline constexpr size_t kMftMirrCluster = 56;     // 8
// 1, signed: clusters per record when positive, else the record is 2^-n bytes.
inline constexpr size_t kClustersPerFileRecord = 64;
inline constexpr size_t kClustersPerIndexRecord = 68;  // 1, the same form
inline constexpr size_t kSerialNumber = 72;            // 8
inline constexpr size_t kSignature = 510;              // 0x55 0xAA
inline constexpr size_t kSize = 512;
}  // namespace boot_sector

// The header every multi-sector record starts with (FILE, INDX, RSTR, RCRD) and its update
// sequence. NTFS Documentation, concept "Fixup": the last two bytes of every 512-byte stride are
// replaced on disk by the update sequence number, which is the first entry of the array; the
// real bytes follow in the array, one entry per stride.
namespace multi_sector {
inline constexpr size_t kSignature = 0;    // 4, "FILE", "INDX", "RSTR", "RCRD"
inline constexpr size_t kArrayOffset = 4;  // 2, from the start of the record
inline constexpr size_t kArrayCount = 6;   // 2, entries: the number, then one per stride
inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kStride = 512;
inline constexpr size_t kStrideEnd = kStride - 2;  // where each stride's protected two bytes lie
}  // namespace multi_sector

// MFT file record header. NTFS Documentation, concept "File Record". Records written before
// NTFS 3.1 end their header at 42, without the record number, and put the array there.
namespace file_record {
inline constexpr uint32_t kFileSignature = 0x454C4946;  // "FILE"
inline constexpr size_t kLsn = 8;                       // 8, $LogFile sequence number
inline constexpr size_t kSequenceNumber = 16;           // 2
inline constexpr size_t kHardLinkCount = 18;            // 2
inline constexpr size_t kFirstAttribute = 20;           // 2, offset of the first attribute
inline constexpr size_t kFlags = 22;                    // 2, 0x01 in use, 0x02 folder
inline constexpr size_t kBytesInUse = 24;               // 4
inline constexpr size_t kBytesAllocated = 28;           // 4
inline constexpr size_t kBaseReference = 32;            // 8, 0 in a base record
inline constexpr size_t kNextAttributeId = 40;          // 2
inline constexpr size_t kShortHeaderSize = 42;          // the header before NTFS 3.1
inline constexpr size_t kRecordNumber = 44;             // 4, NTFS 3.1 header only
inline constexpr size_t kHeaderSize = 48;
}  // namespace file_record

// Attribute header, common part; a resident or non-resident part follows. NTFS Documentation,
// concept "Attribute Header". Offsets are from the start of the attribute.
namespace attribute_header {
inline constexpr size_t kType = 0;           // 4; 0xFFFFFFFF ends the list
inline constexpr size_t kLength = 4;         // 4, the whole attribute
inline constexpr size_t kNonResident = 8;    // 1
inline constexpr size_t kNameLength = 9;     // 1, UTF-16 units
inline constexpr size_t kNameOffset = 10;    // 2
inline constexpr size_t kFlags = 12;         // 2, 0x0001 compressed, 0x4000 encrypted
inline constexpr size_t kId = 14;            // 2
inline constexpr size_t kCommonSize = 16;    // what a walk needs to see the type and length
inline constexpr size_t kEndMarkerRoom = 8;  // the end marker with the word after it
}  // namespace attribute_header

// Resident part of the attribute header.
namespace resident_header {
inline constexpr size_t kValueLength = 16;  // 4
inline constexpr size_t kValueOffset = 20;  // 2, from the start of the attribute
inline constexpr size_t kIndexedFlag = 22;  // 1
inline constexpr size_t kHeaderSize = 24;
}  // namespace resident_header

// Non-resident part of the attribute header.
namespace non_resident_header {
inline constexpr size_t kFirstVcn = 16;            // 8
inline constexpr size_t kLastVcn = 24;             // 8
inline constexpr size_t kMappingPairsOffset = 32;  // 2, from the start of the attribute
inline constexpr size_t kCompressionUnit = 34;     // 2, log2 of clusters
inline constexpr size_t kAllocatedSize = 40;       // 8
inline constexpr size_t kDataSize = 48;            // 8
inline constexpr size_t kInitializedSize = 56;     // 8
inline constexpr size_t kHeaderSize = 64;          // a compressed attribute adds 8 bytes after it
}  // namespace non_resident_header

// $STANDARD_INFORMATION (0x10) value. NTFS Documentation, "Attribute - $STANDARD_INFORMATION".
// Times are FILETIME values.
namespace standard_information {
inline constexpr size_t kCreationTime = 0;      // 8
inline constexpr size_t kModificationTime = 8;  // 8, of the data
inline constexpr size_t kMftChangeTime = 16;    // 8
inline constexpr size_t kAccessTime = 24;       // 8
inline constexpr size_t kFileAttributes = 32;   // 4, DOS attributes
inline constexpr size_t kMaxVersions = 36;      // 4
inline constexpr size_t kVersionNumber = 40;    // 4
inline constexpr size_t kClassId = 44;          // 4
inline constexpr size_t kSizeBefore30 = 48;     // NTFS 3.0 adds owner, security, quota, USN
}  // namespace standard_information

// $FILE_NAME (0x30) value, also the key of every entry of a folder index. NTFS Documentation,
// "Attribute - $FILE_NAME".
namespace file_name {
inline constexpr size_t kParentReference = 0;    // 8
inline constexpr size_t kCreationTime = 8;       // 8
inline constexpr size_t kModificationTime = 16;  // 8
inline constexpr size_t kMftChangeTime = 24;     // 8
inline constexpr size_t kAccessTime = 32;        // 8
inline constexpr size_t kAllocatedSize = 40;     // 8
inline constexpr size_t kDataSize = 48;          // 8
inline constexpr size_t kFlags = 56;             // 4, 0x10000000 folder
inline constexpr size_t kReparseTag = 60;        // 4
inline constexpr size_t kNameLength = 64;        // 1, UTF-16 units
inline constexpr size_t kNameSpace = 65;         // 1, 0 POSIX, 1 Win32, 2 DOS, 3 both
inline constexpr size_t kName = 66;
inline constexpr size_t kHeaderSize = kName;
}  // namespace file_name

// One entry of an $ATTRIBUTE_LIST (0x20) value. NTFS Documentation,
// "Attribute - $ATTRIBUTE_LIST".
namespace list_entry {
inline constexpr size_t kType = 0;              // 4
inline constexpr size_t kLength = 4;            // 2, the whole entry
inline constexpr size_t kNameLength = 6;        // 1
inline constexpr size_t kNameOffset = 7;        // 1
inline constexpr size_t kFirstVcn = 8;          // 8
inline constexpr size_t kRecordReference = 16;  // 8, the record holding the attribute
inline constexpr size_t kId = 24;               // 2
inline constexpr size_t kFixedSize = 24;        // the fields read, up to the reference
inline constexpr size_t kName = 26;
}  // namespace list_entry

// Index record of $INDEX_ALLOCATION (0xA0). NTFS Documentation, concept "Index Record": the
// multi-sector header, then an index node header at 24.
namespace index_record {
inline constexpr uint32_t kIndxSignature = 0x58444E49;  // "INDX"
inline constexpr size_t kLsn = 8;                       // 8
inline constexpr size_t kVcn = 16;                      // 8, of this record in the allocation
inline constexpr size_t kNodeHeader = 24;
inline constexpr size_t kArrayOffset = 40;  // where the array lies after the node header
}  // namespace index_record

// Index node header, in INDX records and in $INDEX_ROOT. NTFS Documentation, concept
// "Index Header". Offsets inside it count from its own start.
namespace index_node {
inline constexpr size_t kEntriesOffset = 0;  // 4
inline constexpr size_t kIndexLength = 4;    // 4, bytes in use
inline constexpr size_t kAllocatedSize = 8;  // 4
inline constexpr size_t kFlags = 12;         // 1, 0x01 has sub-nodes
inline constexpr size_t kSize = 16;
}  // namespace index_node

// $INDEX_ROOT (0x90) value: the root's header, then an index node header. NTFS Documentation,
// "Attribute - $INDEX_ROOT".
namespace index_root {
inline constexpr size_t kIndexedType = 0;              // 4, 0x30 for folders
inline constexpr size_t kCollationRule = 4;            // 4
inline constexpr size_t kIndexRecordSize = 8;          // 4
inline constexpr size_t kClustersPerIndexRecord = 12;  // 1
inline constexpr size_t kNodeHeader = 16;
}  // namespace index_root

// One entry of an index node. NTFS Documentation, concept "Index Entry".
namespace index_entry {
inline constexpr size_t kFileReference = 0;  // 8
inline constexpr size_t kLength = 8;         // 2, the whole entry
inline constexpr size_t kKeyLength = 10;     // 2
inline constexpr size_t kFlags = 12;         // 2, 0x01 sub-node, 0x02 last
inline constexpr size_t kKey = 16;
inline constexpr size_t kHeaderSize = kKey;
}  // namespace index_entry

// The pages of $LogFile, as far as the reader recognises them (the fields between are not read).
// NTFS Documentation, "$LogFile", with the restart area and client record as the restart-page
// notes of the Linux-NTFS project (logfile.h) lay them out.
namespace restart_page {
inline constexpr uint32_t kRstrSignature = 0x52545352;  // "RSTR"
inline constexpr size_t kArrayOffset = 30;              // where the array lies
// The name of the first client record ("NTFS" in UTF-16): restart area at 48, its client array
// 64 bytes in, the name 32 bytes into the client record. The usual layout, read at a fixed place.
inline constexpr size_t kFirstClientName = 144;
}  // namespace restart_page

namespace record_page {
inline constexpr uint32_t kRcrdSignature = 0x44524352;  // "RCRD"
inline constexpr size_t kArrayOffset = 40;              // where the array lies
}  // namespace record_page

// Both $LogFile pages are 4096 bytes (8 strides).
inline constexpr size_t kLogPageSize = 4096;

// Each header ends where the next part begins: a slip in one offset shows here.
static_assert(file_record::kRecordNumber + 4 == file_record::kHeaderSize);
static_assert(resident_header::kIndexedFlag + 2 == resident_header::kHeaderSize);
static_assert(non_resident_header::kInitializedSize + 8 == non_resident_header::kHeaderSize);
static_assert(file_name::kNameSpace + 1 == file_name::kName);
static_assert(list_entry::kId + 2 == list_entry::kName);
static_assert(index_record::kNodeHeader + index_node::kSize == index_record::kArrayOffset);
static_assert(index_entry::kFlags + 4 == index_entry::kKey);

// $VOLUME_NAME (0x60) has no fields: its value is the label in UTF-16, without a terminator.

// References to records: the low 48 bits are the record number, the high 16 bits its sequence.
constexpr int64_t RecordNumberOf(uint64_t reference) {
    return static_cast<int64_t>(reference & 0xFFFFFFFFFFFFull);
}
constexpr uint16_t SequenceOf(uint64_t reference) {
    return static_cast<uint16_t>(reference >> 48);
}

}  // namespace keldrin::ntfs
