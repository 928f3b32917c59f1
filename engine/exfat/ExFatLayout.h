// Where the fields of the exFAT boot sector and directory entries lie, and the rotating sums that
// guard the boot region, the entry sets, the up-case table and the name hashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace keldrin::exfat {

// Boot sector fields (byte offsets).
inline constexpr size_t kBsJump = 0;
inline constexpr size_t kBsName = 3;  // "EXFAT   "
inline constexpr size_t kBsMustBeZero = 11;
inline constexpr size_t kBsMustBeZeroSize = 53;
inline constexpr size_t kBsPartitionOffset = 64;
inline constexpr size_t kBsVolumeLength = 72;
inline constexpr size_t kBsFatOffset = 80;
inline constexpr size_t kBsFatLength = 84;
inline constexpr size_t kBsClusterHeapOffset = 88;
inline constexpr size_t kBsClusterCount = 92;
inline constexpr size_t kBsRootCluster = 96;
inline constexpr size_t kBsSerial = 100;
inline constexpr size_t kBsRevision = 104;
inline constexpr size_t kBsVolumeFlags = 106;
inline constexpr size_t kBsBytesPerSectorShift = 108;
inline constexpr size_t kBsSectorsPerClusterShift = 109;
inline constexpr size_t kBsNumberOfFats = 110;
inline constexpr size_t kBsPercentInUse = 112;
inline constexpr size_t kBsSignature = 510;

// The boot region: 11 sectors summed, the sum repeated over the 12th; the backup follows it.
inline constexpr int kBootRegionSectors = 12;
inline constexpr int kChecksumSector = 11;
inline constexpr int kBackupBootSector = 12;

inline constexpr uint32_t kFirstCluster = 2;
inline constexpr uint32_t kBadCluster = 0xFFFFFFF7;
inline constexpr uint32_t kEndOfChain = 0xFFFFFFFF;
// The first FAT entry; the second is an end mark.
inline constexpr uint32_t kMediaMark = 0xFFFFFFF8;
// Cluster counts above this are not exFAT.
inline constexpr uint32_t kMaxClusterCount = 0xFFFFFFF5;

// Directory entries.
inline constexpr size_t kEntrySize = 32;
inline constexpr uint8_t kInUse = 0x80;
inline constexpr uint8_t kEndOfDirectory = 0x00;
inline constexpr uint8_t kEntryBitmap = 0x81;
inline constexpr uint8_t kEntryUpcase = 0x82;
inline constexpr uint8_t kEntryLabel = 0x83;
inline constexpr uint8_t kEntryFile = 0x85;
inline constexpr uint8_t kEntryStream = 0xC0;
inline constexpr uint8_t kEntryName = 0xC1;

// File entry.
inline constexpr size_t kFileSecondaryCount = 1;
inline constexpr size_t kFileSetChecksum = 2;
inline constexpr size_t kFileAttributes = 4;
inline constexpr size_t kFileCreated = 8;
inline constexpr size_t kFileModified = 12;
inline constexpr size_t kFileAccessed = 16;
inline constexpr size_t kFileCreated10ms = 20;
inline constexpr size_t kFileModified10ms = 21;
inline constexpr size_t kFileCreatedUtcOffset = 22;
inline constexpr size_t kFileModifiedUtcOffset = 23;
inline constexpr size_t kFileAccessedUtcOffset = 24;
// Stream extension.
inline constexpr size_t kStreamFlags = 1;
inline constexpr size_t kStreamNameLength = 3;
inline constexpr size_t kStreamNameHash = 4;
inline constexpr size_t kStreamValidLength = 8;
inline constexpr size_t kStreamFirstCluster = 20;
inline constexpr size_t kStreamDataLength = 24;
inline constexpr uint8_t kFlagAllocationPossible = 0x01;
inline constexpr uint8_t kFlagNoFatChain = 0x02;
// Name entry: 15 UTF-16 units from byte 2.
inline constexpr size_t kNameUnits = 2;
inline constexpr size_t kUnitsPerNameEntry = 15;
inline constexpr size_t kMaxNameUnits = 255;
// Bitmap and up-case entries: first cluster and length where the stream extension has them.
inline constexpr size_t kUpcaseChecksum = 4;
inline constexpr size_t kLabelCount = 1;
inline constexpr size_t kLabelUnits = 2;
inline constexpr size_t kMaxLabelUnits = 11;

// A directory holds at most this many bytes.
inline constexpr uint64_t kMaxDirectoryBytes = 256ull << 20;

inline constexpr uint32_t RotateAdd32(uint32_t sum, uint8_t byte) {
    return ((sum & 1) ? 0x80000000u : 0u) + (sum >> 1) + byte;
}
inline constexpr uint16_t RotateAdd16(uint16_t sum, uint8_t byte) {
    return static_cast<uint16_t>(((sum & 1) ? 0x8000u : 0u) + (sum >> 1) + byte);
}

// The boot region's sum over its first 11 sectors, leaving out the volume flags and the percent
// in use, which change without the sum being written again.
uint32_t BootChecksum(std::span<const uint8_t> firstElevenSectors);
// An entry set's sum over all its entries but the sum field itself. With asInUse, the sum is
// taken as if every entry type had its in-use bit, which is how a deleted set was summed.
uint16_t EntrySetChecksum(std::span<const uint8_t> entries, bool asInUse);
// The up-case table's sum over its bytes as stored.
uint32_t TableChecksum(std::span<const uint8_t> bytes);

}  // namespace keldrin::exfat
