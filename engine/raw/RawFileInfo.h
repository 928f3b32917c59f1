// One RAW candidate of a scan: where a file of a known type begins, and its size once decided.
#pragma once

#include <cstdint>

namespace keldrin {

class IRawFileAnalyser;

inline constexpr int32_t kNoAnalyserId = 0xFFFF;

// What a file's own structure says once its end is found: whole when it decodes to its end (or
// its checksums hold), truncated when it stops short or breaks, none when its kind cannot tell.
enum RawCheck : uint8_t { kRawCheckNone = 0, kRawWhole = 1, kRawTruncated = 2 };

struct CRawFileInfo {
    int64_t startSector = 0;
    int64_t size = 0;  // bytes; 0 = not decided yet
    int32_t type = 0;  // RawFileType index; the low 16 bits name the file
    int32_t analyserId = kNoAnalyserId;
    IRawFileAnalyser* analyser = nullptr;  // not owned; valid while the analyser list lives
    uint8_t check = kRawCheckNone;         // a RawCheck, set with the size
    // A file found in two pieces: the first firstRunSectors sectors from startSector, then the
    // rest gapSectors further on. 0: one piece.
    uint32_t firstRunSectors = 0;
    uint32_t gapSectors = 0;
};

}  // namespace keldrin
