// The NTFS analyser of the sector scan: looks at every sector once for the structures an NTFS
// volume leaves behind (boot sectors, $MFT and $MFTMirr records, folders with their INDX records,
// $LogFile restart and log pages, the contents of $AttrDef and $UpCase, ordinary file records),
// lets each propose where its volume's cluster 0 lies, merges proposals of one start into one
// candidate and scores the candidates at the end.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "engine/ntfs/MFTInfo.h"
#include "engine/ntfs/NtfsCompleteBuilder.h"
#include "engine/ntfs/NtfsRuns.h"
#include "engine/ntfs/SearchedNTFSPartitionInfo.h"
#include "engine/search/FileSystemSearchController.h"

namespace keldrin::ntfs {

class FileRecord;

// Each list of records the analyser keeps stops growing here.
inline constexpr size_t kMaxScanListEntries = 500000;
// EndSearch keeps every candidate up to this many (in start order), and beyond them only those
// scoring above 10.
inline constexpr size_t kMaxPlainCandidates = 1000;
// Above this many candidates, those backed by one folder pairing alone and nothing else go.
inline constexpr size_t kMaxFolderOnlyCandidates = 49;
// The most sectors one look at a sector may need: a 4 KiB record, INDX or log page with room.
inline constexpr int64_t kLookSectors = 16;

// An ordinary record whose name's extension names a RAW type: where its data should begin.
struct TypedFile {
    int type = 0;
    int64_t recordSector = 0;
    int64_t firstLcn = 0;
};

class CNTFSSearchController final : public IFileSystemSearchController {
  public:
    CNTFSSearchController();
    ~CNTFSSearchController() override;

    void SetDevice(IStorageDevice* device) override;
    void SetBlockSize(int64_t sectors) override { blockSize_ = sectors; }
    bool BeginSearch() override;
    bool EndSearch() override;
    bool AnalyzeSectors(int64_t firstSector, int64_t sectorCount, SearchCounters& counters) override;
    // Every candidate in start order; they leave the analyser.
    void GetResults(CandidateList& results) override;
    void SetRawFileStore(CRawFileStore* store) override {
        store_ = store;
        records_->rawStore = store;
    }
    int GetAnalyserKind() const override { return kAnalyserNtfs; }
    bool HandlesType(int fileSystemType) const override { return fileSystemType == kFsNtfs; }
    // The complete build of an NTFS candidate from the records this analyser remembered (the
    // language of the scan settings); null for another kind of candidate.
    CFileSystemNode* BuildTree(CSearchedPartitionInfo* candidate, IStorageDevice* device, int index,
                               IDIRBuildCallback* callback) override;

    // The $MFT records seen and the record runs, little-endian: what the complete build needs
    // besides the candidates, which the results list keeps.
    void SaveState(std::vector<uint8_t>& out) const override;
    // Appends to the lists; false (nothing appended) when bytes end early.
    bool LoadState(std::span<const uint8_t> bytes) override;
    // Everything gathered so far with the working state between two blocks.
    bool SaveCheckpoint(std::vector<uint8_t>& out) const override;
    bool LoadCheckpoint(std::span<const uint8_t> bytes) override;

    // What the scan gathered for the complete build.
    const std::vector<CMFTInfo>& MftRecords() const { return mftRecords_; }
    const std::vector<RecordRun>& RecordRuns() const { return recordRuns_; }
    // The candidates while the analyser holds them (after EndSearch, before GetResults).
    std::vector<const CSearchedNTFSPartitionInfo*> Candidates() const;

    // Tests drive the sources through these as the scan would; s is the sector of data[0].
    void AnalyzeSector(std::span<const uint8_t> data, int64_t s, SearchCounters& counters);

  private:
    struct State;
    using CandidatePtr = std::unique_ptr<CSearchedNTFSPartitionInfo>;

    // The sectors [first, first + count) of window; sectors whose look reaches past the window
    // are kept for the next block unless final.
    void AnalyzeWindow(const uint8_t* window, int64_t windowFirst, int64_t windowSectors, int64_t from,
                       int64_t to, SearchCounters& counters);
    void FlushPending(SearchCounters& counters);

    void AnalyzeNTFSDBRSector(std::span<const uint8_t> sector, int64_t s);
    void AnalyzeRSTRRecord(int64_t r);
    void AnalyzeIndexRecord(std::span<const uint8_t> data, int64_t s);
    bool AnalyzeNTFSFileRecordSector(std::span<const uint8_t> data, int64_t s);
    void AnalyzeLogPage(std::span<const uint8_t> data, int64_t s);
    void AnalyzeContent(std::span<const uint8_t> sector, int64_t s);

    // The $MFT tracker.
    void TrackMft(const FileRecord* record, int code, int64_t s);
    void ResetMftTracker();
    void EvaluateMft();
    void EvaluateMftAlone();
    void ApplyMftInfo(CSearchedNTFSPartitionInfo& c) const;
    static void ApplyMftInfo(CSearchedNTFSPartitionInfo& c, const struct MftEvidence& evidence);

    void AnalyzeFolder(const FileRecord& record, int64_t s);
    void PairIndexWithFolder(int64_t indexSector, int64_t vcn, const struct FolderInfo& folder);
    void AddLogFile(const FileRecord& record, int64_t s);
    void ProposeFromLogFile(int64_t x, int64_t lcn, int64_t spc, uint32_t flags);
    void AddRecordToRuns(int64_t s, uint8_t sectorsPerRecord, bool startNew);
    void AddTypedFile(const FileRecord& record, int64_t s);

    CandidatePtr MakeCandidate(int64_t sector, int64_t lcn, int64_t sectorsPerCluster, uint32_t flag) const;
    CandidatePtr MakeCandidateFromDBR(std::span<const uint8_t> boot, int64_t start, uint32_t flag) const;
    bool MergeCandidate(const CSearchedNTFSPartitionInfo& c, uint32_t add, uint32_t remove);
    void AddCandidate(CandidatePtr c);
    void ChangeFlagsAt(int64_t start, uint32_t add, uint32_t remove);

    void CountMatches(CSearchedNTFSPartitionInfo& c) const;
    int64_t CountFilesMatch(const CSearchedNTFSPartitionInfo& c) const;

    IStorageDevice* device_ = nullptr;
    CRawFileStore* store_ = nullptr;
    int64_t deviceSectors_ = 0;
    int64_t blockSize_ = 1000;
    std::multimap<int64_t, CandidatePtr> candidates_;
    // Shared with the candidates, which carry it to the complete build.
    std::shared_ptr<NtfsScanRecords> records_ = std::make_shared<NtfsScanRecords>();
    std::vector<CMFTInfo>& mftRecords_ = records_->mftRecords;
    std::vector<RecordRun>& recordRuns_ = records_->recordRuns;
    std::unique_ptr<State> state_;
};

// The base score of a candidate from its flags and its content matches.
int64_t ComputeBaseScore(const CSearchedNTFSPartitionInfo& c);

}  // namespace keldrin::ntfs
