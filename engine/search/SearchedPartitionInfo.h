// One file-system candidate found by the sector scan, with its score and rank. The analysers
// derive their own candidates from it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/bytes/LeReader.h"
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

    // The fields every candidate saves first, little-endian, in this order; each kind's own fields
    // follow them.
    static constexpr size_t kBaseSavedSize = 69;
    void SaveBase(std::vector<uint8_t>& out) const {
        const auto put = [&out](uint64_t value, size_t bytes) {
            for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        };
        put(static_cast<uint32_t>(fileSystemType), 4);
        put(sectorsPerCluster, 1);
        for (int64_t v : {dataAreaStartSector, partitionStartSector, filesMatch, foldersMatch})
            put(static_cast<uint64_t>(v), 8);
        put(reserved, 4);
        put(static_cast<uint64_t>(partitionSectorsCount), 8);
        put(static_cast<uint64_t>(baseScore), 8);
        put(std::bit_cast<uint64_t>(rank), 8);
        put(static_cast<uint32_t>(selected), 4);
    }
    // False (nothing changed) when bytes are shorter than the base fields.
    bool LoadBase(std::span<const uint8_t> bytes) {
        if (bytes.size() < kBaseSavedSize) return false;
        const LeReader r(bytes);
        fileSystemType = static_cast<int32_t>(r.U32(0));
        sectorsPerCluster = r.U8(4);
        dataAreaStartSector = static_cast<int64_t>(r.U64(5));
        partitionStartSector = static_cast<int64_t>(r.U64(13));
        filesMatch = static_cast<int64_t>(r.U64(21));
        foldersMatch = static_cast<int64_t>(r.U64(29));
        reserved = r.U32(37);
        partitionSectorsCount = static_cast<int64_t>(r.U64(41));
        baseScore = static_cast<int64_t>(r.U64(49));
        rank = std::bit_cast<double>(r.U64(57));
        selected = static_cast<int32_t>(r.U32(65));
        return true;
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
