// One Ext2/3 volume the sector scan found: a superblock copy that passed its test and the group
// descriptor table that followed it, how often the same pair was seen, and where the volume
// starts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/ext2/Ext2Layout.h"
#include "engine/search/SearchedPartitionInfo.h"

namespace keldrin {
class CRawFileStore;
}

namespace keldrin::ext2 {

class CExt2SearchedPartitionInfo final : public CSearchedPartitionInfo {
  public:
    int GetInfoKind() const override { return kInfoExt2; }

    // The base fields, then the descriptor table sector and the earliest-copy test, little-endian.
    // The superblock copy, the counts and the table are not kept: a candidate read back reads
    // them again from its device when it is built.
    void Save(std::vector<uint8_t>& out) const;
    // False (the candidate unchanged) when bytes end before the last field.
    bool Load(std::span<const uint8_t> bytes, size_t* used = nullptr);
    static constexpr size_t kSavedSize = kBaseSavedSize + 8 + 4;

    // Whether the superblock copy is the primary one (two sectors into the volume) and whether
    // more than one copy agreed.
    std::vector<std::string> SourceLabels() const override;

    bool HasTable() const { return !descriptorTable.empty(); }

    std::array<uint8_t, kSuperBlockSize> superBlockCopy{};  // as found, not normalised
    uint32_t hitCount = 1;
    uint32_t descriptorsCollected = 0;
    int64_t descriptorTableSector = 0;
    int64_t earliestSuperBlockSector = 0;
    int32_t earliestCopyValid = 0;
    // Group count × 32 bytes once complete; empty for none (a candidate read back).
    std::vector<uint8_t> descriptorTable;
    // The scan's RAW candidates, for the files of unused blocks; not owned and not saved. Whoever
    // ran the scan keeps the store alive while candidates are built.
    CRawFileStore* rawStore = nullptr;
};

}  // namespace keldrin::ext2
