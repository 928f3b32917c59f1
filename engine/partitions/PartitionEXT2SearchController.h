// Recognises an Ext2/3 volume by the superblock two sectors after its first sector, as the Ext2/3
// reader opens it.
#pragma once

#include "engine/partitions/PartitionFileSystemSearchController.h"

namespace keldrin {

class CPartitionEXT2SearchController final : public IPartitionFileSystemSearchController {
  public:
    void SetDevice(IStorageDevice* disk) override { disk_ = disk; }
    void BeginSearch() override {}
    void EndSearch() override {}
    bool AnalyseSector(std::span<const uint8_t> bytes, int64_t sector, FoundPartition& result) override;

  private:
    IStorageDevice* disk_ = nullptr;
};

}  // namespace keldrin
