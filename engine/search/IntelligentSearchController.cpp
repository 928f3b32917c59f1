#include "engine/search/IntelligentSearchController.h"

#include <algorithm>
#include <chrono>

#include "engine/search/ScanBlockCache.h"
#include "platform/Worker.h"

namespace keldrin {

void CIntelligentSearchController::AddController(IFileSystemSearchController* analyser) {
    if (analyser) analysers_.push_back(analyser);
}

bool CIntelligentSearchController::Run(IIntelligentSearchCallback* callback) {
    if (!device_) return false;
    callback_ = callback;
    done_ = false;
    resumeRefused_ = false;
    blocksFed_ = 0;
    counters_ = SearchCounters{};
    platform::RunWorker([this] { Work(); });
    return !resumeRefused_;
}

void CIntelligentSearchController::Work() {
    // The device delivers block i + 1 while the analysers look at block i.
    CScanBlockCache cache(device_, kScanBlockSectors);
    for (IFileSystemSearchController* a : analysers_) a->SetDevice(&cache);
    for (IFileSystemSearchController* a : analysers_) a->SetBlockSize(kScanBlockSectors);
    for (IFileSystemSearchController* a : analysers_) a->BeginSearch();

    const int64_t total = cache.GetTotalSectors();
    const int64_t blocks = cache.GetBlockCount();
    int64_t first = 0;
    if (resume_) {
        bool fits = resume_->nextBlock >= 0 && resume_->nextBlock <= blocks &&
                    resume_->checkpoints.size() == analysers_.size();
        for (size_t k = 0; fits && k < analysers_.size(); ++k)
            fits = analysers_[k]->LoadCheckpoint(resume_->checkpoints[k]);
        if (!fits) {
            for (IFileSystemSearchController* a : analysers_) a->EndSearch();
            resumeRefused_ = true;
            done_ = true;
            return;
        }
        first = resume_->nextBlock;
        counters_ = resume_->counters;
    }

    using Clock = std::chrono::steady_clock;
    auto lastCheckpoint = Clock::now();
    int64_t sectorsSinceCheckpoint = 0;
    if (callback_) callback_->SetRange(0, blocks);
    for (int64_t i = first; i < blocks; ++i) {
        if (callback_ && callback_->IsCancelled()) {
            // Where the scan stopped is where a later run goes on.
            if (sink_) sink_(i, counters_);
            break;
        }
        if (sink_ && i > first &&
            (sectorsSinceCheckpoint >= policy_.sectors ||
             Clock::now() - lastCheckpoint >= std::chrono::seconds(policy_.seconds))) {
            sink_(i, counters_);
            lastCheckpoint = Clock::now();
            sectorsSinceCheckpoint = 0;
        }
        counters_.ResetBlockCounters();
        cache.LoadBlock(i);
        const int64_t firstSector = i * kScanBlockSectors;
        const int64_t count = std::min(kScanBlockSectors, total - firstSector);
        for (IFileSystemSearchController* a : analysers_) {
            // An analyser that throws loses the rest of this block, not the scan.
            try {
                a->AnalyzeSectors(firstSector, count, counters_);
            } catch (...) {
                break;
            }
        }
        ++blocksFed_;
        sectorsSinceCheckpoint += count;
        if (callback_) {
            callback_->SetCounters(counters_);
            callback_->SetPosition(i);
            callback_->BlockDone();
        }
    }
    for (IFileSystemSearchController* a : analysers_) a->EndSearch();
    done_ = true;
}

}  // namespace keldrin
