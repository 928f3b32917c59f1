// A volume of extents laid end to end, each at its volume offset.
#pragma once

#include <memory>
#include <vector>

#include "engine/devices/DynamicDevice.h"

namespace keldrin {

class CSpannedVolumeDevice final : public DynamicVolumeDevice {
  public:
    // Null unless at least one extent has its disk.
    static std::unique_ptr<CSpannedVolumeDevice> Create(int kind, const DynamicVolumeInfo& info,
                                                        std::vector<DynamicExtent> extents);

  protected:
    bool ReadRange(uint8_t* out, int64_t first, int64_t count, const GapSink& gaps) override;

  private:
    using DynamicVolumeDevice::DynamicVolumeDevice;
};

}  // namespace keldrin
