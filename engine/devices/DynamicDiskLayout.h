// Where the fields of a dynamic disk's database lie. Every number of the private header and of
// the database records is big-endian. The layout follows the public descriptions of the Logical
// Disk Manager database (the Linux-NTFS project's "LDM Documentation", sections "PRIVHEAD" and
// "VBLK"), and the UEFI standard's GPT partition entry for the metadata partition's name. Parsers
// read the fields through LeReader; the test builders write them with the same names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keldrin::ldm {

// The private header: one sector, kept at the disk's last sector, at sector 6 or at sector 2081.
namespace privhead {
inline constexpr char kMagic[] = "PRIVHEAD";  // 8 bytes, no terminator
inline constexpr size_t kMagicSize = 8;
inline constexpr size_t kVersionMajor = 12;  // 2
inline constexpr size_t kVersionMinor = 14;  // 2
inline constexpr size_t kDiskId = 48;        // 64: the disk's GUID as text, zero-terminated
inline constexpr size_t kDiskIdSize = 64;
inline constexpr size_t kDiskGroupName = 240;  // 32, zero-terminated
inline constexpr size_t kDiskGroupNameSize = 32;
inline constexpr size_t kLogicalDiskStart = 283;  // 8: partition starts are counted from here
inline constexpr size_t kLogicalDiskSize = 291;   // 8
inline constexpr size_t kConfigStart = 299;       // 8: first sector of the database
inline constexpr size_t kConfigSize = 307;        // 8
// Sectors looked at, in this order; the last sector of the disk is tried first.
inline constexpr int64_t kSecondSector = 6;
inline constexpr int64_t kThirdSector = 2081;
}  // namespace privhead

// The database is read as 128-byte blocks; a block opening with "VBLK" is part of a record.
namespace vblk {
inline constexpr size_t kSize = 128;
inline constexpr char kMagic[] = "VBLK";    // 4 bytes, no terminator
inline constexpr size_t kSequence = 4;      // 4
inline constexpr size_t kGroup = 8;         // 4: 0 for an unused block
inline constexpr size_t kBlockNumber = 12;  // 2: 0 for a record's head block
inline constexpr size_t kBlockCount = 14;   // 2: blocks of the record
inline constexpr size_t kStatus = 16;       // 2, head block only
inline constexpr size_t kFlags = 18;        // 1, head block only
inline constexpr size_t kType = 19;         // 1, head block only
inline constexpr size_t kDataLength = 20;   // 4: record data after kData
inline constexpr size_t kData = 24;         // a head block's first kHeadData bytes of data
inline constexpr size_t kHeadData = kSize - kData;
// A continuation block carries its record's next bytes after the first 16 bytes.
inline constexpr size_t kContinuationData = 16;
inline constexpr size_t kContinuationDataSize = kSize - kContinuationData;
// The database is read in one piece of at most this many sectors (1 MiB).
inline constexpr int64_t kMaxDatabaseSectors = 2048;
}  // namespace vblk

// Record types (the head block's kType byte).
namespace record {
inline constexpr uint8_t kComponent = 0x32;
inline constexpr uint8_t kPartition = 0x33;
inline constexpr uint8_t kDisk = 0x34;      // the disk id as text
inline constexpr uint8_t kDiskGuid = 0x44;  // the disk id as 16 bytes
inline constexpr uint8_t kVolume = 0x51;
// Flags of the head block saying that an optional field follows.
inline constexpr uint8_t kComponentHasStripe = 0x10;
inline constexpr uint8_t kPartitionHasIndex = 0x08;
// Field widths: texts longer than their field are cut.
inline constexpr size_t kNameChars = 128;
inline constexpr size_t kDiskIdChars = 65;
inline constexpr size_t kGuidSize = 16;
// Skipped bytes, between the fields the reader uses.
inline constexpr size_t kVolumeAfterTypeText = 1;
inline constexpr size_t kVolumeState = 14;
inline constexpr size_t kVolumeAfterType = 1;
inline constexpr size_t kVolumeAfterNumber = 3;
inline constexpr size_t kVolumeAfterComponents = 16;
inline constexpr size_t kVolumeAfterSize = 4;
inline constexpr size_t kComponentAfterLayout = 4;
inline constexpr size_t kComponentAfterChildren = 16;
inline constexpr size_t kComponentBeforeStripe = 1;
inline constexpr size_t kPartitionAfterName = 12;
// Volume types and component layouts.
inline constexpr uint8_t kVolumeGeneral = 3;
inline constexpr uint8_t kVolumeRaid5 = 4;
inline constexpr uint8_t kLayoutStriped = 1;
inline constexpr uint8_t kLayoutConcatenated = 2;
inline constexpr uint8_t kLayoutRaid5 = 3;
}  // namespace record

// Marks of a dynamic disk besides an MBR entry of type 0x42 (kMbrTypeDynamic): a GPT whose first entry is the
// metadata partition (UEFI, "GPT Partition Entry Array": the name is 72 bytes of UTF-16LE at byte 56).
inline constexpr int64_t kGptEntriesSector = 2;
inline constexpr size_t kGptFirstEntryName = 56;
inline constexpr size_t kGptNameCompared = 64;
inline constexpr char kGptMetadataName[] = "LDM metadata partition";

// Volumes lay their columns out in stripes of this many sectors; a mirror is read in chunks.
inline constexpr int64_t kStripeSectors = 128;
inline constexpr int64_t kMirrorChunkSectors = 63;

}  // namespace keldrin::ldm
