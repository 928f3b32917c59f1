// What the FAT analyser of the sector scan keeps for the complete builds of its candidates: the
// folder sectors it found. The candidates share it with their analyser, so a candidate can be
// built after the analyser is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace keldrin {
class CRawFileStore;
}

namespace keldrin::fat {

// One folder sector the scan found: own and parent cluster from its "." and ".." entries, -1 for
// a part of a folder without them.
struct FATFolderRecord {
    int64_t sector = 0;
    int32_t ownCluster = -1;
    int32_t parentCluster = -1;
};
inline constexpr size_t kFolderRecordSize = 16;

struct FatScanRecords {
    std::map<int64_t, FATFolderRecord> folders;  // by sector
    // The scan's RAW candidates, for the "Raw Files" branch; not owned, null for none. Whoever
    // ran the scan keeps the store alive while candidates are built.
    CRawFileStore* rawStore = nullptr;
};

}  // namespace keldrin::fat
