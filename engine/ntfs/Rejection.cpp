#include "engine/ntfs/Rejection.h"

#include "shared/Log.h"

namespace keldrin::ntfs {

void TraceRejected(const char* what, int64_t number, const Rejection& rejection) {
    if (number < 0) {
        DebugTrace("NTFS: %s rejected at byte %zu of it: %s", what, rejection.offset, rejection.reason);
    } else {
        DebugTrace("NTFS: %s %lld rejected at byte %zu of it: %s", what, static_cast<long long>(number),
                   rejection.offset, rejection.reason);
    }
}

}  // namespace keldrin::ntfs
