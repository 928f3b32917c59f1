// Where the FAT readers find each field on disk. Every structure follows Microsoft's "FAT: General
// Overview of On-Disk Format" (version 1.03); the comment of each names its
// section and the field names there. The structs are byte arrays only, so they have no padding and
// their sizes and offsets are the on-disk ones; the parsers read through LeReader at the offsets
// named here, never through the structs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace keldrin::fat {

// ---- Boot sector ----

// Section "Boot Sector and BPB", the fields common to FAT12, FAT16 and FAT32 (offsets 0 to 35).
struct BpbCommon {
    uint8_t jumpBoot[3];           // BS_jmpBoot
    uint8_t oemName[8];            // BS_OEMName
    uint8_t bytesPerSector[2];     // BPB_BytsPerSec
    uint8_t sectorsPerCluster[1];  // BPB_SecPerClus
    uint8_t reservedSectors[2];    // BPB_RsvdSecCnt
    uint8_t numberOfFats[1];       // BPB_NumFATs
    uint8_t rootEntries[2];        // BPB_RootEntCnt (0 on FAT32)
    uint8_t totalSectors16[2];     // BPB_TotSec16 (0 when the count needs 32 bits)
    uint8_t media[1];              // BPB_Media
    uint8_t fatSize16[2];          // BPB_FATSz16 (0 on FAT32)
    uint8_t sectorsPerTrack[2];    // BPB_SecPerTrk
    uint8_t heads[2];              // BPB_NumHeads
    uint8_t hiddenSectors[4];      // BPB_HiddSec
    uint8_t totalSectors32[4];     // BPB_TotSec32
};
static_assert(sizeof(BpbCommon) == 36);

// Section "Boot Sector and BPB", the FAT12 and FAT16 structure starting at offset 36.
struct Bpb16Extension {
    uint8_t driveNumber[1];     // BS_DrvNum
    uint8_t reserved1[1];       // BS_Reserved1
    uint8_t bootSignature[1];   // BS_BootSig
    uint8_t volumeId[4];        // BS_VolID
    uint8_t volumeLabel[11];    // BS_VolLab
    uint8_t fileSystemType[8];  // BS_FilSysType
};
static_assert(sizeof(Bpb16Extension) == 26);

// Section "Boot Sector and BPB", the FAT32 structure starting at offset 36.
struct Bpb32Extension {
    uint8_t fatSize32[4];         // BPB_FATSz32
    uint8_t extFlags[2];          // BPB_ExtFlags
    uint8_t fsVersion[2];         // BPB_FSVer
    uint8_t rootCluster[4];       // BPB_RootClus
    uint8_t fsInfoSector[2];      // BPB_FSInfo (the FSInfo sector is not read)
    uint8_t backupBootSector[2];  // BPB_BkBootSec
    uint8_t reserved[12];         // BPB_Reserved
    uint8_t driveNumber[1];       // BS_DrvNum
    uint8_t reserved1[1];         // BS_Reserved1
    uint8_t bootSignature[1];     // BS_BootSig
    uint8_t volumeId[4];          // BS_VolID
    uint8_t volumeLabel[11];      // BS_VolLab
    uint8_t fileSystemType[8];    // BS_FilSysType
};
static_assert(sizeof(Bpb32Extension) == 54);

// Byte offsets in the boot sector.
namespace bpb {
inline constexpr size_t kBytesPerSector = offsetof(BpbCommon, bytesPerSector);
inline constexpr size_t kSectorsPerCluster = offsetof(BpbCommon, sectorsPerCluster);
inline constexpr size_t kReservedSectors = offsetof(BpbCommon, reservedSectors);
inline constexpr size_t kNumberOfFats = offsetof(BpbCommon, numberOfFats);
inline constexpr size_t kRootEntries = offsetof(BpbCommon, rootEntries);
inline constexpr size_t kTotalSectors16 = offsetof(BpbCommon, totalSectors16);
inline constexpr size_t kFatSize16 = offsetof(BpbCommon, fatSize16);
inline constexpr size_t kTotalSectors32 = offsetof(BpbCommon, totalSectors32);
// Section "Boot Sector and BPB": bytes 510 and 511 of the sector hold 0x55 0xAA.
inline constexpr size_t kSignature = 510;
inline constexpr uint8_t kSignature0 = 0x55;
inline constexpr uint8_t kSignature1 = 0xAA;
}  // namespace bpb

