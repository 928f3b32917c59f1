// What a tree build knows about $MFT: where its own record is and the runs that place every
// other record.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ntfs/NtfsRuns.h"

namespace keldrin::ntfs {

struct CMFTInfo {
    int64_t recordSector = -1;  // of $MFT's own record; -1 while unknown
    std::vector<NtfsRun> runs;  // of its unnamed $DATA, in VCN order
    uint8_t sectorsPerRecord = 2;
    // As its $DATA implies (size against clusters); 0 when that gives nothing.
    uint8_t sectorsPerCluster = 0;
};

}  // namespace keldrin::ntfs
