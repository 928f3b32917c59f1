// Scan-state files on the command line: "scan --save FILE" writes one, "ls|recover --state FILE"
// builds trees from one without scanning again.
#pragma once

#include <string>

#include "engine/state/StateSections.h"

namespace keldrin::cli {

// Saves the scan of device (named sourceName) into path; prints what went wrong. kExitOk or
// kExitUnreadable.
int SaveScanState(const std::string& path, IStorageDevice& device, const std::string& sourceName,
                  const AnalyserList& analysers, CRawFileStore& store, const CandidateList& candidates);

// Reads path into out for device; refuses, with a message naming both, a file saved from another
// source. kExitOk, or kExitUnreadable with the message printed.
int LoadScanState(const std::string& path, IStorageDevice& device, const std::string& sourceName,
                  ScanResults& out);

}  // namespace keldrin::cli
