/*
 * Saves and restores a scan checkpoint: a progress body (format number, sector totals, block size,
 * next block, counters, a settings fingerprint, then each present analyser's checkpoint tagged by
 * its kind) written after the source section and before the RAW candidates section. The whole file
 * goes through WriteStateFileAtomically. Reading checks the source identity against the device
 * before anything else, and bounds the settings length and analyser count before reading them.
 * ReadScanCheckpointFile does not compare settings, analysers or sizes with the running scan;
 * CheckpointFits makes that decision afterwards.
 */
#include "engine/state/ScanCheckpoint.h"

#include <filesystem>

namespace keldrin {
namespace {

// The reader treats any other format number in the progress body as damage.
constexpr uint32_t kProgressVersion = 1;
constexpr uint32_t kScanPageStep = 1;
// A scan has one analyser per kind; more is damage.
constexpr uint64_t kMaxAnalysers = 16;
// A cap on the stored fingerprint length, so a damaged length field cannot ask for an unbounded
// read.
constexpr uint64_t kMaxSettingsBytes = 1 << 20;

}  // namespace

// The byte order is the fingerprint: eleven flags as one byte each, then the language, the code
// page with its length, the RAW size limit, and the chosen RAW types with their count. Changing
// this order or adding a field makes every earlier checkpoint fail CheckpointFits.
std::vector<uint8_t> ScanSettingsFingerprint(const ScanSettings& s) {
    std::vector<uint8_t> bytes;
    StateAppender w(bytes);
    for (const bool b : {s.useBootRecords, s.fatCheckDate, s.fatCheckTime, s.fatThirdOption,
                         s.fatUseFirstCopy, s.fatUseSecondCopy, s.ntfsVolumeSizeFromFiles, s.ntfsUseMftFile,
                         s.ntfsShowMftOnlyFiles, s.raw.recoverRawFiles, s.raw.recoverRawFilesOnly})
        w.U8(b ? 1 : 0);
    w.U32(static_cast<uint32_t>(s.language));
    // The length prefix stops a longer code page from running into the fields after it and giving
    // equal bytes for different settings.
    w.U64(s.fatCodePage.size());
    w.Bytes(s.fatCodePage.data(), s.fatCodePage.size());
    w.I64(s.raw.maxFileSize);
    w.U64(s.raw.chosenTypes.size());
    for (const int type : s.raw.chosenTypes) w.U32(static_cast<uint32_t>(type));
    return bytes;
}

bool WriteScanCheckpointFile(const std::string& path, const SourceIdentity& source,
                             const AnalyserList& analysers, CRawFileStore& store, int64_t totalSectors,
                             int64_t nextBlock, const SearchCounters& counters,
                             const std::function<bool(IRSData&)>& pages) {
    // The progress body is built in memory before any file is opened, so an analyser that cannot
    // checkpoint fails the save before the temporary file exists.
    std::vector<uint8_t> bytes;
    StateAppender w(bytes);
    w.U32(kProgressVersion);
    w.I64(totalSectors);
    // The block size is stored so that a checkpoint taken with another block size can be refused
    // when resuming.
    w.I64(kScanBlockSectors);
    w.I64(nextBlock);
    for (const int64_t v : counters.value) w.I64(v);
    const std::vector<uint8_t> settings = ScanSettingsFingerprint(GetScanSettings());
    w.U64(settings.size());
    w.Bytes(settings.data(), settings.size());
    // Null analysers are skipped both here and in the loop below, so the count matches the entries
    // written. The reader compares the order of these kinds with the scan's present analysers.
    size_t present = 0;
    for (IFileSystemSearchController* a : analysers) present += a ? 1 : 0;
    w.U64(present);
    std::vector<uint8_t> checkpoint;
    for (IFileSystemSearchController* a : analysers) {
        if (!a) continue;
        checkpoint.clear();
        if (!a->SaveCheckpoint(checkpoint)) return false;
        w.U32(static_cast<uint32_t>(a->GetAnalyserKind()));
        w.U64(checkpoint.size());
        w.Bytes(checkpoint.data(), checkpoint.size());
    }
    // Steps run in file order and stop at the first false. On a stop, the temporary file is
    // removed and any old file stays.
    return WriteStateFileAtomically(path, [&](IRSData& out) {
        return out.SetLastStep(kScanPageStep) && out.SetDescription(ScanDescription(source.name)) &&
               (!pages || pages(out)) && WriteSourceSection(out, source) &&
               out.BeginSection(kScanProgressSection) && out.Write(bytes.data(), bytes.size()) &&
               out.EndSection() && WriteRawCandidatesSection(out, store);
    });
}

bool IsScanCheckpointFile(const std::string& path) {
    CRSDataEx in(IRSData::kReader);
    // Only the header and the presence of the progress section are checked. A true answer does not
    // promise that its body reads back.
    return in.Open(path, false) && in.IsValid() && in.BeginSection(kScanProgressSection);
}

StateFileResult ReadScanCheckpointFile(const std::string& path, IStorageDevice& device,
                                       ScanCheckpointInfo& info, CRawFileStore& store) {
    // Starting empty means nothing from an earlier call survives into this result.
    info = ScanCheckpointInfo{};
    store.Clear();
    CRSDataEx in(IRSData::kReader);
    if (!in.Open(path, false)) return StateFileResult::kCannotOpen;
    if (!in.IsValid()) return StateFileResult::kNotStateFile;
    if (!ReadSourceSection(in, info.source)) return StateFileResult::kDamaged;
    // The device is measured under the saved name. On kOtherSource, info.source still holds what
    // the file names.
    if (!(ComputeSourceIdentity(device, info.source.name) == info.source))
        return StateFileResult::kOtherSource;
    if (!in.BeginSection(kScanProgressSection)) return StateFileResult::kDamaged;
    // These reads carry no checks of their own; in.Ok() is tested once after the fixed fields,
    // which catches a body that was cut short.
    const uint32_t version = in.U32();
    info.totalSectors = in.I64();
    info.blockSectors = in.I64();
    info.point.nextBlock = in.I64();
    for (int64_t& v : info.point.counters.value) v = in.I64();
    const uint64_t settingsBytes = in.U64();
    if (!in.Ok() || version != kProgressVersion || settingsBytes > kMaxSettingsBytes)
        return StateFileResult::kDamaged;
    if (!ReadPieces(in, settingsBytes, info.settings)) return StateFileResult::kDamaged;
    const uint64_t count = in.U64();
    if (!in.Ok() || count > kMaxAnalysers) return StateFileResult::kDamaged;
    for (uint64_t i = 0; i < count; ++i) {
        info.kinds.push_back(static_cast<int>(in.U32()));
        const uint64_t length = in.U64();
        // The slot is added before it is filled, so kinds[i] always pairs with checkpoints[i].
        info.point.checkpoints.emplace_back();
        if (!in.Ok() || !ReadPieces(in, length, info.point.checkpoints.back()))
            return StateFileResult::kDamaged;
    }
    // A failure past the progress section resets info, so no progress is reported from a file
    // whose candidates did not load.
    if (!in.EndSection() || !ReadRawCandidatesSection(in, store)) {
        info = ScanCheckpointInfo{};
        return StateFileResult::kDamaged;
    }
    return StateFileResult::kOk;
}

bool CheckpointFits(const ScanCheckpointInfo& info, const AnalyserList& analysers,
                    const ScanSettings& settings, IStorageDevice& device) {
    std::vector<int> kinds;
    for (IFileSystemSearchController* a : analysers)
        if (a) kinds.push_back(a->GetAnalyserKind());
    // The next block may equal the block count, meaning every block is done. For example, 1000
    // sectors in blocks of 256 gives (1000 + 255) / 256 = 4, so nextBlock may be 0 to 4.
    return kinds == info.kinds && info.settings == ScanSettingsFingerprint(settings) &&
           info.blockSectors == kScanBlockSectors && info.totalSectors == device.GetTotalSectors() &&
           info.point.nextBlock >= 0 &&
           info.point.nextBlock <= (info.totalSectors + kScanBlockSectors - 1) / kScanBlockSectors;
}

}  // namespace keldrin
