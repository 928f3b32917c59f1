// A mirrored volume: two plexes holding the same sectors. Each chunk of 63 sectors comes from the
// first plex that gives all of it; a chunk neither gives whole is asked sector by sector, and a
// sector no plex gives is left zero and counted.
#pragma once

#include <memory>
#include <vector>

#include "engine/devices/DynamicDevice.h"

namespace keldrin {

class CMirrorVolumeDevice final : public DynamicVolumeDevice {
  public:
    // Either plex may be null; null when both are. The size is the first present plex's.
    static std::unique_ptr<CMirrorVolumeDevice> Create(int kind, const DynamicVolumeInfo& info,
                                                       std::unique_ptr<IDynamicDevice> plex1,
                                                       std::unique_ptr<IDynamicDevice> plex2);

    void GetExtents(std::vector<DynamicExtent>& out) override;

  protected:
    bool ReadRange(uint8_t* out, int64_t first, int64_t count, const GapSink& gaps) override;
    void MemberDisks(std::vector<IStorageDevice*>& out) override;

  private:
    CMirrorVolumeDevice(int kind, DynamicVolumeInfo info,
                        std::vector<std::unique_ptr<IDynamicDevice>> plexes);

    std::vector<std::unique_ptr<IDynamicDevice>> plexes_;
};

}  // namespace keldrin
