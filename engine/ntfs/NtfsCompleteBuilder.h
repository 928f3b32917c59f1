// The complete build of an NTFS volume the sector scan found: its tree made from the file records
// the scan remembered rather than from a $MFT reached through the boot sector, so that a volume
// whose boot sector or first $MFT records are gone still gives its files under their names.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/devices/StorageDevice.h"
#include "engine/model/FileSystemNode.h"
#include "engine/model/FileTree.h"
#include "engine/model/ProgressCallbacks.h"
#include "engine/ntfs/MFTInfo.h"
#include "engine/ntfs/SearchedNTFSPartitionInfo.h"

namespace keldrin {
class CRawFileStore;
}

namespace keldrin::ntfs {

// A stretch of ordinary file records seen one after another: record k at first + k * stride.
struct RecordRun {
    int64_t firstSector = 0;
    int64_t count = 0;
    uint8_t sectorsPerRecord = 2;
    friend bool operator==(const RecordRun&, const RecordRun&) = default;
};

// What one scan keeps for the complete builds of its candidates: every usable $MFT record seen
// and where the ordinary records lie. The candidates share it with their analyser, so a candidate
// can be built after the analyser is gone.
struct NtfsScanRecords {
    std::vector<CMFTInfo> mftRecords;
    std::vector<RecordRun> recordRuns;
    // The scan's RAW candidates, for the "Raw Files" branch; not owned, null for none. Whoever
    // ran the scan keeps the store alive while candidates are built.
    CRawFileStore* rawStore = nullptr;
};

// The reading phase reads the remembered records in pieces of this many sectors.
inline constexpr int64_t kCompleteBatchSectors = 128;

// A piece of the reading phase: [first, first + sectors).
struct RecordBatch {
    int64_t first = 0;
    int64_t sectors = 0;
    friend bool operator==(const RecordBatch&, const RecordBatch&) = default;
};

// The pieces that cover every remembered record in [start, end): each begins at the first record
// not yet covered and runs 128 sectors, or to end. In ascending order, never overlapping.
std::vector<RecordBatch> CutIntoBatches(std::span<const RecordRun> runs, int64_t start, int64_t end);

// The tree of candidate read from device (the scanned device): a file-system node numbered by
// index holding the tree of each $MFT that fits the candidate, the records no root reaches (those
// of no $MFT with them) among themselves in a lost-files folder, and the RAW files that lie in clusters no
// listed file uses under "Raw Files". Runs on a worker while the calling thread pumps messages. Null when
// nothing was found or the callback cancelled; a null callback never cancels. language: 0 English, 1 German.
TreeOwner<CFileSystemNode> BuildCompleteNtfsTree(const CSearchedNTFSPartitionInfo& candidate,
                                                 const NtfsScanRecords& records, IStorageDevice* device,
                                                 int index, IDIRBuildCallback* callback, int language);

}  // namespace keldrin::ntfs
