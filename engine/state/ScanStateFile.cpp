/*
 * Saves and loads a whole scan as a state file, with the helpers WriteStateFileAtomically uses:
 * the temporary name, a rename over the old file followed by a folder sync, and removal. Loading
 * checks the header, then the source's identity against the device, before any scan section is
 * read. A load failure after that point empties out and reports the stream's error code.
 */
#include "engine/state/ScanStateFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace keldrin {
namespace {

constexpr uint32_t kScanPageStep = 1;
constexpr int kScanPageKind = 1;

}  // namespace

std::string ScanDescription(const std::string& sourceName) {
    std::string text = "Results for \r\nImage File \"";
    // Only the last path component is kept. For example, "/img/disk.img" ends as Image File
    // "disk.img". Nothing is cut here; SetDescription limits the length.
    text.append(std::filesystem::path(sourceName).filename().string());
    text.push_back('"');
    return text;
}

std::string TemporaryStatePath(const std::string& path) {
    return path + ".part";
}

bool ReplaceStateFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    // The rename itself reaches the disk with the folder.
    std::filesystem::path folder = std::filesystem::path(to).parent_path();
    if (folder.empty()) folder = std::filesystem::path(".");
    // A failed folder sync is ignored, because the rename has already taken effect.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
    return true;
}

bool RemoveStateFile(const std::string& path) {
    // errno is read only when remove fails, so a missing file counts as removed.
    return std::remove(path.c_str()) == 0 || errno == ENOENT;
}

StateFileResult SaveScanStateFile(const std::string& path, const SourceIdentity& source,
                                  const AnalyserList& analysers, CRawFileStore& store,
                                  const CandidateList& candidates) {
    const bool ok = WriteStateFileAtomically(path, [&](IRSData& out) {
        return out.SetLastStep(kScanPageStep) && out.SetDescription(ScanDescription(source.name)) &&
               WriteChainSection(out, {kScanPageKind}) && WriteSourceSection(out, source) &&
               WriteScanSections(out, analysers, store, candidates);
    });
    // Every failure, including a section writer's false, is reported as kCannotOpen.
    return ok ? StateFileResult::kOk : StateFileResult::kCannotOpen;
}

StateFileResult LoadScanStateFile(const std::string& path, IStorageDevice& device, ScanResults& out,
                                  SourceIdentity* saved, int* errorCode) {
    out = ScanResults{};
    CRSDataEx in(IRSData::kReader);
    if (!in.Open(path, false)) return StateFileResult::kCannotOpen;
    if (!in.IsValid()) return StateFileResult::kNotStateFile;
    SourceIdentity identity;
    // fail is used only after IsValid, so the two earlier returns leave errorCode untouched.
    auto fail = [&](StateFileResult result) {
        if (errorCode) *errorCode = in.GetErrorCode();
        out = ScanResults{};
        return result;
    };
    if (!ReadSourceSection(in, identity)) return fail(StateFileResult::kDamaged);
    // saved is filled before the comparison, so a kOtherSource caller can name the file's source.
    if (saved) *saved = identity;
    if (!(ComputeSourceIdentity(device, identity.name) == identity))
        return fail(StateFileResult::kOtherSource);
    if (!ReadScanSections(in, &device, out)) return fail(StateFileResult::kDamaged);
    return StateFileResult::kOk;
}

}  // namespace keldrin
