// Where the fields of the partition tables lie: byte offsets from the start of each structure,
// every number little-endian. The layouts follow the UEFI standard, chapter "GUID Partition
// Table (GPT) Disk Layout": its sections "Legacy Master Boot Record (MBR)" (the MBR and, with the
// same layout, the extended boot records of an extended partition), "GPT Header" and "GPT
// Partition Entry Array". Parsers read them through LeReader; the test builders write them with the
// same names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keldrin {

// Legacy MBR, sector 0 of the disk. UEFI, "Legacy Master Boot Record (MBR)", table "Legacy MBR".
namespace mbr {
inline constexpr size_t kBootCode = 0;          // 424 bytes (and 16 more the MBR leaves unused)
inline constexpr size_t kDiskSignature = 440;   // 4, unused here
inline constexpr size_t kUnknown = 444;         // 2
inline constexpr size_t kPartitionTable = 446;  // kEntryCount entries of entry::kSize
inline constexpr size_t kEntryCount = 4;
inline constexpr size_t kBootSignature = 510;  // 2: 0x55 0xAA
inline constexpr uint8_t kBootSignature0 = 0x55;
inline constexpr uint8_t kBootSignature1 = 0xAA;
inline constexpr size_t kSize = 512;

// One of the four partition records. UEFI, table "Legacy MBR Partition Record". In an MBR the
// start is counted from the disk's first sector. An extended boot record (EBR), the first sector
// of each table of the extended chain, has the MBR's layout: the start of a logical partition is
// counted from its own EBR, the start of a link to the next EBR from the first sector of the
// extended partition that the MBR names.
namespace entry {
inline constexpr size_t kStatus = 0;        // 1: 0x80 bootable, 0x00 not; anything else is invalid
inline constexpr size_t kStartChs = 1;      // 3, unused here
inline constexpr size_t kType = 4;          // 1, the OS type: 0xEE a GPT's protective entry
inline constexpr size_t kEndChs = 5;        // 3, unused here
inline constexpr size_t kStartLba = 8;      // 4
inline constexpr size_t kSectorCount = 12;  // 4
inline constexpr size_t kSize = 16;
static_assert(kSectorCount + 4 == kSize);
}  // namespace entry

// Where entry `index` (0 to 3) begins in the sector.
constexpr size_t EntryOffset(size_t index) {
    return kPartitionTable + index * entry::kSize;
}
static_assert(EntryOffset(kEntryCount) == kBootSignature);
static_assert(kBootSignature + 2 == kSize);
}  // namespace mbr

// GUID Partition Table. A protective MBR at sector 0, the header at sector 1 (a backup copy at the
// disk's last sector), then the entry array it names.
namespace gpt {
inline constexpr int64_t kHeaderLba = 1;
// Where nearly every partitioner puts the array, and its usual shape: what is assumed when the
// header cannot be trusted.
inline constexpr int64_t kUsualArrayLba = 2;
inline constexpr uint32_t kUsualEntryCount = 128;

// A GUID's 16 bytes: the first three groups are little-endian numbers, the last eight bytes are
// stored in the order they are written.
namespace guid {
inline constexpr size_t kData1 = 0;  // 4
inline constexpr size_t kData2 = 4;  // 2
inline constexpr size_t kData3 = 6;  // 2
inline constexpr size_t kData4 = 8;  // 8 bytes
inline constexpr size_t kSize = 16;
}  // namespace guid

// UEFI, "GPT Header", table "GPT Header". The CRC is the CRC-32 of the header's first kHeaderSize
// bytes taken with its own field zeroed.
namespace header {
inline constexpr char kSignatureText[] = "EFI PART";
inline constexpr size_t kSignature = 0;  // 8, kSignatureText
inline constexpr size_t kSignatureSize = 8;
inline constexpr size_t kRevision = 8;         // 4, 0x00010000 for 1.0
inline constexpr size_t kHeaderSize = 12;      // 4, at least kSize and at most the sector
inline constexpr size_t kHeaderCrc = 16;       // 4
inline constexpr size_t kReserved = 20;        // 4, zero
inline constexpr size_t kMyLba = 24;           // 8, this header's sector
inline constexpr size_t kAlternateLba = 32;    // 8, the other header's sector
inline constexpr size_t kFirstUsableLba = 40;  // 8
inline constexpr size_t kLastUsableLba = 48;   // 8, inclusive
inline constexpr size_t kDiskGuid = 56;        // 16
inline constexpr size_t kEntryArrayLba = 72;   // 8
inline constexpr size_t kEntryCount = 80;      // 4
inline constexpr size_t kEntrySize = 84;       // 4, 128 × 2^n
inline constexpr size_t kEntryArrayCrc = 88;   // 4, over kEntryCount × kEntrySize bytes
inline constexpr size_t kSize = 92;            // the rest of the sector is reserved, zero
static_assert(sizeof kSignatureText - 1 == kSignatureSize);
static_assert(kDiskGuid + guid::kSize == kEntryArrayLba);
static_assert(kEntryArrayCrc + 4 == kSize);
}  // namespace header

// UEFI, "GPT Partition Entry Array", table "GPT Partition Entry". An all-zero type GUID marks an
// unused entry. Entries may be larger than kSize; the bytes beyond it are reserved.
namespace entry {
inline constexpr size_t kTypeGuid = 0;     // 16
inline constexpr size_t kUniqueGuid = 16;  // 16
inline constexpr size_t kFirstLba = 32;    // 8
inline constexpr size_t kLastLba = 40;     // 8, inclusive
inline constexpr size_t kAttributes = 48;  // 8
inline constexpr size_t kName = 56;        // 72: 36 UTF-16LE units, zero-padded
inline constexpr size_t kNameSize = 72;
inline constexpr size_t kSize = 128;
static_assert(kUniqueGuid == kTypeGuid + guid::kSize && kFirstLba == kUniqueGuid + guid::kSize);
static_assert(kName + kNameSize == kSize);
}  // namespace entry
}  // namespace gpt

}  // namespace keldrin
