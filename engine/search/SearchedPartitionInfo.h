// One file-system candidate found by the sector scan, with its score and rank. The analysers
// derive their own candidates from it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/devices/Volume.h"

namespace keldrin {

enum SearchedInfoKind : int {
    kInfoNtfs = 0,
    kInfoFat = 1,
    kInfoExt2 = 2,
    kInfoBase = 3,
};

class CSearchedPartitionInfo {
  public:
    virtual ~CSearchedPartitionInfo() = default;
    virtual int GetInfoKind() const { return kInfoBase; }
    // The kinds of evidence that found the candidate, as the candidate's properties name them.
    virtual std::vector<std::string> SourceLabels() const { return {}; }
    // The rows of the candidate's property list, label then value. Here those every candidate
    // has; each file system's candidate lists its own.
    using PropertyRow = std::pair<std::string, std::string>;
    virtual std::vector<PropertyRow> PropertyRows() const {
        return {{"partition sectors count", std::to_string(partitionSectorsCount)},
                {"data area start sector", std::to_string(dataAreaStartSector)},
                {"sectors per cluster", std::to_string(sectorsPerCluster)}};
    }

    int32_t fileSystemType = kFsUnknown;
    uint8_t sectorsPerCluster = 0;
    int64_t dataAreaStartSector = 0;
    int64_t partitionStartSector = 0;
    int64_t filesMatch = 0;
    int64_t foldersMatch = 0;
    uint32_t reserved = 0;              // carried by the scan state, read by nobody
    int64_t partitionSectorsCount = 0;  // 64-bit: volumes of 2 TiB and more
    int64_t baseScore = 1;
    double rank = 0.0;
    int32_t selected = 0;
};

}  // namespace keldrin
