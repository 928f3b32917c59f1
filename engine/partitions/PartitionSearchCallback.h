// What the lost-partition search tells its caller while it runs, and how it is cancelled. The
// operations are called on the search's worker thread.
#pragma once

#include <cstdint>

#include "engine/partitions/FoundPartition.h"

namespace keldrin {

class IPartitionSearchCallback {
  public:
    virtual ~IPartitionSearchCallback() = default;
    // Lets the caller handle its own events; called once per probed position.
    virtual void Yield() = 0;
    // One more position of the range done (probed or skipped).
    virtual void Step() = 0;
    // Polled before every position: nonzero ends the search there.
    virtual int IsCancelled() = 0;
    virtual void SetStep(int64_t step) = 0;
    virtual void StepOnce() = 0;
    // The positions to come: first to last. Starts the elapsed time.
    virtual void SetRange(int64_t first, int64_t last) = 0;
    virtual void SetPosition(int64_t position) = 0;
    // A partition found; the callee keeps its own copy (which shares the device).
    virtual void AddFoundPartition(const FoundPartition& partition) = 0;
};

}  // namespace keldrin
