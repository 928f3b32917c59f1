// Which clusters the files of a built tree cover, asked by sector: the map a complete build hands
// to the RAW branch so that it leaves out what the tree lists under its own name.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/raw/RawTreeBuilder.h"

namespace keldrin::fat {

// The bit vector (index = cluster - 2) belongs to the tree builder and must outlive the map.
class CClusterUseBitMap final : public IIsClusterUsed {
  public:
    CClusterUseBitMap(const std::vector<bool>* bits, int64_t dataStart, uint8_t sectorsPerCluster,
                      uint64_t clusterCount)
        : bits_(bits),
          dataStart_(dataStart),
          sectorsPerCluster_(sectorsPerCluster),
          clusterCount_(clusterCount) {}

    // Sectors before the data area and past the last cluster count as used.
    bool IsSectorUsed(int64_t sector) const override;

  private:
    const std::vector<bool>* bits_;
    int64_t dataStart_;
    uint8_t sectorsPerCluster_;
    uint64_t clusterCount_;
};

}  // namespace keldrin::fat
