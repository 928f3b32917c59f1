// The exFAT analyser of the sector scan: finds boot sectors wherever they lie (each may be a main
// region or the backup twelve sectors on) and the sectors that hold entry sets whose sum holds.
// At the end every boot position whose region checks out on the device becomes a candidate,
// scored by the entry-set sectors inside its cluster heap.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/exfat/ExFatSearchedPartitionInfo.h"
#include "engine/search/FileSystemSearchController.h"

namespace keldrin::exfat {

// Kept at most; more are dropped (damage or a fuzzer, not disks).
inline constexpr size_t kMaxBootPositions = 10000;
// Four million sectors of entry sets: some ten million files, 32 MiB of positions.
inline constexpr size_t kMaxEntrySetSectors = size_t{1} << 22;

// True when the 512 bytes hold the start of an entry set whose sum holds.
bool HoldsEntrySet(const uint8_t* sector);

class CExFatSearchController final : public IFileSystemSearchController {
  public:
    void SetDevice(IStorageDevice* device) override { device_ = device; }
    void SetBlockSize(int64_t sectors) override { (void)sectors; }
    bool BeginSearch() override;
    bool EndSearch() override;
    bool AnalyzeSectors(int64_t firstSector, int64_t sectorCount, SearchCounters& counters) override;
    // Hands over the candidates, ordered by start.
    void GetResults(CandidateList& results) override;
    void SetRawFileStore(CRawFileStore* store) override { (void)store; }
    int GetAnalyserKind() const override { return kAnalyserExFat; }
    bool HandlesType(int fileSystemType) const override { return fileSystemType == kFsExFat; }
    CFileSystemNode* BuildTree(CSearchedPartitionInfo* candidate, IStorageDevice* device, int index,
                               IDIRBuildCallback* callback) override;
    // The boot and entry-set sectors seen so far, little-endian: a 32-bit count and 64-bit sectors
    // for each list.
    bool SaveCheckpoint(std::vector<uint8_t>& out) const override;
    // False (nothing taken) when a count promises more than the bytes hold or than is ever kept.
    bool LoadCheckpoint(std::span<const uint8_t> bytes) override;

  private:
    IStorageDevice* device_ = nullptr;
    std::vector<int64_t> bootSectors_;  // where a boot sector was seen
    std::vector<int64_t> entrySetSectors_;
    std::vector<std::unique_ptr<CExFatSearchedPartitionInfo>> candidates_;
    std::vector<uint8_t> block_;
};

}  // namespace keldrin::exfat
