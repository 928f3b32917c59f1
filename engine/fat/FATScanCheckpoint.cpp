// The checkpoint of the FAT analyser between two blocks: everything it has gathered, in the order
// it holds it, so that a resumed scan ends as one that never stopped.
#include <unordered_map>

#include "engine/bytes/StateBytes.h"
#include "engine/fat/FATSearchController.h"

namespace keldrin::fat {

// Pointers cannot be saved, so each candidate gets its position in write order, and each
// waiting-FAT entry is written as its sector and that position. A waiting entry whose candidate is
// not among the candidates makes the save fail.
bool CFATSearchController::SaveCheckpoint(std::vector<uint8_t>& out) const {
    StateAppender w(out);
    std::unordered_map<const CFATSearchedPartitionInfo*, uint64_t> index;
    w.U64(candidates_.size());
    for (const auto& [start, c] : candidates_) {
        // The argument is evaluated before the insert, so the first candidate gets 0, the next 1,
        // and so on.
        index.emplace(c.get(), index.size());
        w.I64(start);
        c->Save(out);
    }
    w.U64(waitingFATs_.size());
    for (const auto& [sector, c] : waitingFATs_) {
        const auto found = index.find(c);
        if (found == index.end()) return false;
        w.I64(sector);
        w.U64(found->second);
    }
    w.U64(folders_.size());
    // The map key is not written; the record's own sector field is written in its place.
    for (const auto& [sector, r] : folders_) {
        w.I64(r.sector);
        w.U32(static_cast<uint32_t>(r.ownCluster));
        w.U32(static_cast<uint32_t>(r.parentCluster));
    }
    w.U64(files_.size());
    for (const FATFileRecord& f : files_) {
        w.U16(f.type);
        w.I64(f.firstClusterIndex);
        w.I64(f.folderSector);
    }
    return true;
}

// Everything is read into locals and moved into the members only after every section parses and no
// bytes are left over, so a failed load leaves the controller as it was.
bool CFATSearchController::LoadCheckpoint(std::span<const uint8_t> bytes) {
    SpanStateSource r(bytes);
    std::multimap<int64_t, CandidatePtr> candidates;
    std::vector<CFATSearchedPartitionInfo*> byIndex;
    const uint64_t count = r.Count(8 + CFATSearchedPartitionInfo::kSavedSize);
    std::vector<uint8_t> saved(CFATSearchedPartitionInfo::kSavedSize);
    for (uint64_t i = 0; i < count && r.Ok(); ++i) {
        const int64_t start = r.I64();
        auto c = std::make_unique<CFATSearchedPartitionInfo>();
        if (!r.Bytes(saved.data(), saved.size()) || !c->Load(saved)) return false;
        // byIndex follows load order, which matches the positions SaveCheckpoint wrote for waiting
        // entries.
        byIndex.push_back(c.get());
        candidates.emplace(start, std::move(c));
    }
    std::multimap<int64_t, CFATSearchedPartitionInfo*> waiting;
    const uint64_t waits = r.Count(16);
    for (uint64_t i = 0; i < waits && r.Ok(); ++i) {
        const int64_t sector = r.I64();
        const uint64_t at = r.U64();
        // A position past the loaded candidates means the bytes are damaged.
        if (at >= byIndex.size()) return false;
        waiting.emplace(sector, byIndex[at]);
    }
    std::map<int64_t, FATFolderRecord> folders;
    const uint64_t folderCount = r.Count(kFolderRecordSize);
    for (uint64_t i = 0; i < folderCount && r.Ok(); ++i) {
        FATFolderRecord f;
        f.sector = r.I64();
        f.ownCluster = static_cast<int32_t>(r.U32());
        f.parentCluster = static_cast<int32_t>(r.U32());
        // Folders were written in ascending map order, so hinting at the end makes each insert
        // cheap.
        folders.emplace_hint(folders.end(), f.sector, f);
    }
    std::vector<FATFileRecord> files;
    // Each file record is 18 bytes: a 2-byte type and two 8-byte values.
    const uint64_t fileCount = r.Count(18);
    files.reserve(fileCount);
    for (uint64_t i = 0; i < fileCount && r.Ok(); ++i) {
        FATFileRecord f;
        f.type = r.U16();
        f.firstClusterIndex = r.I64();
        f.folderSector = r.I64();
        files.push_back(f);
    }
    if (!r.Ok() || r.Left() != 0) return false;
    candidates_ = std::move(candidates);
    waitingFATs_ = std::move(waiting);
    folders_ = std::move(folders);
    files_ = std::move(files);
    return true;
}

}  // namespace keldrin::fat
