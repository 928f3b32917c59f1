// Which sectors the lost-partition search probes: the cylinder starts of the usual disk geometries,
// and every 1 MiB boundary, where every partitioning tool of the last fifteen years puts partitions.
#pragma once

#include <cstdint>

namespace keldrin {

class IPartitionSearchAlgorithm {
  public:
    virtual ~IPartitionSearchAlgorithm() = default;
    // How many positions GetNextSector gives.
    virtual int64_t GetStepCount() = 0;
    // The next position, in increasing order; each call moves on by one.
    virtual int64_t GetNextSector() = 0;
    // The 240-head pass leaves out the positions the 255-head pass reaches.
    virtual bool IsSecondPass() = 0;
    // A second probe this many sectors after each position (the first partition of a track-aligned
    // disk, and a logical partition after its extended boot record, start one track in); 0 for none.
    virtual int64_t GetTrackOffset() { return 0; }
};

inline constexpr int64_t kSectorsPerTrack = 63;

// Cylinders of 255 heads × 63 sectors: position n is n × 16065.
class CPartitionSearchAccordingTo255Head final : public IPartitionSearchAlgorithm {
  public:
    explicit CPartitionSearchAccordingTo255Head(int64_t diskSectors) : diskSectors_(diskSectors) {}
    int64_t GetStepCount() override;
    int64_t GetNextSector() override;
    bool IsSecondPass() override { return false; }
    int64_t GetTrackOffset() override { return kSectorsPerTrack; }

  private:
    int64_t diskSectors_;
    int64_t calls_ = 0;
};

// Cylinders of 240 heads × 63 sectors: position n is n × 15120.
class CPartitionSearchAccordingTo240Head final : public IPartitionSearchAlgorithm {
  public:
    explicit CPartitionSearchAccordingTo240Head(int64_t diskSectors) : diskSectors_(diskSectors) {}
    int64_t GetStepCount() override;
    int64_t GetNextSector() override;
    bool IsSecondPass() override { return true; }
    int64_t GetTrackOffset() override { return kSectorsPerTrack; }

  private:
    int64_t diskSectors_;
    int64_t calls_ = 0;
};

inline constexpr int64_t kAlignmentSectors = 2048;  // 1 MiB

// Every 1 MiB boundary of the disk: position n is n × 2048.
class AlignedPartitionSearch final : public IPartitionSearchAlgorithm {
  public:
    explicit AlignedPartitionSearch(int64_t diskSectors) : diskSectors_(diskSectors) {}
    int64_t GetStepCount() override;
    int64_t GetNextSector() override;
    bool IsSecondPass() override { return false; }

  private:
    int64_t diskSectors_;
    int64_t calls_ = 0;
};

}  // namespace keldrin
