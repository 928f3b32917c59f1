/*
 * Connects scan-state files to the command line and turns each StateFileResult into a stderr
 * message and an exit code or ScanOutcome. SaveScanState writes a finished scan along with the
 * identity of its source. RunSavedScan takes up the checkpoint at path when that checkpoint
 * matches this source and these options. It then scans with a sink that rewrites the checkpoint at
 * path. LoadScanState reads only a finished state and refuses an unfinished checkpoint.
 */
#include "cli/StateFile.h"

#include <iostream>

#include "cli/Commands.h"
#include "engine/state/ScanCheckpoint.h"
#include "engine/state/ScanStateFile.h"
#include "shared/ScanSettings.h"

namespace keldrin::cli {

int SaveScanState(const std::string& path, IStorageDevice& device, const std::string& sourceName,
                  const AnalyserList& analysers, CRawFileStore& store, const CandidateList& candidates) {
    // The identity is stored in the file so that a later load can refuse a state taken from
    // another source.
    const SourceIdentity identity = ComputeSourceIdentity(device, sourceName);
    if (SaveScanStateFile(path, identity, analysers, store, candidates) != StateFileResult::kOk) {
        std::cerr << "keldrin-cli: " << path << ": the scan state could not be written\n";
        return kExitUnreadable;
    }
    std::cerr << "keldrin-cli: scan state saved to " << path << "\n";
    return kExitOk;
}

ScanOutcome RunSavedScan(const std::string& path, IStorageDevice& device, const std::string& sourceName,
                         const AnalyserList& analysers, CRawFileStore& store, CandidateList& results,
                         const ScanCheckpointPolicy& policy) {
    ScanCheckpointInfo info;
    ResumableScan how;
    // When path holds no checkpoint, how.resume stays unset: the scan starts from the beginning
    // and its checkpoints are written to path.
    if (IsScanCheckpointFile(path)) {
        switch (ReadScanCheckpointFile(path, device, info, store)) {
            case StateFileResult::kOk:
                break;
            case StateFileResult::kOtherSource:
                std::cerr << "keldrin-cli: " << path << " holds an unfinished scan of another source ("
                          << info.source.name << ", " << info.source.totalSectors << " sectors), not of "
                          << sourceName << "; give another FILE\n";
                return ScanOutcome::kNotStarted;
            default:
                std::cerr << "keldrin-cli: " << path
                          << " holds an unfinished scan that cannot be read; remove it to scan again\n";
                return ScanOutcome::kNotStarted;
        }
        // ReadScanCheckpointFile has already loaded the saved finds into store. Clearing it keeps
        // them out of the caller's store when the resume is refused.
        if (!CheckpointFits(info, analysers, GetScanSettings(), device)) {
            store.Clear();
            std::cerr << "keldrin-cli: " << path
                      << " holds an unfinished scan made with other options; give the same options, or "
                         "remove it to scan again\n";
            return ScanOutcome::kNotStarted;
        }
        // info outlives RunScanWithProgress below, so this pointer stays valid for the whole scan.
        how.resume = &info.point;
        // Rounded up, so a partial last block counts as a block; an empty device shows 100% rather
        // than dividing by zero.
        const int64_t blocks = (device.GetTotalSectors() + kScanBlockSectors - 1) / kScanBlockSectors;
        std::cerr << "keldrin-cli: going on with the scan saved in " << path << " at "
                  << (blocks > 0 ? info.point.nextBlock * 100 / blocks : 100) << "%\n";
    }
    const SourceIdentity identity = ComputeSourceIdentity(device, sourceName);
    bool warned = false;
    how.policy = policy;
    // The sink captures locals by reference and is called only during RunScanWithProgress. A
    // failed write warns once and does not stop the scan.
    how.sink = [&](int64_t nextBlock, const SearchCounters& counters) {
        if (WriteScanCheckpointFile(path, identity, analysers, store, device.GetTotalSectors(), nextBlock,
                                    counters) ||
            warned)
            return;
        warned = true;
        std::cerr << "keldrin-cli: " << path << ": a checkpoint could not be written; the scan goes on\n";
    };
    const ScanOutcome outcome = RunScanWithProgress(&device, analysers, results, &how);
    if (outcome == ScanOutcome::kResumeRefused)
        std::cerr << "keldrin-cli: " << path
                  << " holds an unfinished scan that cannot be taken up; remove it to scan again\n";
    return outcome;
}

int LoadScanState(const std::string& path, IStorageDevice& device, const std::string& sourceName,
                  ScanResults& out) {
    // A checkpoint holds no finished results, so the user is told the scan command that completes
    // it.
    if (IsScanCheckpointFile(path)) {
        std::cerr << "keldrin-cli: " << path << " holds an unfinished scan; run keldrin-cli scan "
                  << sourceName << " --save " << path << " to finish it\n";
        return kExitUnreadable;
    }
    SourceIdentity saved;
    int code = 0;
    // code is filled for a damaged file and saved for a file from another source; each case uses
    // only its own one.
    switch (LoadScanStateFile(path, device, out, &saved, &code)) {
        case StateFileResult::kOk:
            return kExitOk;
        case StateFileResult::kCannotOpen:
            std::cerr << "keldrin-cli: " << path << ": cannot be opened\n";
            break;
        case StateFileResult::kNotStateFile:
            std::cerr << "keldrin-cli: " << path << ": not a scan-state file\n";
            break;
        case StateFileResult::kDamaged:
            std::cerr << "keldrin-cli: " << path << ": the scan state is damaged (code " << code
                      << "); scan again\n";
            break;
        case StateFileResult::kOtherSource:
            std::cerr << "keldrin-cli: " << path << " was saved from another source (" << saved.name << ", "
                      << saved.totalSectors << " sectors), not from " << sourceName << " ("
                      << device.GetTotalSectors() << " sectors)\n";
            break;
    }
    // Every result other than kOk ends here, after its message.
    return kExitUnreadable;
}

}  // namespace keldrin::cli
