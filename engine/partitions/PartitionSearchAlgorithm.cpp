#include "engine/partitions/PartitionSearchAlgorithm.h"

#include <algorithm>

namespace keldrin {
namespace {

constexpr int64_t kCylinder255 = 255 * kSectorsPerTrack;
constexpr int64_t kCylinder240 = 240 * kSectorsPerTrack;

// Whole cylinders of the disk; a partial one at the end is not probed, as its start could hold
// only a partition smaller than one cylinder.
int64_t Cylinders(int64_t diskSectors, int64_t cylinder) {
    return std::max<int64_t>(diskSectors, 0) / cylinder;
}

}  // namespace

int64_t CPartitionSearchAccordingTo255Head::GetStepCount() {
    return Cylinders(diskSectors_, kCylinder255);
}

int64_t CPartitionSearchAccordingTo255Head::GetNextSector() {
    return calls_++ * kCylinder255;
}

int64_t CPartitionSearchAccordingTo240Head::GetStepCount() {
    return Cylinders(diskSectors_, kCylinder240);
}

int64_t CPartitionSearchAccordingTo240Head::GetNextSector() {
    return calls_++ * kCylinder240;
}

int64_t AlignedPartitionSearch::GetStepCount() {
    // Every boundary inside the disk, a partial last MiB included.
    return (std::max<int64_t>(diskSectors_, 0) + kAlignmentSectors - 1) / kAlignmentSectors;
}

int64_t AlignedPartitionSearch::GetNextSector() {
    return calls_++ * kAlignmentSectors;
}

}  // namespace keldrin
