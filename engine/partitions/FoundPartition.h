// One partition found by the lost-partition search.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/devices/BasicPartitionDevice.h"
#include "engine/devices/Volume.h"

namespace keldrin {

struct FoundPartition {
    static constexpr size_t kMaxLabelBytes = 99;

    int64_t startSector = 0;  // absolute on the disk
    // What the volume claims (with the NTFS backup boot sector that follows it), cut at the disk end.
    int64_t sectorCount = 0;
    // What the volume claims, which may run past the disk end; the device spans it.
    int64_t claimedSectors = 0;
    int fileSystemType = kFsUnknown;
    std::string label;  // UTF-8, at most kMaxLabelBytes
    // How it was recognised: "NTFS boot sector", "FAT32 backup boot sector at 2054", ...
    std::string how;
    // Set by SearchLostPartitions when asked to keep the partitions the disk's table lists.
    bool inTable = false;
    // A window over the disk spanning the whole claimed volume, even past the disk end (reads there
    // fail). Copies of the record share it; it never owns the disk.
    std::shared_ptr<CBasicPartitionDevice> device;
};

}  // namespace keldrin
