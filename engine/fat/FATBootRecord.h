// The FAT boot sector (the "DBR"): its classification as FAT12, FAT16 or FAT32 and the fields the
// readers use, and the tests that check a boot record against the FAT copies it describes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/devices/StorageDevice.h"
#include "engine/devices/Volume.h"

namespace keldrin::fat {

inline constexpr size_t kBootRecordSize = 512;
// The FAT32 backup boot sector lies this many of the volume's own sectors after the boot sector.
inline constexpr int64_t kBackupBootOffset = 6;
// The largest cluster accepted, in bytes (128 sectors of 512 bytes, 16 of 4096).
inline constexpr uint32_t kMaxClusterBytes = 65536;

class CFATBootRecord {
  public:
    // Not FAT (type kFsUnknown) until bytes are given.
    CFATBootRecord() = default;
    // Copies the first 512 bytes (zeros for the missing rest when bytes is short) and classifies.
    explicit CFATBootRecord(std::span<const uint8_t> bytes);

    // kFsFat12, kFsFat16, kFsFat32 or kFsUnknown.
    int GetType() const { return type_; }
    bool IsValid() const { return type_ != kFsUnknown; }

    // Every accessor answers 0 for a record that is not FAT (the root entries excepted). Sector
    // counts are in 512-byte sectors whatever the volume's own sector size, so that they add to
    // device positions directly.
    uint64_t GetTotalSectors() const;
    uint64_t GetSectorsPerFAT() const;
    uint32_t GetRootCluster() const;
    uint32_t GetReservedSectors() const;
    uint8_t GetNumberOfFATs() const;
    uint32_t GetSectorsPerCluster() const;
    uint16_t GetRootEntries() const;
    // The FAT12/16 root folder's area, whole sectors of the volume counted in 512-byte sectors.
    uint32_t GetRootDirSectors() const;
    // The volume's sector size (1024, 2048 or 4096 as the record says, 512 for any other value)
    // and that in 512-byte sectors.
    uint32_t GetBytesPerSector() const;
    uint32_t GetSectorUnit() const { return GetBytesPerSector() / kSectorSize; }
    // Where the FAT32 backup boot sector lies after the boot sector, in 512-byte sectors.
    int64_t GetBackupBootOffset() const { return kBackupBootOffset * GetSectorUnit(); }

    std::span<const uint8_t, kBootRecordSize> GetBytes() const { return bytes_; }

    // The classification alone: FAT12, FAT16, FAT32 tested in that order. Fewer than 512 bytes
    // are not FAT, nor is a cluster above kMaxClusterBytes.
    static int Classify(std::span<const uint8_t> bytes);

  private:
    uint8_t bytes_[kBootRecordSize] = {};
    int type_ = kFsUnknown;
};

// The first byte is nonzero and the 512-byte sector ends with 0x55 0xAA.
bool HasBootSignature(std::span<const uint8_t> sector);
// The first 32 bits of the sector look like the start of a FAT32, FAT16 or FAT12 table.
bool IsFATStart(std::span<const uint8_t> sector);
// The sector starts with the FAT32 FSInfo lead signature "RRaA" and holds "rrAa" at byte 484.
bool IsFsInfoSector(std::span<const uint8_t> sector);
// 2 <= n <= 0x0FFFFFEF.
bool IsValidClusterNumber(int64_t n);
// The boot record classifies as FAT, its FATs fit in the volume, and the first or the second FAT
// copy (located from partitionStart, also for a backup boot record) starts like a FAT.
bool CheckFATPresence(IStorageDevice* device, std::span<const uint8_t> bootRecordBytes,
                      int64_t partitionStart);

}  // namespace keldrin::fat
