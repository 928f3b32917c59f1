// The checkpoint of the NTFS analyser between two blocks: its candidates, the records kept for the
// complete build and the whole working state, in the order it holds them, so that a resumed scan
// ends as one that never stopped. The look-up tables BeginSearch makes are made again by it.
#include "engine/bytes/StateBytes.h"
#include "engine/ntfs/NTFSSearchController.h"
#include "engine/ntfs/NTFSSearchState.h"

namespace keldrin::ntfs {
namespace {

// Nothing the analyser keeps is longer than its lists are allowed to grow.
constexpr uint64_t kMaxRuns = uint64_t{1} << 20;

void PutRuns(StateAppender& w, const std::vector<NtfsRun>& runs) {
    w.U64(runs.size());
    for (const NtfsRun& r : runs) {
        w.I64(r.lcn);
        w.I64(r.vcn);
        w.I64(r.length);
    }
}

bool GetRuns(SpanStateSource& r, std::vector<NtfsRun>& runs) {
    const uint64_t n = r.Count(24);
    if (n > kMaxRuns) return false;
    runs.clear();
    runs.reserve(n);
    for (uint64_t i = 0; i < n && r.Ok(); ++i) {
        NtfsRun run;
        run.lcn = r.I64();
        run.vcn = r.I64();
        run.length = r.I64();
        runs.push_back(run);
    }
    return r.Ok();
}

void PutMft(StateAppender& w, const CMFTInfo& m) {
    w.I64(m.recordSector);
    w.U8(m.sectorsPerRecord);
    w.U8(m.sectorsPerCluster);
    PutRuns(w, m.runs);
}

bool GetMft(SpanStateSource& r, CMFTInfo& m) {
    m.recordSector = r.I64();
    m.sectorsPerRecord = r.U8();
    m.sectorsPerCluster = r.U8();
    return GetRuns(r, m.runs);
}

void PutSectors(StateAppender& w, const std::vector<int64_t>& list) {
    w.U64(list.size());
    for (const int64_t s : list) w.I64(s);
}

bool GetSectors(SpanStateSource& r, std::vector<int64_t>& list) {
    const uint64_t n = r.Count(8);
    list.clear();
    list.reserve(n);
    for (uint64_t i = 0; i < n && r.Ok(); ++i) list.push_back(r.I64());
    return r.Ok();
}

void PutExtents(StateAppender& w, const std::vector<ExtentRecord>& list) {
    w.U64(list.size());
    for (const ExtentRecord& e : list) {
        w.I64(e.sector);
        w.I64(e.firstLcn);
        w.I64(e.sectorsPerCluster);
        PutRuns(w, e.runs);
    }
}

bool GetExtents(SpanStateSource& r, std::vector<ExtentRecord>& list) {
    const uint64_t n = r.Count(32);
    list.clear();
    for (uint64_t i = 0; i < n && r.Ok(); ++i) {
        ExtentRecord e;
        e.sector = r.I64();
        e.firstLcn = r.I64();
        e.sectorsPerCluster = r.I64();
        if (!GetRuns(r, e.runs)) return false;
        list.push_back(std::move(e));
    }
    return r.Ok();
}

}  // namespace

bool CNTFSSearchController::SaveCheckpoint(std::vector<uint8_t>& out) const {
    if (!state_) return false;
    const State& st = *state_;
    std::vector<uint8_t> records;
    SaveState(records);
    StateAppender w(out);
    w.U64(records.size());
    w.Bytes(records.data(), records.size());

    w.U64(candidates_.size());
    for (const auto& [start, c] : candidates_) {
        w.I64(start);
        c->Save(out);
    }

    w.I64(st.pendingFirst);
    w.I64(st.pendingCount);
    w.U64(st.pending.size());
    w.Bytes(st.pending.data(), st.pending.size());
    w.I64(st.logWalkNext);
    w.I64(st.blockFileRecords);

    w.U8(st.haveMft ? 1 : 0);
    PutMft(w, st.mft);
    w.U8(st.haveMirr ? 1 : 0);
    PutMft(w, st.mirr);
    w.I64(st.bitmapClusters);
    w.U64(st.mirrRecords.size());
    for (const CMFTInfo& m : st.mirrRecords) PutMft(w, m);
    w.U64(st.pairMftSectors.size());
    for (const int64_t s : st.pairMftSectors) w.I64(s);
    w.U64(st.unjoinedPairs.size());
    for (const auto& [start, e] : st.unjoinedPairs) {
        w.I64(start);
        w.I64(e.recordSector);
        w.U8(e.sectorsPerRecord);
        w.I64(e.bitmapClusters);
    }

    w.U64(st.indexes.size());
    for (const auto& [folder, seen] : st.indexes) {
        w.I64(folder);
        w.I64(seen.sector);
        w.I64(seen.vcn);
    }
    w.U64(st.folders.size());
    for (const auto& [key, f] : st.folders) {
        w.I64(key);
        w.I64(f.sector);
        w.U64(f.lsn);
        w.I64(f.number);
        w.I64(f.sectorsPerCluster);
        PutRuns(w, f.runs);
    }
    w.U64(st.folderCount);
    PutExtents(w, st.logFiles);
    PutExtents(w, st.attrDefs);
    PutExtents(w, st.upCases);
    PutSectors(w, st.restartPages);
    PutSectors(w, st.logPages);
    PutSectors(w, st.attrDefSectors);
    PutSectors(w, st.upCaseSectors);
    w.U64(st.typed.size());
    for (const TypedFile& t : st.typed) {
        w.U32(static_cast<uint32_t>(t.type));
        w.I64(t.recordSector);
        w.I64(t.firstLcn);
    }
    return true;
}

bool CNTFSSearchController::LoadCheckpoint(std::span<const uint8_t> bytes) {
    if (!state_) return false;
    SpanStateSource r(bytes);
    const uint64_t recordBytes = r.Count(1);
    std::vector<uint8_t> records(recordBytes);
    if (!r.Bytes(records.data(), records.size())) return false;

    std::multimap<int64_t, CandidatePtr> candidates;
    const uint64_t count = r.Count(8 + CSearchedNTFSPartitionInfo::kSavedSize);
    std::vector<uint8_t> saved(CSearchedNTFSPartitionInfo::kSavedSize);
    for (uint64_t i = 0; i < count && r.Ok(); ++i) {
        const int64_t start = r.I64();
        auto c = std::make_unique<CSearchedNTFSPartitionInfo>();
        if (!r.Bytes(saved.data(), saved.size()) || !c->Load(saved)) return false;
        candidates.emplace(start, std::move(c));
    }

    // Read into a fresh state, so that damage leaves nothing half taken.
    auto fresh = std::make_unique<State>(*state_);
    State& st = *fresh;
    st.pendingFirst = r.I64();
    st.pendingCount = r.I64();
    const uint64_t pendingBytes = r.Count(1);
    if (st.pendingCount < 0 || st.pendingCount > kLookSectors ||
        pendingBytes != static_cast<uint64_t>(st.pendingCount) * kSectorSize)
        return false;
    st.pending.resize(pendingBytes);
    if (!r.Bytes(st.pending.data(), st.pending.size())) return false;
    st.logWalkNext = r.I64();
    st.blockFileRecords = r.I64();

    st.haveMft = r.U8() != 0;
    if (!GetMft(r, st.mft)) return false;
    st.haveMirr = r.U8() != 0;
    if (!GetMft(r, st.mirr)) return false;
    st.bitmapClusters = r.I64();
    const uint64_t mirrs = r.Count(26);
    st.mirrRecords.clear();
    for (uint64_t i = 0; i < mirrs && r.Ok(); ++i) {
        CMFTInfo m;
        if (!GetMft(r, m)) return false;
        st.mirrRecords.push_back(std::move(m));
    }
    const uint64_t pairs = r.Count(8);
    st.pairMftSectors.clear();
    for (uint64_t i = 0; i < pairs && r.Ok(); ++i) st.pairMftSectors.insert(r.I64());
    const uint64_t unjoined = r.Count(25);
    st.unjoinedPairs.clear();
    for (uint64_t i = 0; i < unjoined && r.Ok(); ++i) {
        const int64_t start = r.I64();
        MftEvidence e;
        e.recordSector = r.I64();
        e.sectorsPerRecord = r.U8();
        e.bitmapClusters = r.I64();
        st.unjoinedPairs.emplace(start, e);
    }

    const uint64_t indexes = r.Count(24);
    st.indexes.clear();
    for (uint64_t i = 0; i < indexes && r.Ok(); ++i) {
        const int64_t folder = r.I64();
        IndexSeen seen;
        seen.sector = r.I64();
        seen.vcn = r.I64();
        st.indexes.emplace(folder, seen);
    }
    const uint64_t folders = r.Count(48);
    st.folders.clear();
    for (uint64_t i = 0; i < folders && r.Ok(); ++i) {
        const int64_t key = r.I64();
        FolderInfo f;
        f.sector = r.I64();
        f.lsn = r.U64();
        f.number = r.I64();
        f.sectorsPerCluster = r.I64();
        if (!GetRuns(r, f.runs)) return false;
        st.folders.emplace(key, std::move(f));
    }
    st.folderCount = static_cast<size_t>(r.U64());
    if (!GetExtents(r, st.logFiles) || !GetExtents(r, st.attrDefs) || !GetExtents(r, st.upCases))
        return false;
    if (!GetSectors(r, st.restartPages) || !GetSectors(r, st.logPages) || !GetSectors(r, st.attrDefSectors) ||
        !GetSectors(r, st.upCaseSectors))
        return false;
    const uint64_t typed = r.Count(20);
    st.typed.clear();
    for (uint64_t i = 0; i < typed && r.Ok(); ++i) {
        TypedFile t;
        t.type = static_cast<int>(r.U32());
        t.recordSector = r.I64();
        t.firstLcn = r.I64();
        st.typed.push_back(t);
    }
    if (!r.Ok() || r.Left() != 0) return false;

    // The records kept for the complete build replace what this analyser held.
    const std::vector<CMFTInfo> oldMft = std::move(mftRecords_);
    const std::vector<RecordRun> oldRuns = std::move(recordRuns_);
    mftRecords_.clear();
    recordRuns_.clear();
    if (!LoadState(records)) {
        mftRecords_ = oldMft;
        recordRuns_ = oldRuns;
        return false;
    }
    candidates_ = std::move(candidates);
    state_ = std::move(fresh);
    return true;
}

}  // namespace keldrin::ntfs
