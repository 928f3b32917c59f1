// Recognises an exFAT boot region whose sum holds and whose FAT starts with its two marks, or the
// backup region twelve sectors on when the first one is destroyed.
#pragma once

#include "engine/partitions/PartitionFileSystemSearchController.h"

namespace keldrin {

class CPartitionExFatSearchController final : public IPartitionFileSystemSearchController {
  public:
    void SetDevice(IStorageDevice* disk) override { disk_ = disk; }
    void BeginSearch() override {}
    void EndSearch() override {}
    bool AnalyseSector(std::span<const uint8_t> bytes, int64_t sector, FoundPartition& result) override;

  private:
    IStorageDevice* disk_ = nullptr;
};

}  // namespace keldrin
