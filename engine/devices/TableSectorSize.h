// The unit a disk's partition tables count in: 512 bytes, or 4096 on native 4 KiB disks and on
// disks partitioned in USB enclosures that present 4 KiB logical sectors. The kernel tells it for
// a block device; for an image file the tables themselves tell it.
#pragma once

#include <string>

#include "engine/devices/StorageDevice.h"
#include "engine/devices/VolumeIdentifier.h"

namespace keldrin {

struct TableSectorSize {
    int bytes = kSectorSize;  // 512, 1024, 2048 or 4096
    bool detected = false;    // told by the tables, not by the device or the user
    // Set when the tables did not settle it and 512 was taken, or when they fit another size than
    // the device's: why, for the user.
    std::string note;

    int64_t Unit() const { return bytes / kSectorSize; }
};

// Whether bytes is a logical sector size a disk may have (512, 1024, 2048, 4096).
bool IsLogicalSectorSize(int bytes);

// Tells 512 from 4096 by the tables of the disk: a GPT header at byte 4096 rather than 512, or MBR
// entries whose partitions hold a recognised file system (and extended entries an extended table)
// only when counted in 4096-byte sectors. When both sizes or neither fit, 512 with a note.
TableSectorSize DetectTableSectorSize(IStorageDevice* disk, const VolumeIdentifier& identify);

// The size to read the tables in: wanted when the user gave one, else the device's own (a block
// device's, with a note when its tables clearly fit the other size), else the detected one.
TableSectorSize ChooseTableSectorSize(IStorageDevice* disk, const VolumeIdentifier& identify, int wanted = 0);

}  // namespace keldrin
