// The IVolume of an exFAT volume: its type, size and label.
#pragma once

#include <cstdint>
#include <string>

#include "engine/devices/StorageDevice.h"
#include "engine/devices/Volume.h"

namespace keldrin::exfat {

class CExFatVolume final : public IVolume {
  public:
    // Reads the boot region (or its backup) and the root folder's label; never throws. Anything
    // not usable leaves kFsUnknown, an empty label and size 0.
    CExFatVolume(IStorageDevice* device, int64_t firstSector);

    int GetFileSystemType() override { return type_; }
    int64_t GetTotalSectors() override { return totalSectors_; }
    void GetVolumeLabel(char* buffer, size_t size) override;

  private:
    int type_ = kFsUnknown;
    int64_t totalSectors_ = 0;
    std::string label_;
};

}  // namespace keldrin::exfat
