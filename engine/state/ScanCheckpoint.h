// The checkpoint of a running scan in a state file: where the scan is, what every analyser has
// gathered and the RAW candidates so far, with the source's identity and the options that shape
// what a scan finds. A scan stopped by a cancel, a crash or a lost machine goes on from it and
// ends with what it would have found without stopping.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/search/IntelligentSearchController.h"
#include "engine/state/ScanStateFile.h"
#include "engine/state/StateSections.h"
#include "shared/ScanSettings.h"

namespace keldrin {

// Our own section: where the scan stands and each analyser's checkpoint.
inline constexpr StateGuid kScanProgressSection =
    StateGuid::Make(0x2C71A9E4, 0x8B3D, 0x4E02, {0x9F, 0x15, 0x6A, 0xD0, 0x33, 0xC8, 0x7B, 0x41});

// The options that change what a scan finds, as bytes: a scan goes on only under the same.
std::vector<uint8_t> ScanSettingsFingerprint(const ScanSettings& settings);

// What a checkpoint file holds besides the RAW candidates.
struct ScanCheckpointInfo {
    SourceIdentity source;
    int64_t totalSectors = 0;
    int64_t blockSectors = 0;
    std::vector<uint8_t> settings;
    std::vector<int> kinds;  // the analysers' kinds, in scan order
    ScanResumePoint point;
};

// Writes path (through a temporary name) with step 1, the source, the progress and the store.
// pages (may be empty) writes what comes before them: the window's chain and its device page,
// whose description then stands. Every analyser must be able to write a checkpoint; false
// otherwise or when the file cannot be written (the old file then stays).
bool WriteScanCheckpointFile(const std::string& path, const SourceIdentity& source,
                             const AnalyserList& analysers, CRawFileStore& store, int64_t totalSectors,
                             int64_t nextBlock, const SearchCounters& counters,
                             const std::function<bool(IRSData&)>& pages = {});

// True when path is a state file holding an unfinished scan.
bool IsScanCheckpointFile(const std::string& path);

// Reads a checkpoint file for device: info, and store refilled in the order found. kOtherSource
// when device is not the saved source (info.source names it); kDamaged when the file is cut or
// damaged.
StateFileResult ReadScanCheckpointFile(const std::string& path, IStorageDevice& device,
                                       ScanCheckpointInfo& info, CRawFileStore& store);

// Whether a scan with these analysers, options and device can go on from info.
bool CheckpointFits(const ScanCheckpointInfo& info, const AnalyserList& analysers,
                    const ScanSettings& settings, IStorageDevice& device);

}  // namespace keldrin
