// Recognises the first sector of one file system's volume at a probed position of the disk.
#pragma once

#include <cstdint>
#include <span>

#include "engine/devices/StorageDevice.h"
#include "engine/partitions/FoundPartition.h"

namespace keldrin {

class IPartitionFileSystemSearchController {
  public:
    virtual ~IPartitionFileSystemSearchController() = default;
    // The device the recogniser reads the volume's other structures from (not owned).
    virtual void SetDevice(IStorageDevice* disk) = 0;
    virtual void BeginSearch() = 0;
    virtual void EndSearch() = 0;
    // True when the 512 bytes of sector begin a volume of this file system, or stand for such a
    // volume's destroyed first sector (a backup copy); result then gets the extent, type, label and
    // how the volume was recognised. The searcher makes the record's device.
    virtual bool AnalyseSector(std::span<const uint8_t> bytes, int64_t sector, FoundPartition& result) = 0;
    // The sector before a probed position, where a partition that ends there keeps the last copy of
    // its boot sector: true when it gives a volume whose own first sector is destroyed.
    virtual bool AnalyseLastSector(std::span<const uint8_t> bytes, int64_t sector, FoundPartition& result) {
        (void)bytes;
        (void)sector;
        (void)result;
        return false;
    }
};

}  // namespace keldrin