namespace bpb16 {
inline constexpr size_t kFileSystemType = sizeof(BpbCommon) + offsetof(Bpb16Extension, fileSystemType);
}  // namespace bpb16

namespace bpb32 {
inline constexpr size_t kFatSize32 = sizeof(BpbCommon) + offsetof(Bpb32Extension, fatSize32);
inline constexpr size_t kRootCluster = sizeof(BpbCommon) + offsetof(Bpb32Extension, rootCluster);
inline constexpr size_t kFileSystemType = sizeof(BpbCommon) + offsetof(Bpb32Extension, fileSystemType);
}  // namespace bpb32

// BS_FilSysType as formatters write it; the readers compare it without regard to case.
inline constexpr size_t kFileSystemTypeSize = sizeof(Bpb16Extension::fileSystemType);
inline constexpr std::string_view kFat12TypeText = "FAT12   ";
inline constexpr std::string_view kFat16TypeText = "FAT16   ";
inline constexpr std::string_view kFat32TypeText = "FAT32   ";

static_assert(bpb::kBytesPerSector == 0x0B && bpb::kSectorsPerCluster == 0x0D &&
              bpb::kReservedSectors == 0x0E && bpb::kNumberOfFats == 0x10 && bpb::kRootEntries == 0x11 &&
              bpb::kTotalSectors16 == 0x13 && bpb::kFatSize16 == 0x16 && bpb::kTotalSectors32 == 0x20);
static_assert(bpb16::kFileSystemType == 0x36);
static_assert(bpb32::kFatSize32 == 0x24 && bpb32::kRootCluster == 0x2C && bpb32::kFileSystemType == 0x52);

// ---- File allocation table ----

// Section "FAT Data Structure": the entry values that are not the next cluster of a chain, per
// entry width. FAT12 packs two entries into three bytes (entry n starts at byte n * 3 / 2 and is
// the high 12 bits of that 16-bit word when n is odd); FAT32 entries use the low 28 bits only.
// Entries 0 and 1 are reserved: entry 0 holds the media byte in its low 8 bits with every other
// bit set, entry 1 an end-of-chain mark.
inline constexpr uint32_t kFat12EntryMask = 0x0FFF;
inline constexpr uint32_t kFat12BadCluster = 0x0FF7;
inline constexpr uint32_t kFat12EndOfChainMin = 0x0FF8;  // 0xFF8 to 0xFFF all end a chain
inline constexpr uint32_t kFat12EndOfChainAllOnes = 0x0FFF;

inline constexpr uint32_t kFat16EntrySize = 2;
inline constexpr uint32_t kFat16BadCluster = 0xFFF7;
inline constexpr uint32_t kFat16EndOfChainMin = 0xFFF8;
inline constexpr uint32_t kFat16EndOfChainAllOnes = 0xFFFF;

inline constexpr uint32_t kFat32EntrySize = 4;
inline constexpr uint32_t kFat32EntryMask = 0x0FFFFFFF;
inline constexpr uint32_t kFat32BadCluster = 0x0FFFFFF7;
inline constexpr uint32_t kFat32EndOfChainMin = 0x0FFFFFF8;
inline constexpr uint32_t kFat32EndOfChainAllOnes = 0x0FFFFFFF;

// Entries per 512-byte sector of a FAT16 and a FAT32 table.
inline constexpr uint32_t kFat16EntriesPerSector = 512 / kFat16EntrySize;
inline constexpr uint32_t kFat32EntriesPerSector = 512 / kFat32EntrySize;

// Entry 0 of a fixed disk's table: the media byte 0xF8 with every other bit of the entry set.
inline constexpr uint32_t kFat16FixedDiskEntry0 = 0xFFF8;
inline constexpr uint32_t kFat32FixedDiskEntry0 = 0x0FFFFFF8;

// The first 32 bits of a table as the readers expect them: on FAT12 the media byte's high nibble
// and entry 1 all ones; on FAT16 entries 0 and 1 of a fixed disk; on FAT32 entry 0 of a fixed disk
// in the low 28 bits.
inline constexpr uint32_t kFat12StartMask = 0x00FFFFF0;
inline constexpr uint32_t kFat12Start = 0x00FFFFF0;
inline constexpr uint32_t kFat16Start = kFat16EndOfChainAllOnes << 16 | kFat16FixedDiskEntry0;
inline constexpr uint32_t kFat32Start = kFat32FixedDiskEntry0;
static_assert(kFat16Start == 0xFFFFFFF8);

