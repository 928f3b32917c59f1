// A whole scan in one state file, for the command line and the scan pages: the source's identity
// and the scan's sections, written under a temporary name and renamed into place, so that a crash
// during a save never leaves a broken file where a good one was.
#pragma once

#include <string>

#include "engine/state/StateSections.h"

namespace keldrin {

enum class StateFileResult {
    kOk,
    kCannotOpen,    // the file cannot be opened, read or written
    kNotStateFile,  // no state file header
    kDamaged,       // a section is missing, cut short or does not decode
    kOtherSource,   // the file was saved from another source
};

// "Results for \r\nImage File \"name\"" cut to the header's 100 bytes.
std::string ScanDescription(const std::string& sourceName);

// Writes path (through path + ".part") with step 1, the chain of a scan page and the sections.
StateFileResult SaveScanStateFile(const std::string& path, const SourceIdentity& source,
                                  const AnalyserList& analysers, CRawFileStore& store,
                                  const CandidateList& candidates);

// Reads a file SaveScanStateFile wrote; the analysers are given device (and the new store).
// kOtherSource (out left empty, saved holding what the file names) when device is not the saved
// source; errorCode, when given, receives the stream's code of a failure.
StateFileResult LoadScanStateFile(const std::string& path, IStorageDevice& device, ScanResults& out,
                                  SourceIdentity* saved = nullptr, int* errorCode = nullptr);

// Writes a file through a temporary name in the same folder and renames it into place; write
// fills the open stream and answers whether it succeeded. The temporary file is removed on failure.
template <class Write>
bool WriteStateFileAtomically(const std::string& path, Write&& write);

// The temporary name beside path that a save goes through.
std::string TemporaryStatePath(const std::string& path);
// Renames from over to (and syncs the folder); false when it fails.
bool ReplaceStateFile(const std::string& from, const std::string& to);
// Deletes path; true when it is gone (or was never there).
bool RemoveStateFile(const std::string& path);

template <class Write>
bool WriteStateFileAtomically(const std::string& path, Write&& write) {
    const std::string part = TemporaryStatePath(path);
    CRSDataEx out(IRSData::kWriter);
    bool ok = out.Open(part, true) && write(out);
    ok = out.Close() && ok;
    if (ok && ReplaceStateFile(part, path)) return true;
    RemoveStateFile(part);
    return false;
}

}  // namespace keldrin
