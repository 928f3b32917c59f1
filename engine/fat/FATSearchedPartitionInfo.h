// The parameters of one FAT volume as the tree builder consumes them; the wizard fills them from
// a boot record, the sector scan and the lost-partition search from what they found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/search/SearchedPartitionInfo.h"

namespace keldrin::fat {

struct FatScanRecords;

// Flags: where the parameters came from and which FAT copies the builder may load.
inline constexpr uint32_t kFromFAT12DBR = 0x001;
inline constexpr uint32_t kFromFAT16DBR = 0x002;
inline constexpr uint32_t kFromFAT32DBR = 0x004;
inline constexpr uint32_t kFromFAT32BackupDBR = 0x008;
inline constexpr uint32_t kFromFoldersAnalysis = 0x010;
inline constexpr uint32_t kFromFilesAnalysis = 0x020;
inline constexpr uint32_t kFoundFAT1 = 0x040;
inline constexpr uint32_t kUseFAT1 = 0x080;
inline constexpr uint32_t kFoundFAT2 = 0x100;
inline constexpr uint32_t kUseFAT2 = 0x200;
// Any of these: the root directory is known from a boot record.
inline constexpr uint32_t kFromAnyDBR = 0x00F;

class CFATSearchedPartitionInfo final : public CSearchedPartitionInfo {
  public:
    int GetInfoKind() const override { return kInfoFat; }

    // The base fields, then this class's, little-endian; the partition sectors count in 8 bytes,
    // as 4 would cut volumes of 2 TiB and more.
    void Save(std::vector<uint8_t>& out) const;
    // False (the candidate unchanged) when bytes end before the last field.
    bool Load(std::span<const uint8_t> bytes, size_t* used = nullptr);
    static constexpr size_t kSavedSize = kBaseSavedSize + 2 + 4 + 4 + 4 + 4;

    // The labels of the source flags set, in the order the candidate's properties show them.
    std::vector<std::string> SourceLabels() const override;
    std::vector<PropertyRow> PropertyRows() const override;

    uint16_t reservedSectors = 0;
    uint32_t sectorsPerFAT = 0;
    uint32_t clusterCount = 0;
    // FAT12/16: the root directory's sectors; FAT32: its first cluster.
    uint32_t rootDirectory = 0;
    uint32_t flags = 0;
    // What the scan that found the candidate remembered for its complete build; null for a
    // candidate read back without its scan.
    std::shared_ptr<const FatScanRecords> scanRecords;
};

}  // namespace keldrin::fat
