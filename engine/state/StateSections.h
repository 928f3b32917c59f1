// The sections of a scan-state file: their GUIDs, and the writers and readers of the scan's
// results (analysers, RAW candidates, file-system candidates) and of the source's identity.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/devices/StorageDevice.h"
#include "engine/raw/RawFileStore.h"
#include "engine/search/FileSystemSearchController.h"
#include "engine/search/SectorScan.h"
#include "engine/state/RSData.h"

namespace keldrin {

inline constexpr StateGuid kChainSection =
    StateGuid::Make(0x6EAE44F1, 0x5CA7, 0x49F8, {0xBD, 0x8D, 0x71, 0x26, 0xD4, 0x46, 0xAA, 0xCA});
inline constexpr StateGuid kVolumeEntrySection =
    StateGuid::Make(0x94F5F416, 0x4317, 0x4567, {0xAE, 0x44, 0x15, 0xB3, 0x21, 0x4E, 0xD9, 0x98});
inline constexpr StateGuid kDiskRecordSection =
    StateGuid::Make(0xB072A676, 0x0548, 0x468B, {0xBA, 0x9E, 0x91, 0x09, 0x3A, 0x63, 0xB5, 0x17});
inline constexpr StateGuid kLostPartitionsSection =
    StateGuid::Make(0x7DC06525, 0x638A, 0x4A8C, {0xB7, 0xD1, 0x64, 0x19, 0x64, 0x12, 0x47, 0xDB});
inline constexpr StateGuid kAnalysersSection =
    StateGuid::Make(0x409B6394, 0xF681, 0x4E88, {0xA2, 0x0F, 0x5D, 0x63, 0x57, 0x82, 0xED, 0x75});
inline constexpr StateGuid kRawCandidatesSection =
    StateGuid::Make(0x0F1F07F2, 0xA023, 0x4DEF, {0x94, 0x0E, 0x2C, 0xE8, 0x0A, 0x7A, 0x8D, 0x3D});
inline constexpr StateGuid kCandidatesSection =
    StateGuid::Make(0x9332EB72, 0x887D, 0x4145, {0x93, 0x7D, 0xC3, 0xC9, 0x18, 0xEA, 0x09, 0xFE});
inline constexpr StateGuid kFileTreeSection =
    StateGuid::Make(0xD208F26C, 0x078C, 0x4E34, {0x9D, 0x71, 0xD9, 0x1F, 0x53, 0x5F, 0x7B, 0x57});
// Our own: the identity of the scanned source, which the command line checks before it builds
// trees from a state file.
inline constexpr StateGuid kSourceIdentitySection =
    StateGuid::Make(0x5B0E61C2, 0x3D7A, 0x4F19, {0x8E, 0x44, 0x0C, 0x9B, 0x72, 0xA1, 0x36, 0xD5});

// What a scan leaves behind, whether it ran now or was read back: its analysers (owned), its RAW
// candidates and its ranked file-system candidates.
struct ScanResults {
    std::vector<std::unique_ptr<IFileSystemSearchController>> owned;
    AnalyserList analysers;
    std::unique_ptr<CRawFileStore> store = std::make_unique<CRawFileStore>();
    CandidateList candidates;
};

// The analyser of a kind, as a scan makes it; null for an unknown kind.
std::unique_ptr<IFileSystemSearchController> MakeAnalyserOfKind(int kind);

// Analysers section: a 64-bit count, then per analyser its 32-bit kind, the 64-bit length of its
// state and the state. The length bounds each analyser's bytes and lets a reader pass over one.
bool WriteAnalysersSection(IRSData& out, const AnalyserList& analysers);
// RAW candidates section: a 64-bit count, then 22 bytes each in the order found.
bool WriteRawCandidatesSection(IRSData& out, CRawFileStore& store);
// File-system candidates section: a 64-bit count, then per candidate its 32-bit kind and its saved
// fields; rank and selection are kept as they are.
bool WriteCandidatesSection(IRSData& out, const CandidateList& candidates);
// The three above, in that order.
bool WriteScanSections(IRSData& out, const AnalyserList& analysers, CRawFileStore& store,
                       const CandidateList& candidates);

// length bytes of the current section into out, a piece at a time, so that memory follows the
// bytes really there whatever length a damaged file claims.
bool ReadPieces(IRSData& in, uint64_t length, std::vector<uint8_t>& out);
// The RAW candidates section alone into store (emptied first; empty again on failure).
bool ReadRawCandidatesSection(IRSData& in, CRawFileStore& store);

// Reads the three sections into out (emptied first): the analysers made by their kinds and given
// their state, the store filled in the order found, every analyser given the store and device,
// and the candidates made by their kinds. False (out emptied, the stream's code set where it was
// the stream) on any damage.
bool ReadScanSections(IRSData& in, IStorageDevice* device, ScanResults& out);

// The identity of a source: its size and a digest of its first 256 sectors (boot records, the
// Ext2/3 superblock, the partition table), enough to tell one scanned image or disk from another.
struct SourceIdentity {
    int64_t totalSectors = 0;
    uint64_t digest = 0;
    std::string name;  // the path given when it was scanned; shown, never compared
    friend bool operator==(const SourceIdentity& a, const SourceIdentity& b) {
        return a.totalSectors == b.totalSectors && a.digest == b.digest;
    }
};
SourceIdentity ComputeSourceIdentity(IStorageDevice& device, const std::string& name);
bool WriteSourceSection(IRSData& out, const SourceIdentity& identity);
bool ReadSourceSection(IRSData& in, SourceIdentity& identity);

// Chain section: the state kinds of the saved pages, first to last.
bool WriteChainSection(IRSData& out, const std::vector<int>& kinds);
bool ReadChainSection(IRSData& in, std::vector<int>& kinds);

}  // namespace keldrin