// The first cluster of the data area: cluster n starts (n - 2) clusters into it.
inline constexpr uint32_t kFirstDataCluster = 2;

// ---- Directory entries ----

// Section "FAT Directory Structure": the 32-byte short directory entry.
struct DirEntryBytes {
    uint8_t name[11];             // DIR_Name: 8 base bytes, 3 extension bytes, blank padded
    uint8_t attributes[1];        // DIR_Attr
    uint8_t caseFlags[1];         // DIR_NTRes: Windows NT keeps the lower-case bits here
    uint8_t creationTenths[1];    // DIR_CrtTimeTenth
    uint8_t creationTime[2];      // DIR_CrtTime
    uint8_t creationDate[2];      // DIR_CrtDate
    uint8_t accessDate[2];        // DIR_LstAccDate
    uint8_t firstClusterHigh[2];  // DIR_FstClusHI (0 on FAT12/16)
    uint8_t writeTime[2];         // DIR_WrtTime
    uint8_t writeDate[2];         // DIR_WrtDate
    uint8_t firstClusterLow[2];   // DIR_FstClusLO
    uint8_t fileSize[4];          // DIR_FileSize
};
static_assert(sizeof(DirEntryBytes) == 32);

inline constexpr size_t kDirEntrySize = sizeof(DirEntryBytes);

namespace dirent {
inline constexpr size_t kName = offsetof(DirEntryBytes, name);
inline constexpr size_t kNameSize = sizeof(DirEntryBytes::name);
inline constexpr size_t kBaseSize = 8;
inline constexpr size_t kExtension = kName + kBaseSize;
inline constexpr size_t kExtensionSize = kNameSize - kBaseSize;
inline constexpr size_t kAttributes = offsetof(DirEntryBytes, attributes);
inline constexpr size_t kCaseFlags = offsetof(DirEntryBytes, caseFlags);
inline constexpr size_t kCreationTime = offsetof(DirEntryBytes, creationTime);
inline constexpr size_t kCreationDate = offsetof(DirEntryBytes, creationDate);
inline constexpr size_t kAccessDate = offsetof(DirEntryBytes, accessDate);
inline constexpr size_t kFirstClusterHigh = offsetof(DirEntryBytes, firstClusterHigh);
inline constexpr size_t kWriteTime = offsetof(DirEntryBytes, writeTime);
inline constexpr size_t kWriteDate = offsetof(DirEntryBytes, writeDate);
inline constexpr size_t kFirstClusterLow = offsetof(DirEntryBytes, firstClusterLow);
inline constexpr size_t kFileSize = offsetof(DirEntryBytes, fileSize);
}  // namespace dirent

static_assert(dirent::kAttributes == 0x0B && dirent::kCaseFlags == 0x0C && dirent::kCreationTime == 0x0E &&
              dirent::kCreationDate == 0x10 && dirent::kAccessDate == 0x12 &&
              dirent::kFirstClusterHigh == 0x14 && dirent::kWriteTime == 0x16 && dirent::kWriteDate == 0x18 &&
              dirent::kFirstClusterLow == 0x1A && dirent::kFileSize == 0x1C);

// Section "FAT Directory Structure", date and time formats: a date holds the day (1 to 31), the
// month (1 to 12) and the years since 1980; a time the seconds halved, the minutes and the hours.
namespace dostime {
constexpr int Day(uint16_t date) {
    return date & 0x1F;
}
constexpr int Month(uint16_t date) {
    return (date >> 5) & 0x0F;
}
constexpr int Year(uint16_t date) {
    return 1980 + (date >> 9);
}
constexpr int Hours(uint16_t time) {
    return time >> 11;
}
constexpr int Minutes(uint16_t time) {
    return (time >> 5) & 0x3F;
}
constexpr int HalfSeconds(uint16_t time) {
    return time & 0x1F;
}
}  // namespace dostime

// Section "FAT Directory Structure", DIR_Name[0]: a free (deleted) entry, a free entry after which
// all are free, and 0x05 standing for a real first byte 0xE5 (a lead byte in some code pages).
inline constexpr uint8_t kDeletedMark = 0xE5;
inline constexpr uint8_t kEndMark = 0x00;
inline constexpr uint8_t kStandsForDeletedMark = 0x05;

