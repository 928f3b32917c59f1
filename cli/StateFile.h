// Scan-state files on the command line: "scan --save FILE" writes one, "ls|recover --state FILE"
// builds trees from one without scanning again.
#pragma once

#include <string>

#include "cli/ScanCommands.h"
#include "engine/state/StateSections.h"

namespace keldrin::cli {

// Saves the scan of device (named sourceName) into path; prints what went wrong. kExitOk or
// kExitUnreadable.
int SaveScanState(const std::string& path, IStorageDevice& device, const std::string& sourceName,
                  const AnalyserList& analysers, CRawFileStore& store, const CandidateList& candidates);

// The scan of device whose state goes to path: it takes up the unfinished scan path holds (when it
// is a scan of this source with these options; otherwise it refuses, kNotStarted) and writes
// checkpoints into path as policy says and when cancelled.
ScanOutcome RunSavedScan(const std::string& path, IStorageDevice& device, const std::string& sourceName,
                         const AnalyserList& analysers, CRawFileStore& store, CandidateList& results,
                         const ScanCheckpointPolicy& policy);

// Reads path into out for device; refuses, with a message naming both, a file saved from another
// source. kExitOk, or kExitUnreadable with the message printed.
int LoadScanState(const std::string& path, IStorageDevice& device, const std::string& sourceName,
                  ScanResults& out);

}  // namespace keldrin::cli
