// Recognises a FAT12/16/32 boot record whose FAT is where it says, or the FAT32 backup boot record
// six sectors on when the first one is destroyed.
#pragma once

#include "engine/partitions/PartitionFileSystemSearchController.h"

namespace keldrin {

class CPartitionFATSearchController final : public IPartitionFileSystemSearchController {
  public:
    void SetDevice(IStorageDevice* disk) override { disk_ = disk; }
    void BeginSearch() override {}
    void EndSearch() override {}
    bool AnalyseSector(std::span<const uint8_t> bytes, int64_t sector, FoundPartition& result) override;

  private:
    IStorageDevice* disk_ = nullptr;
};

}  // namespace keldrin
