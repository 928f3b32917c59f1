// The one log line of the FAT readers for a structure they refuse: at the trace level, naming the
// structure, its number and its byte offset on the device, and why. A structure is refused once and
// logged once; accepted structures and the values a refusal was made from are not logged.
#pragma once

#include <cstdint>

#include "shared/Log.h"

namespace keldrin::fat {

// byteOffset < 0: not known (a buffer handed in without its place on the device).
inline void TraceRefused(const char* structure, uint64_t number, int64_t byteOffset, const char* reason) {
    if (byteOffset < 0) {
        DebugTrace("FAT %s %llu refused: %s", structure, static_cast<unsigned long long>(number), reason);
    } else {
        DebugTrace("FAT %s %llu at byte %lld refused: %s", structure, static_cast<unsigned long long>(number),
                   static_cast<long long>(byteOffset), reason);
    }
}

}  // namespace keldrin::fat
