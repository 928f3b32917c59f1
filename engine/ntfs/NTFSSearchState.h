// The working state of the NTFS analyser during a scan: what it has gathered so far and the
// tables it looks sectors up in. Private to the analyser and its checkpoint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "engine/ntfs/MFTInfo.h"
#include "engine/ntfs/NTFSSearchController.h"
#include "engine/ntfs/NtfsRuns.h"
#include "engine/ntfs/NtfsStandardContent.h"

namespace keldrin::ntfs {

// A folder whose index lies in clusters: what pairs it with the INDX records of its index.
struct FolderInfo {
    int64_t sector = 0;
    uint64_t lsn = 0;
    int64_t number = -1;
    std::vector<NtfsRun> runs;
    int64_t sectorsPerCluster = 0;
};

// What a $MFT record and the records after it tell a candidate: where $MFT's record lies, its
// records' size and the cluster count of $Bitmap.
struct MftEvidence {
    int64_t recordSector = -1;
    uint8_t sectorsPerRecord = 2;
    int64_t bitmapClusters = -1;
};

// A sector's first 8 bytes and the 8 bytes where it is first not zero: two cheap looks that leave
// the full comparison to the few sectors passing both.
struct ContentProbe {
    uint64_t head = 0;
    size_t offset = 0;
    uint64_t value = 0;
};

struct IndexSeen {
    int64_t sector = 0;
    int64_t vcn = 0;
};

// $LogFile, $AttrDef or $UpCase as one of its records places it.
struct ExtentRecord {
    int64_t sector = 0;
    std::vector<NtfsRun> runs;
    int64_t firstLcn = -1;
    int64_t sectorsPerCluster = 0;
};

struct CNTFSSearchController::State {
    std::vector<uint8_t> block;    // where a block is read when the device cannot lend it
    std::vector<uint8_t> pending;  // the last sectors of a block, looked at with the next
    int64_t pendingFirst = 0;
    int64_t pendingCount = 0;
    std::vector<uint8_t> join;     // pending sectors with the start of the next block
    std::vector<uint8_t> scratch;  // a record copied for its fix-up
    int64_t logWalkNext = 0;
    int64_t blockFileRecords = 0;

    // The $MFT tracker.
    bool haveMft = false;
    CMFTInfo mft;
    bool haveMirr = false;
    CMFTInfo mirr;
    int64_t bitmapClusters = -1;
    std::vector<CMFTInfo> mirrRecords;
    std::set<int64_t> pairMftSectors;  // $MFT records of the pairs evaluated
    // Pairs that found no candidate at the start they propose, by that start: a candidate made
    // there later (a backup boot sector near the end of the disk) still takes them.
    std::multimap<int64_t, MftEvidence> unjoinedPairs;

    std::multimap<int64_t, IndexSeen> indexes;  // by folder
    std::multimap<int64_t, FolderInfo> folders;
    size_t folderCount = 0;
    std::vector<ExtentRecord> logFiles, attrDefs, upCases;
    std::vector<int64_t> restartPages;
    std::vector<int64_t> logPages;  // first sectors of valid log record pages
    std::vector<int64_t> attrDefSectors, upCaseSectors;
    std::vector<TypedFile> typed;
    // Where each $AttrDef sector is first not zero: a zero sector is then never compared.
    ContentProbe attrDefProbes[kAttrDefSectors] = {};
    std::span<const uint8_t> attrDef = StandardAttrDef();
    std::span<const uint8_t> upCase = StandardUpCase();
    uint64_t upCaseHeads[kUpCaseSectors] = {};  // the first 8 bytes of each $UpCase sector
    // $UpCase sectors whose first unit changes case, by the high byte they begin with.
    struct OddSector {
        uint8_t high;
        size_t sector;
    };
    OddSector upCaseOdd[8] = {};
    size_t upCaseOddCount = 0;
    // The built-in types by the key of their extension, the lowest type of a key only: looking
    // the extension of every record up in the registry costs more than the rest of the record.
    std::vector<std::pair<uint64_t, int>> extensionTypes;
};

}  // namespace keldrin::ntfs
