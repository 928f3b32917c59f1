#include "cli/StateFile.h"

#include <iostream>

#include "cli/Commands.h"
#include "engine/state/ScanStateFile.h"

namespace keldrin::cli {

int SaveScanState(const std::string& path, IStorageDevice& device, const std::string& sourceName,
                  const AnalyserList& analysers, CRawFileStore& store, const CandidateList& candidates) {
    const SourceIdentity identity = ComputeSourceIdentity(device, sourceName);
    if (SaveScanStateFile(path, identity, analysers, store, candidates) != StateFileResult::kOk) {
        std::cerr << "keldrin-cli: " << path << ": the scan state could not be written\n";
        return kExitUnreadable;
    }
    std::cerr << "keldrin-cli: scan state saved to " << path << "\n";
    return kExitOk;
}

int LoadScanState(const std::string& path, IStorageDevice& device, const std::string& sourceName,
                  ScanResults& out) {
    SourceIdentity saved;
    int code = 0;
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
    return kExitUnreadable;
}

}  // namespace keldrin::cli
