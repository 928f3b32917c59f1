// The Ext2/3 analyser of the sector scan: finds superblock copies wherever they lie, takes the
// group descriptor table from the sectors that follow each one, keeps every consistent pair as a
// candidate volume (counting the copies that agree), and at the end groups and scores the
// candidates. Each sector is looked at with the one after it (a superblock is 1024 bytes), so
// the last sector of a block waits for the first of the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/ext2/Ext2SearchedPartitionInfo.h"
#include "engine/ext2/Ext2SuperBlock.h"
#include "engine/search/FileSystemSearchController.h"

namespace keldrin::ext2 {

// Distinct volumes kept; more are dropped (damage or a fuzzer, not disks).
inline constexpr size_t kMaxExt2Candidates = 10000;

// The base score from how often the pair was seen, whether the copy as found passes the test,
// and whether it is the primary copy: 20 to 100.
int64_t ComputeExt2BaseScore(const CExt2SearchedPartitionInfo& c);

class CEXT2SearchController final : public IFileSystemSearchController {
  public:
    CEXT2SearchController();
    ~CEXT2SearchController() override;

    void SetDevice(IStorageDevice* device) override { device_ = device; }
    void SetBlockSize(int64_t sectors) override { blockSize_ = sectors; }
    bool BeginSearch() override;
    // Looks at the sector still waiting, then forgets it and the device.
    bool EndSearch() override;
    // Consecutive calls must cover consecutive sectors; a gap looks at the waiting sector alone.
    bool AnalyzeSectors(int64_t firstSector, int64_t sectorCount, SearchCounters& counters) override;
    // Groups the candidates by volume, scores the survivors and hands them over in volume order.
    void GetResults(CandidateList& results) override;
    void SetRawFileStore(CRawFileStore* store) override { store_ = store; }
    int GetAnalyserKind() const override { return kAnalyserExt2; }
    bool HandlesType(int fileSystemType) const override {
        return fileSystemType == kFsExt2 || fileSystemType == kFsExt3 || fileSystemType == kFsExt4;
    }
    // The complete build of an Ext2/3 candidate (a candidate read back without its table reads it
    // again); null for another kind of candidate or on any failure.
    CFileSystemNode* BuildTree(CSearchedPartitionInfo* candidate, IStorageDevice* device, int index,
                               IDIRBuildCallback* callback) override;

    // The complete candidates, little-endian: a 32-bit count, then each with its superblock copy,
    // counts and table.
    void SaveState(std::vector<uint8_t>& out) const override;
    // Replaces the candidates; false (none kept) when a count promises more than the bytes hold.
    bool LoadState(std::span<const uint8_t> bytes) override;
    // The candidates, the one whose table is being collected and the sector still waiting.
    bool SaveCheckpoint(std::vector<uint8_t>& out) const override;
    bool LoadCheckpoint(std::span<const uint8_t> bytes) override;

    // The sectors from w on as the scan sees them: a superblock needs 1024 bytes, a table
    // sector 512.
    void AnalyseWindow(int64_t w, std::span<const uint8_t> bytes);

    // The complete candidates while the analyser holds them, in the order added.
    std::vector<const CExt2SearchedPartitionInfo*> Candidates() const;

  private:
    using CandidatePtr = std::unique_ptr<CExt2SearchedPartitionInfo>;

    bool StartCandidate(int64_t w, std::span<const uint8_t> bytes);
    void AppendDescriptors(int64_t w, std::span<const uint8_t> sector);
    void AddCandidate(CandidatePtr c);

    IStorageDevice* device_ = nullptr;
    CRawFileStore* store_ = nullptr;
    int64_t blockSize_ = 0;  // kept, not needed
    std::vector<CandidatePtr> candidates_;
    // The candidate whose table is being collected, its normalised superblock and where the table
    // may begin.
    CandidatePtr building_;
    CExt2SuperBlock buildingSuperBlock_;
    uint64_t buildingGroups_ = 0;
    int64_t buildingTableStart_ = 0;
    // The last sector of the previous block, waiting for the one after it.
    std::array<uint8_t, 2 * 512> waiting_{};
    int64_t waitingSector_ = -1;
    std::vector<uint8_t> block_;  // where a block is read when the device cannot lend it
    int language_ = 0;
};

}  // namespace keldrin::ext2
