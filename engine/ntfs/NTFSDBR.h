// The NTFS boot sector: the validity rules and the volume geometry it gives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/devices/StorageDevice.h"
#include "engine/ntfs/NtfsLayout.h"
#include "engine/ntfs/Rejection.h"

namespace keldrin::ntfs {

// A 512-byte copy of sector 0 of a volume; fields are read through the checked reader.
class CNTFSDBR {
  public:
    CNTFSDBR() = default;
    // Copies the first 512 bytes; a shorter sector leaves the rest zero (and so invalid).
    explicit CNTFSDBR(std::span<const uint8_t> sector);

    std::span<const uint8_t> Bytes() const { return bytes_; }
    bool IsValid() const;

  private:
    std::array<uint8_t, boot_sector::kSize> bytes_{};
};

// The largest cluster accepted, in bytes (128 sectors of 512 bytes, 16 of 4096).
inline constexpr uint32_t kMaxClusterBytes = 65536;

// OEM "NTFS    " (any case), 512, 1024, 2048 or 4096 bytes per sector, a power-of-two cluster of 1
// to 128 sectors and at most kMaxClusterBytes,
// the FAT-only fields zero and the 0x55 0xAA signature. A sector shorter than 512 bytes or
// without the OEM is not NTFS; one with the OEM that breaks another rule is damaged, and why,
// when given, says which rule.
Verdict CheckNtfsBootSector(std::span<const uint8_t> sector, Rejection* why = nullptr);
bool IsValidNtfsBootSector(std::span<const uint8_t> sector);

// Reads the boot sector at sector of device. False when it cannot be read or is not valid; a
// damaged one leaves a trace line naming its sector.
bool ReadBootSector(IStorageDevice& device, int64_t sector, CNTFSDBR& out);

// Bytes per file record from the signed clusters-per-record byte; 0 when that byte gives a size
// beyond 32 bits.
uint32_t GetFileRecordSize(const CNTFSDBR& boot);
// Cluster numbers of $MFT and $MFTMirr; -1 when the field does not fit a signed 64-bit number.
int64_t GetMftCluster(const CNTFSDBR& boot);
int64_t GetMftMirrCluster(const CNTFSDBR& boot);
// The volume's own sector size, and that in 512-byte sectors (1 to 8; 1 for a record that is not NTFS).
uint32_t GetBytesPerSector(const CNTFSDBR& boot);
uint32_t GetSectorUnit(const CNTFSDBR& boot);
// Counts in 512-byte sectors, whatever the volume's own sector size, so that they add to device
// positions directly.
uint32_t GetSectorsPerCluster(const CNTFSDBR& boot);
// The whole 64-bit sector count of the volume; 0 when it does not fit a signed number.
int64_t GetTotalSectors(const CNTFSDBR& boot);
uint64_t GetVolumeSerial(const CNTFSDBR& boot);
std::string GetOemId(const CNTFSDBR& boot);

}  // namespace keldrin::ntfs
