// The FAT analyser of the sector scan: looks at every sector once for FAT boot records (and the
// FAT32 backup six sectors on), the first sectors of FAT copies and sectors of directory entries,
// makes candidate volumes from boot records and from folders whose "." entry places the data
// area, matches later evidence against them, and at the end drops the unsupported ones and scores
// the rest. Every piece of evidence lies in one sector, so nothing waits for the next block; what
// crosses blocks are the FAT starts a boot record expects further on.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "engine/fat/FATSearchedPartitionInfo.h"
#include "engine/fat/FatScanRecords.h"
#include "engine/search/FileSystemSearchController.h"

namespace keldrin::fat {

// The lists the analyser keeps stop growing here.
inline constexpr size_t kMaxFatScanRecords = 500000;
// Candidates made from folders stop being made beyond this many candidates held.
inline constexpr size_t kMaxFatCandidates = 100000;
// EndSearch keeps at most this many candidates made from folders alone, those with most folders.
inline constexpr size_t kMaxFolderOnlyFatCandidates = 1000;

// A file entry whose extension names a RAW type: where its data should begin.
struct FATFileRecord {
    uint16_t type = 0;
    int64_t firstClusterIndex = 0;  // first cluster - 2
    int64_t folderSector = 0;
};

// The folder-sector test of one 512-byte sector.
struct CFATDirSectorAnalyser {
    enum Kind : int { kNone = 0, kFolderPart = 1, kFolderStart = 2 };
    int kind = kNone;
    int count = 0;
    uint32_t ownCluster = 0;
    uint32_t parentCluster = 0;
    uint32_t highestCluster = 0;

    void Analyse(std::span<const uint8_t> sector);
};

// FAT type, cluster count and sectors per FAT that a data area at dataStart with k sectors per
// cluster on a device of deviceSectors would have; type kFsUnknown when none fits.
struct FatGuess {
    int type = kFsUnknown;
    uint32_t clusters = 0;
    uint32_t sectorsPerFAT = 0;
};
FatGuess GuessFATType(int64_t dataStart, int64_t k, int64_t deviceSectors);

// The candidate a boot record at s makes (backup: the record is a FAT32 backup of a volume at s);
// null when its numbers do not fit the device.
std::unique_ptr<CFATSearchedPartitionInfo> CandidateFromBootRecord(std::span<const uint8_t> bytes, int64_t s,
                                                                   bool backup, int64_t deviceSectors);

// The base score from the FAT copies found and the boot records seen: 20 to 100.
int64_t ComputeFatBaseScore(const CFATSearchedPartitionInfo& c);

class CFATSearchController final : public IFileSystemSearchController {
  public:
    CFATSearchController() = default;
    ~CFATSearchController() override = default;

    void SetDevice(IStorageDevice* device) override;
    void SetBlockSize(int64_t sectors) override { blockSize_ = sectors; }
    bool BeginSearch() override { return true; }
    // Drops the unsupported candidates, scores the rest and counts their files.
    bool EndSearch() override;
    bool AnalyzeSectors(int64_t firstSector, int64_t sectorCount, SearchCounters& counters) override;
    // Every candidate in data-area order; they leave the analyser.
    void GetResults(CandidateList& results) override;
    void SetRawFileStore(CRawFileStore* store) override {
        store_ = store;
        records_->rawStore = store;
    }
    int GetAnalyserKind() const override { return kAnalyserFat; }
    bool HandlesType(int fileSystemType) const override {
        return fileSystemType == kFsFat12 || fileSystemType == kFsFat16 || fileSystemType == kFsFat32;
    }
    // The complete build of a FAT candidate from the folders this analyser found (the language of
    // the scan settings); null for another kind of candidate.
    CFileSystemNode* BuildTree(CSearchedPartitionInfo* candidate, IStorageDevice* device, int index,
                               IDIRBuildCallback* callback) override;

    // The folder records, little-endian: a 32-bit count, then 16 bytes each.
    void SaveState(std::vector<uint8_t>& out) const override;
    // Replaces the folder records; false (the records emptied) when bytes end early.
    bool LoadState(std::span<const uint8_t> bytes) override;
    // The candidates with the FAT starts they wait for, the folders and the typed file entries.
    bool SaveCheckpoint(std::vector<uint8_t>& out) const override;
    bool LoadCheckpoint(std::span<const uint8_t> bytes) override;

    const std::map<int64_t, FATFolderRecord>& FolderRecords() const { return folders_; }
    const FatScanRecords& ScanRecords() const { return *records_; }
    const std::vector<FATFileRecord>& FileRecords() const { return files_; }
    // The candidates while the analyser holds them.
    std::vector<const CFATSearchedPartitionInfo*> Candidates() const;

    // One sector as the scan would see it at s.
    void AnalyzeSector(std::span<const uint8_t> sector, int64_t s, SearchCounters& counters);

  private:
    using CandidatePtr = std::unique_ptr<CFATSearchedPartitionInfo>;

    bool AnalyseBootRecord(std::span<const uint8_t> sector, int64_t s);
    void MatchFATStart(int64_t s);
    void AnalyseFolder(int64_t s, uint32_t ownCluster);
    CandidatePtr CandidateFromFolder(int64_t s, uint32_t ownCluster, int64_t k) const;
    CFATSearchedPartitionInfo* FindCandidate(int64_t dataStart, int64_t k) const;
    CFATSearchedPartitionInfo* AddCandidate(CandidatePtr c, bool waitForFATs);
    void AddFileRecords(std::span<const uint8_t> sector, int64_t s);
    int64_t CountMatchingFiles(const CFATSearchedPartitionInfo& c) const;

    IStorageDevice* device_ = nullptr;
    CRawFileStore* store_ = nullptr;
    int64_t deviceSectors_ = 0;
    int64_t blockSize_ = -1;
    std::vector<uint8_t> block_;                       // where a block is read when the device cannot lend it
    std::multimap<int64_t, CandidatePtr> candidates_;  // by data-area start
    std::multimap<int64_t, CFATSearchedPartitionInfo*> waitingFATs_;  // expected FAT starts
    // Shared with the candidates, which build from it after the analyser is gone.
    std::shared_ptr<FatScanRecords> records_ = std::make_shared<FatScanRecords>();
    std::map<int64_t, FATFolderRecord>& folders_ = records_->folders;
    std::vector<FATFileRecord> files_;
};

}  // namespace keldrin::fat
