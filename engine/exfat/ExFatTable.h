// The active FAT of an exFAT volume, read a page at a time as chains reach it: a volume of a
// terabyte has a FAT of a gigabyte, and a quick build touches little of it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/devices/StorageDevice.h"

namespace keldrin::exfat {

class CExFatTable {
  public:
    // firstSector: the FAT's first device sector; entries for clusters 0 to clusterCount + 1.
    CExFatTable(IStorageDevice& device, int64_t firstSector, uint32_t clusterCount);

    // The entry of cluster; nothing when it lies outside the table or its page cannot be read.
    std::optional<uint32_t> Entry(uint32_t cluster);

  private:
    static constexpr uint32_t kPageSectors = 64;
    static constexpr uint32_t kEntriesPerPage = kPageSectors * kSectorSize / 4;

    IStorageDevice& device_;
    int64_t firstSector_;
    uint64_t entries_;
    std::vector<std::vector<uint32_t>> pages_;  // empty: not read yet
    std::vector<bool> failed_;
};

}  // namespace keldrin::exfat
