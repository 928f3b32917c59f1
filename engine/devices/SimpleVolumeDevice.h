// A volume of one extent on one disk.
#pragma once

#include <memory>
#include <vector>

#include "engine/devices/DynamicDevice.h"

namespace keldrin {

class CSimpleVolumeDevice final : public DynamicVolumeDevice {
  public:
    // Null unless there is exactly one extent and its disk is present.
    static std::unique_ptr<CSimpleVolumeDevice> Create(int kind, const DynamicVolumeInfo& info,
                                                       std::vector<DynamicExtent> extents);

  protected:
    bool ReadRange(uint8_t* out, int64_t first, int64_t count, const GapSink& gaps) override;

  private:
    using DynamicVolumeDevice::DynamicVolumeDevice;
};

}  // namespace keldrin
