// The checkpoint of the RAW scanner between two chunks. The candidates themselves are the store's,
// which the scan state keeps; here are only what ties them to this scanner.
#include <unordered_map>

#include "engine/bytes/StateBytes.h"
#include "engine/raw/RAWSearchController.h"
#include "engine/raw/RawAnalyserList.h"

namespace keldrin {

namespace {
constexpr uint32_t kNoAnalyser = 0xFFFFFFFF;
}

bool CRAWSearchController::SaveCheckpoint(std::vector<uint8_t>& out) const {
    if (!store_) return false;
    StateAppender w(out);
    const RawAnalysers& list = GetRawAnalyserList();
    std::unordered_map<const IRawFileAnalyser*, uint32_t> position;
    w.U64(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        w.U32(static_cast<uint32_t>(list[i]->GetAnalyserId()));
        position.emplace(list[i].get(), static_cast<uint32_t>(i));
    }
    const size_t count = store_->GetCount();
    std::unordered_map<const CRawFileInfo*, uint64_t> index;
    w.U64(count);
    for (size_t i = 0; i < count; ++i) {
        const CRawFileInfo* info = store_->At(i);
        const auto found = position.find(info->analyser);
        w.U32(found == position.end() ? kNoAnalyser : found->second);
        index.emplace(info, i);
    }
    w.U64(pending_.size());
    for (const CRawFileInfo* c : pending_) {
        const auto found = index.find(c);
        if (found == index.end()) return false;
        w.U64(found->second);
    }
    w.I64(nextSector_);
    w.I64(ring_.GetFirstSector());
    w.I64(const_cast<CBufferStorageDevice&>(ring_).GetTotalSectors());
    return true;
}

bool CRAWSearchController::LoadCheckpoint(std::span<const uint8_t> bytes) {
    if (!store_ || !device_) return false;
    SpanStateSource r(bytes);
    // The same signature analysers in the same order, or the candidates' ties mean nothing.
    const RawAnalysers& list = GetRawAnalyserList();
    const uint64_t analysers = r.Count(4);
    if (!r.Ok() || analysers != list.size()) return false;
    for (const auto& a : list)
        if (r.U32() != static_cast<uint32_t>(a->GetAnalyserId())) return false;
    const uint64_t count = r.Count(4);
    if (!r.Ok() || count != store_->GetCount()) return false;
    std::vector<IRawFileAnalyser*> found(count);
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t at = r.U32();
        if (at != kNoAnalyser && at >= list.size()) return false;
        found[i] = at == kNoAnalyser ? nullptr : list[at].get();
    }
    const uint64_t waiting = r.Count(8);
    std::deque<CRawFileInfo*> pending;
    for (uint64_t i = 0; i < waiting && r.Ok(); ++i) {
        const uint64_t at = r.U64();
        if (at >= count) return false;
        pending.push_back(store_->At(at));
    }
    const int64_t next = r.I64();
    const int64_t ringFirst = r.I64();
    const int64_t ringHeld = r.I64();
    if (!r.Ok() || r.Left() != 0 || next < 0 || ringFirst < 0 || ringHeld < 0) return false;
    if (table_.IsEmpty()) {
        if (ringHeld != 0) return false;
    } else {
        // The ring is read again from the source: the chunks before the next one, as it held them.
        if (chunk_ <= 0 || ringHeld % chunk_ != 0 || ringHeld / chunk_ > kRawRingChunks ||
            ringFirst + ringHeld != next || !ring_.InitRing(ringFirst, chunk_, kRawRingChunks))
            return false;
        for (int64_t s = ringFirst; s < next; s += chunk_) {
            std::fill(buffer_.begin(), buffer_.end(), 0);
            const int64_t n = std::min(chunk_, device_->GetTotalSectors() - s);
            if (n <= 0 || !device_->ReadSectors(buffer_.data(), s, n))
                std::fill(buffer_.begin(), buffer_.end(), 0);
            ring_.AppendBlock(buffer_.data());
        }
    }
    for (uint64_t i = 0; i < count; ++i) store_->At(i)->analyser = found[i];
    pending_ = std::move(pending);
    nextSector_ = next;
    return true;
}

}  // namespace keldrin
