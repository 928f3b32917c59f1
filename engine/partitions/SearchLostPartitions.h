// The whole lost-partition search of one disk, as the Partition Recovery flow and keldrin-cli run it.
#pragma once

#include <vector>

#include "engine/devices/StorageDevice.h"
#include "engine/partitions/FoundPartition.h"
#include "engine/partitions/PartitionSearchCallback.h"

namespace keldrin {

enum class ListedPartitions {
    kDrop,  // the partitions the disk's current table lists are left out
    kMark,  // they are kept, marked inTable
};

// Searches disk (heads: the heads per cylinder of its geometry, 255 when unknown) with the FAT, NTFS
// and Ext2/3 recognisers and appends to out, in the order found, the partitions found whose start
// sector is not the start of a partition of the disk's current table (or every one, marked, with
// kMark). callback may be null. False when there is no disk. sectorSize, when not 0, is the unit the
// current table counts in (as ReadBasicPartitions takes it).
bool SearchLostPartitions(IStorageDevice* disk, int heads, IPartitionSearchCallback* callback,
                          std::vector<FoundPartition>& out, ListedPartitions listed = ListedPartitions::kDrop,
                          int sectorSize = 0);

}  // namespace keldrin
