// The sector reads of a raw disk or volume: read-only access through a RawReader, with the
// "ignore bad sectors" path that answers unreadable regions with zeros and probes their extent once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/devices/BadSectorMap.h"
#include "engine/devices/DiskGeometry.h"
#include "engine/devices/RawReader.h"
#include "engine/devices/StorageDevice.h"

namespace keldrin {

// A probe read is one chunk of 1 MiB; probes look 50, 25 and 12 chunks past a failed read.
inline constexpr int64_t kProbeChunkSectors = 2048;
inline constexpr int64_t kProbeFirstStep = 50;
inline constexpr int64_t kProbeSmallestStep = 10;

class RawSectorAccess {
  public:
    // A null reader gets the block-device reader.
    explicit RawSectorAccess(std::unique_ptr<RawReader> reader);

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const;

    // Unopened: zeros and false. With "ignore bad sectors" on, a read that meets a recorded region
    // or fails is answered with zeros and true; a failed one first probes and records its region.
    bool ReadSectors(void* buffer, int64_t firstSector, int64_t sectorCount);

    // Records [first, first + extent * 2048], extent being the distance in chunks of the first
    // probe that fails, or 10 when all three succeed.
    void ProbeBadRegion(int64_t firstSector);

    // The reader's size in whole sectors; 0 when not open.
    int64_t GetTotalSectors();
    bool GetGeometry(DiskGeometry& geometry);
    // The kernel's logical sector size of the open block device; 0 when it cannot tell.
    int LogicalSectorSize() const { return reader_->LogicalSectorSize(); }

    const CBadSectorMap& GetBadSectorMap() const { return badSectors_; }
    // Sectors answered with zeros and true so far.
    int64_t SectorsGivenAsZeros() const { return givenAsZeros_.load(std::memory_order_relaxed); }

  private:
    // Reads as ReadAt does, but in whole logical sectors of a disk whose sectors are larger than
    // 512 bytes: the part asked for is cut from a read that starts and ends on their boundaries.
    int64_t ReadOnBoundaries(unsigned char* out, int64_t bytes, int64_t offset);

    std::unique_ptr<RawReader> reader_;
    int64_t logicalBytes_ = kSectorSize;  // the open device's logical sector size
    CBadSectorMap badSectors_;
    std::atomic<int64_t> givenAsZeros_{0};
};

}  // namespace keldrin
