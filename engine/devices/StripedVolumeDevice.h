// A volume whose columns (the extents in list order) take turns by stripes of 128 sectors. Rows
// and columns are counted in 64 bits, so positions past 2^31 sectors (1 TiB) are read where they lie.
#pragma once

#include <memory>
#include <vector>

#include "engine/devices/DynamicDevice.h"

namespace keldrin {

class CStripedVolumeDevice final : public DynamicVolumeDevice {
  public:
    // Null unless at least one extent has its disk.
    static std::unique_ptr<CStripedVolumeDevice> Create(int kind, const DynamicVolumeInfo& info,
                                                        std::vector<DynamicExtent> extents);

  protected:
    bool ReadRange(uint8_t* out, int64_t first, int64_t count, const GapSink& gaps) override;

  private:
    using DynamicVolumeDevice::DynamicVolumeDevice;
};

}  // namespace keldrin
