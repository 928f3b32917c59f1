// One NTFS volume the sector scan found evidence of: where its cluster 0 lies, its cluster size,
// which kinds of evidence point at it and how many system structures agree with it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/search/SearchedPartitionInfo.h"

namespace keldrin::ntfs {

struct NtfsScanRecords;

// Where a candidate's evidence came from.
enum NtfsCandidateSource : uint32_t {
    kFromFirstBootRecord = 0x001,
    kFromLastBootRecord = 0x002,
    kFromMftFilesPair = 0x004,
    kFromSingleMft = 0x008,
    kFromMftMirr = 0x010,
    kFromIndexFolderPair = 0x020,
    kFromFirstRestartPage = 0x040,
    kFromSecondRestartPage = 0x080,
    kFromFilesAnalysis = 0x100,  // shown, set by no source
};

inline constexpr int64_t kUnknownNtfsValue = -1;

class CSearchedNTFSPartitionInfo final : public CSearchedPartitionInfo {
  public:
    CSearchedNTFSPartitionInfo() { fileSystemType = kFsNtfs; }
    int GetInfoKind() const override { return kInfoNtfs; }

    // The base fields, then this class's, little-endian. The partition sectors count is written
    // in 8 bytes: 4 would cut volumes of 2 TiB and more.
    void Save(std::vector<uint8_t>& out) const;
    // False (the candidate unchanged) when bytes end before the last field.
    bool Load(std::span<const uint8_t> bytes, size_t* used = nullptr);
    static constexpr size_t kSavedSize = kBaseSavedSize + 8 + 4 + 4 + 4 + 4 + 9 * 8;

    // The labels of the flags set, in flag order, without the leading spaces of the views.
    std::vector<std::string> SourceLabels() const override;
    std::vector<PropertyRow> PropertyRows() const override;

    uint64_t volumeSerial = 0;
    uint32_t sectorsPerMftRecord = 2;
    uint32_t sourceFlags = 0;
    uint32_t useMft = 0;
    uint32_t filesOfMftOnly = 0;
    int64_t totalClusters = kUnknownNtfsValue;
    int64_t logFileMatch = kUnknownNtfsValue;
    int64_t attrDefMatch = kUnknownNtfsValue;
    int64_t upCaseMatch = kUnknownNtfsValue;
    int64_t mftSector = kUnknownNtfsValue;
    int64_t logFileSector = kUnknownNtfsValue;
    int64_t attrDefSector = kUnknownNtfsValue;
    int64_t upCaseSector = kUnknownNtfsValue;
    int64_t sectorsFromSystemFiles = kUnknownNtfsValue;

    // What the scan that found the candidate remembered for its complete build; not saved (the
    // scan state keeps it with the analyser). Null for a candidate read back from a file.
    std::shared_ptr<const NtfsScanRecords> scanRecords;
};

// The label of one source flag ("From first boot record", ...); "" for a value that is not one.
const char* NtfsSourceLabel(uint32_t flag);

}  // namespace keldrin::ntfs
