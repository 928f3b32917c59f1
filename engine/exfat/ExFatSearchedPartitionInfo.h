// An exFAT volume found by the sector scan. It is saved as a plain candidate (type, start, size):
// the complete build reads the boot region again from the device, so a candidate read back from a
// scan-state file builds the same tree, without the lost entry sets only the scan knew.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/search/SearchedPartitionInfo.h"

namespace keldrin::exfat {

class CExFatSearchedPartitionInfo final : public CSearchedPartitionInfo {
  public:
    std::vector<std::string> SourceLabels() const override {
        return {fromBackup ? "exFAT backup boot region" : "exFAT boot region"};
    }

    bool fromBackup = false;
    // Device sectors inside this volume's cluster heap that hold an entry set whose sum holds,
    // ascending.
    std::vector<int64_t> entrySetSectors;
};

}  // namespace keldrin::exfat
