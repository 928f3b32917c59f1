// The exFAT boot region: the boot sector's geometry, checked against itself and against the sum
// that the region's twelfth sector repeats; the backup region twelve sectors on stands in for a
// damaged main one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/devices/StorageDevice.h"

namespace keldrin::exfat {

// The volume's layout in 512-byte device sectors, counted from the volume's first sector.
struct ExFatGeometry {
    uint32_t bytesPerSectorShift = 9;
    uint32_t sectorsPerClusterShift = 0;
    uint32_t unit = 1;  // device sectors per volume sector
    int64_t volumeSectors = 0;
    int64_t fatSector = 0;
    int64_t fatSectors = 0;  // of one FAT
    uint32_t numberOfFats = 1;
    bool secondFatActive = false;
    int64_t heapSector = 0;
    uint32_t clusterCount = 0;
    uint32_t rootCluster = 0;
    uint32_t serial = 0;
    uint32_t sectorsPerCluster = 1;  // device sectors

    uint64_t ClusterBytes() const { return uint64_t{sectorsPerCluster} * kSectorSize; }
    // The active FAT's first sector.
    int64_t ActiveFatSector() const { return fatSector + (secondFatActive ? fatSectors : 0); }
    bool IsCluster(uint64_t cluster) const { return cluster >= 2 && cluster - 2 < clusterCount; }
    // The device sector of cluster's first byte, from the volume's start.
    int64_t ClusterSector(uint32_t cluster) const {
        return heapSector + static_cast<int64_t>(cluster - 2) * sectorsPerCluster;
    }
};

// The geometry of one boot sector (its first 512 bytes are enough) when its fields describe an
// exFAT volume that fits together; nothing otherwise. The sum is not checked here.
std::optional<ExFatGeometry> ParseBootSector(std::span<const uint8_t> sector);

// True when region (the 12 sectors of a boot region, of the size the boot sector names) holds a
// boot sector and the sum its twelfth sector repeats.
bool CheckBootRegion(std::span<const uint8_t> region, const ExFatGeometry& geometry);

// The geometry of the volume at volumeStart from its checked boot region, or from the backup
// region when the main one is damaged; fromBackup says which. Nothing when neither holds.
std::optional<ExFatGeometry> ReadBootRegion(IStorageDevice& device, int64_t volumeStart,
                                            bool* fromBackup = nullptr);

// The backup alone: the region at volumeStart + 12 volume sectors, for a volume whose first
// sector is gone.
std::optional<ExFatGeometry> ReadBackupBootRegion(IStorageDevice& device, int64_t volumeStart);

}  // namespace keldrin::exfat
