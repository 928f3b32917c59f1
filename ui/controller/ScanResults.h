// What one sector scan leaves behind for the scan page: the analysers that ran (they build their
// candidates' trees afterwards), the RAW file store they shared, the ranked file-system candidates
// and the device they were read from.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/raw/RawFileStore.h"
#include "engine/search/SectorScan.h"
#include "shared/ScanSettings.h"
#include "ui/controller/IWizardHost.h"
#include "ui/controller/RecoveredTree.h"

namespace keldrin::ui {

struct ScanResults {
    // Declared so that they go in the safe order: the candidates, then the analysers that found
    // them, then the store the analysers point at.
    std::unique_ptr<CRawFileStore> store;
    std::vector<std::unique_ptr<IFileSystemSearchController>> owned;
    AnalyserList analysers;
    CandidateList candidates;
    IStorageDevice* device = nullptr;  // not owned: the device-page entry keeps it
    int64_t totalSectors = 0;

    // Takes an analyser into the run.
    void Add(std::unique_ptr<IFileSystemSearchController> analyser);
};

// The analysers the options ask for, sharing a new store: every registered file system's analyser
// unless only RAW files are wanted, then the RAW scanner when RAW recovery is on.
std::unique_ptr<ScanResults> MakeScanAnalysers(const RawRecoverySettings& raw);

// Runs the scan of device with results' analysers, callback seeing the progress. A cancelled scan
// keeps what it found, ranked as after a whole one. False when the scan could not start.
bool RunScan(ScanResults& results, IStorageDevice* device, IIntelligentSearchCallback& callback);
// The same, going on from how's resume point and writing its checkpoints.
SectorScanOutcome RunScan(ScanResults& results, IStorageDevice* device, IIntelligentSearchCallback& callback,
                          const ResumableScan& how);

// The files a scan without file-system candidates found by their signatures, as a "Raw Files"
// branch under a new root, built under the host's "Building directory" dialog. Null when there
// are none or the user aborted the build (aborted says which).
std::unique_ptr<RecoveredTree> BuildRawFilesTree(IWizardHost& host, ScanResults& results, bool& aborted);

}  // namespace keldrin::ui
