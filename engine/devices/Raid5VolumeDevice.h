// A RAID-5 volume: each row of stripes holds one stripe of parity, which moves one column left
// from row to row, and the data stripes follow it round the columns. A piece whose column cannot be
// read is rebuilt from the other columns; rows and columns are counted in 64 bits.
#pragma once

#include <memory>
#include <vector>

#include "engine/devices/DynamicDevice.h"

namespace keldrin {

class CRaid5VolumeDevice final : public DynamicVolumeDevice {
  public:
    // Null unless there are two columns or more and at most one has no disk.
    static std::unique_ptr<CRaid5VolumeDevice> Create(int kind, const DynamicVolumeInfo& info,
                                                      std::vector<DynamicExtent> extents);

  protected:
    bool ReadRange(uint8_t* out, int64_t first, int64_t count, const GapSink& gaps) override;

  private:
    using DynamicVolumeDevice::DynamicVolumeDevice;
};

}  // namespace keldrin