// Section "FAT Directory Structure", DIR_Attr. The two high bits are reserved: an entry with 0x40
// set is not taken for a directory entry.
inline constexpr uint8_t kEntryAttrReadOnly = 0x01;
inline constexpr uint8_t kEntryAttrHidden = 0x02;
inline constexpr uint8_t kEntryAttrSystem = 0x04;
inline constexpr uint8_t kEntryAttrLabel = 0x08;  // ATTR_VOLUME_ID
inline constexpr uint8_t kEntryAttrDirectory = 0x10;
inline constexpr uint8_t kEntryAttrArchive = 0x20;
inline constexpr uint8_t kEntryAttrNeverValid = 0x40;
// Section "FAT Long Directory Entries", ATTR_LONG_NAME: read-only, hidden, system and label at once.
inline constexpr uint8_t kEntryAttrLongName =
    kEntryAttrReadOnly | kEntryAttrHidden | kEntryAttrSystem | kEntryAttrLabel;
static_assert(kEntryAttrLongName == 0x0F);

// DIR_NTRes: the base name and the extension were written in lower case.
inline constexpr uint8_t kLowerCaseBase = 0x08;
inline constexpr uint8_t kLowerCaseExtension = 0x10;

// Section "FAT Long Directory Entries": one 32-byte piece of a long name. The pieces stand before
// their short entry, the last piece (ordinal | 0x40) first.
struct LongNameEntryBytes {
    uint8_t ordinal[1];          // LDIR_Ord
    uint8_t name1[10];           // LDIR_Name1: UTF-16 units 1 to 5
    uint8_t attributes[1];       // LDIR_Attr: kEntryAttrLongName
    uint8_t type[1];             // LDIR_Type
    uint8_t checksum[1];         // LDIR_Chksum of the short entry's 11 name bytes
    uint8_t name2[12];           // LDIR_Name2: units 6 to 11
    uint8_t firstClusterLow[2];  // LDIR_FstClusLO: 0
    uint8_t name3[4];            // LDIR_Name3: units 12 and 13
};
static_assert(sizeof(LongNameEntryBytes) == 32);

namespace lfn {
inline constexpr size_t kOrdinal = offsetof(LongNameEntryBytes, ordinal);
inline constexpr size_t kAttributes = offsetof(LongNameEntryBytes, attributes);
inline constexpr size_t kChecksum = offsetof(LongNameEntryBytes, checksum);
inline constexpr uint8_t kLastPieceMask = 0x40;  // LAST_LONG_ENTRY
inline constexpr uint8_t kOrdinalMask = 0x3F;
// The UTF-16 units of one piece, each at its byte offset in the entry; a 0x0000 unit ends the
// name, kPadUnit fills the rest of the last piece.
inline constexpr uint16_t kPadUnit = 0xFFFF;
inline constexpr size_t kUnitsPerPiece =
    (sizeof(LongNameEntryBytes::name1) + sizeof(LongNameEntryBytes::name2) +
     sizeof(LongNameEntryBytes::name3)) /
    2;
inline constexpr std::array<size_t, kUnitsPerPiece> kUnitOffsets = [] {
    std::array<size_t, kUnitsPerPiece> offsets{};
    size_t u = 0;
    for (size_t at = offsetof(LongNameEntryBytes, name1); at < offsetof(LongNameEntryBytes, attributes);
         at += 2)
        offsets[u++] = at;
    for (size_t at = offsetof(LongNameEntryBytes, name2); at < offsetof(LongNameEntryBytes, firstClusterLow);
         at += 2)
        offsets[u++] = at;
    for (size_t at = offsetof(LongNameEntryBytes, name3); at < sizeof(LongNameEntryBytes); at += 2)
        offsets[u++] = at;
    return offsets;
}();
static_assert(kUnitOffsets == std::array<size_t, 13>{1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30});
static_assert(kUnitOffsets.back() + 2 <= sizeof(LongNameEntryBytes));

// Section "FAT Long Directory Entries", ChkSum: the checksum each piece keeps of the 11 name bytes
// of its short entry. The readers do not test it; test images write it.
constexpr uint8_t ShortNameChecksum(std::string_view name11) {
    uint8_t sum = 0;
    for (char c : name11) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<uint8_t>(c));
    return sum;
}
}  // namespace lfn

}  // namespace keldrin::fat
