// The sectors around one probed position, read in one request and answered from memory to the
// recognisers; anything else they ask for is read from the disk.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/devices/StorageDevice.h"

namespace keldrin {

class ProbeWindowDevice final : public IStorageDevice {
  public:
    explicit ProbeWindowDevice(IStorageDevice* disk) : disk_(disk) {}

    // Reads count sectors from first into the window; false (and an empty window) when the read
    // fails.
    bool Load(int64_t first, int64_t count);
    // The window's copy of sector, or null when it does not hold it.
    const uint8_t* Sector(int64_t sector) const;
    bool IsAllZero() const;
    // False when the sectors are known to read as zeros without reading them: a hole of a sparse
    // image file. A disk image of a few small volumes on a large empty disk is mostly holes.
    bool MayHoldData(int64_t first, int64_t count);

    bool ReadSectors(void* buffer, int64_t firstSector, int64_t sectorCount) override;
    int64_t GetTotalSectors() override { return disk_->GetTotalSectors(); }
    bool Open() override { return true; }
    bool Close() override { return true; }

  private:
    IStorageDevice* disk_;
    int64_t first_ = 0;
    int64_t count_ = 0;
    std::vector<uint8_t> bytes_;
    // Whether the disk is read from a file, where in it its sector 0 lies, and what the file said
    // last, in its bytes: [holeFrom_, holeTo_) reads as zeros, [dataFrom_,
    // dataTo_) holds data.
    enum class FileState { kUnknown, kFile, kNotAFile };
    FileState file_ = FileState::kUnknown;
    int descriptor_ = -1;
    int64_t fileBase_ = 0;
    int64_t holeFrom_ = 0;
    int64_t holeTo_ = 0;
    int64_t dataFrom_ = 0;
    int64_t dataTo_ = 0;
};

}  // namespace keldrin
