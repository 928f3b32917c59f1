// The sector-scan driver: reads the source once in blocks of 1000 sectors on a worker thread and
// hands every block to each analyser in the order they were added.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/devices/StorageDevice.h"
#include "engine/search/FileSystemSearchController.h"
#include "engine/search/IntelligentSearchCallback.h"
#include "engine/search/SearchCounters.h"

namespace keldrin {

inline constexpr int64_t kScanBlockSectors = 1000;

// How often a running scan writes down where it is: whichever comes first.
struct ScanCheckpointPolicy {
    int64_t seconds = 300;
    int64_t sectors = int64_t{8} << 21;  // 8 GiB
};

// Called on the worker between two blocks with the next block to scan, while the analysers are
// still; also when the scan is cancelled, before the analysers end.
using ScanCheckpointSink = std::function<void(int64_t nextBlock, const SearchCounters& counters)>;

// Where a resumed scan goes on: the next block, the counters so far and each analyser's
// checkpoint, in the order the analysers were added.
struct ScanResumePoint {
    int64_t nextBlock = 0;
    SearchCounters counters;
    std::vector<std::vector<uint8_t>> checkpoints;
};

class CIntelligentSearchController final : public IContainerofFileSystemSearchController {
  public:
    void SetSourceDevice(IStorageDevice* device) { device_ = device; }
    void AddController(IFileSystemSearchController* analyser) override;
    // The next run goes on from point (not owned; null starts at the first block).
    void SetResumePoint(const ScanResumePoint* point) { resume_ = point; }
    void SetCheckpoint(const ScanCheckpointPolicy& policy, ScanCheckpointSink sink) {
        policy_ = policy;
        sink_ = std::move(sink);
    }
    // Runs the scan on a worker while the calling thread pumps messages; callback may be null.
    // False when the worker could not run (no device; the analysers are then not touched) or the
    // resume point did not fit the analysers (ResumeRefused; they must be made again).
    bool Run(IIntelligentSearchCallback* callback);
    bool ResumeRefused() const { return resumeRefused_; }

    const SearchCounters& GetCounters() const { return counters_; }
    bool IsDone() const { return done_; }
    // The blocks fed by the last run (fewer than the device has after a cancel).
    int64_t GetBlocksFed() const { return blocksFed_; }

  private:
    void Work();

    std::vector<IFileSystemSearchController*> analysers_;
    IStorageDevice* device_ = nullptr;
    SearchCounters counters_;
    IIntelligentSearchCallback* callback_ = nullptr;
    bool done_ = false;
    int64_t blocksFed_ = 0;
    const ScanResumePoint* resume_ = nullptr;
    bool resumeRefused_ = false;
    ScanCheckpointPolicy policy_;
    ScanCheckpointSink sink_;
};

}  // namespace keldrin
