#include "engine/ntfs/NTFSSearchController.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "engine/bytes/LeReader.h"
#include "engine/ntfs/Attribute.h"
#include "engine/ntfs/DataRuns.h"
#include "engine/ntfs/FileRecord.h"
#include "engine/ntfs/IndexRecord.h"
#include "engine/ntfs/LogPages.h"
#include "engine/ntfs/MftLocator.h"
#include "engine/ntfs/NTFSBuildRecord.h"
#include "engine/ntfs/NTFSDBR.h"
#include "engine/ntfs/NTFSSearchState.h"
#include "engine/ntfs/NtfsLayout.h"
#include "engine/ntfs/NtfsStandardContent.h"
#include "engine/ntfs/ScanStateBytes.h"
#include "engine/ntfs/SystemFiles.h"
#include "engine/raw/RawFileStore.h"
#include "engine/raw/RawFileType.h"
#include "engine/search/ScanBlockView.h"
#include "shared/ScanSettings.h"

namespace keldrin::ntfs {

namespace {

constexpr int64_t kSector = kSectorSize;
// Sectors between the two restart pages of $LogFile, and in one log page.
constexpr int64_t kLogPageSectors = kLogPageSize / kSectorSize;
// A record k of $MFT is followed by the tracker while it lies within this many records of $MFT's
// own record: far enough to meet $Bitmap (record 6).
constexpr int64_t kMftTrackRecords = 8;
// The system records whose places the analyser knows from $MFT's own record.
constexpr int kCodeMft = 0;
constexpr int kCodeMftMirr = 1;
constexpr int kCodeLogFile = 2;
constexpr int kCodeAttrDef = 4;
constexpr int kCodeBitmap = 6;
constexpr int kCodeUpCase = 10;

uint32_t Sig(std::span<const uint8_t> data) {
    return LeReader(data).U32(multi_sector::kSignature);
}

// The boot sector's OEM field in any case, before the full rules.
bool HasNtfsOem(std::span<const uint8_t> s) {
    static constexpr char kOem[] = "ntfs    ";
    for (size_t i = 0; i < 8; ++i) {
        const uint8_t c = s[boot_sector::kOemId + i];
        if ((c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) != kOem[i]) return false;
    }
    return true;
}

// start + lcn * spc without overflow; nullopt when it would not fit.
std::optional<int64_t> Place(int64_t start, int64_t lcn, int64_t spc) {
    if (lcn < 0 || spc <= 0 || lcn > (std::numeric_limits<int64_t>::max() - start) / spc) return std::nullopt;
    return start + lcn * spc;
}

bool MakeMftInfo(const FileRecord& record, int64_t sector, CMFTInfo& out) {
    DataRuns data;
    if (!ReadDataRuns(record, data) || VcnToLcn(data.runs, 0) < 0) return false;
    out.recordSector = sector;
    out.runs = std::move(data.runs);
    out.sectorsPerRecord =
        static_cast<uint8_t>(std::clamp<uint32_t>(record.GetBytesAllocated() / 512, 1, 128));
    out.sectorsPerCluster = static_cast<uint8_t>(ClusterSizeFromRecord(record));
    return true;
}

template <class T>
void PushCapped(std::vector<T>& list, T value) {
    if (list.size() < kMaxScanListEntries) list.push_back(std::move(value));
}

// An extension of 1 to 4 characters in lower case with its length: the key of the type table.
std::optional<uint64_t> ExtensionKey(std::string_view extension) {
    if (extension.empty() || extension.size() > 4) return std::nullopt;
    uint64_t key = extension.size();
    for (const char ch : extension) {
        const auto c = static_cast<unsigned char>(ch);
        key = key << 8 | (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return key;
}

// How many of the ascending sectors lie in [first, end).
int64_t CountIn(const std::vector<int64_t>& sorted, int64_t first, int64_t end) {
    return std::lower_bound(sorted.begin(), sorted.end(), end) -
           std::lower_bound(sorted.begin(), sorted.end(), first);
}

}  // namespace

CNTFSSearchController::CNTFSSearchController() = default;
CNTFSSearchController::~CNTFSSearchController() = default;

void CNTFSSearchController::SetDevice(IStorageDevice* device) {
    device_ = device;
    deviceSectors_ = device ? device->GetTotalSectors() : 0;
}

bool CNTFSSearchController::BeginSearch() {
    state_ = std::make_unique<State>();
    state_->scratch.resize(static_cast<size_t>(kLookSectors) * kSector);
    const auto attrDef = StandardAttrDef();
    for (size_t i = 0; i < kAttrDefSectors; ++i) {
        const LeReader r(attrDef.subspan(i * kSector, kSector));
        ContentProbe& probe = state_->attrDefProbes[i];
        for (probe.offset = 0; probe.offset < kSector - 8 && r.U64(probe.offset) == 0; probe.offset += 8) {
        }
        probe.value = r.U64(probe.offset);
        probe.head = r.U64(0);
    }
    const auto upCase = StandardUpCase();
    for (size_t i = 0; i < kUpCaseSectors; ++i) {
        state_->upCaseHeads[i] = LeReader(upCase.subspan(i * kSector, 8)).U64(0);
        const uint8_t high = upCase[i * kSector + 1];
        if (high != i && state_->upCaseOddCount < std::size(state_->upCaseOdd))
            state_->upCaseOdd[state_->upCaseOddCount++] = {high, i};
    }
    std::vector<std::pair<uint64_t, int>>& types = state_->extensionTypes;
    for (int type = 0; type < kRawBuiltInTypeCount; ++type) {
        const std::optional<uint64_t> key = ExtensionKey(RawFileType::Extension(type));
        if (key && std::none_of(types.begin(), types.end(), [&](const auto& t) { return t.first == *key; }))
            types.emplace_back(*key, type);
    }
    std::sort(types.begin(), types.end());
    return true;
}

bool CNTFSSearchController::AnalyzeSectors(int64_t first, int64_t count, SearchCounters& counters) {
    if (!state_) BeginSearch();
    if (count <= 0) return true;
    State& st = *state_;
    const uint8_t* data = nullptr;
    if (auto* view = dynamic_cast<IScanBlockView*>(device_)) data = view->GetBlockData(first, count);
    if (!data) {
        st.block.assign(static_cast<size_t>(count) * kSector, 0);
        if (!device_ || !device_->ReadSectors(st.block.data(), first, count))
            std::fill(st.block.begin(), st.block.end(), 0);
        data = st.block.data();
    }
    st.blockFileRecords = 0;
    if (st.pendingCount > 0 && first != st.pendingFirst + st.pendingCount) FlushPending(counters);

    // Each sector is looked at with up to kLookSectors after it, so a structure cut by the end of
    // a block is seen whole: the last sectors wait for the start of the next block.
    auto process = [&](const uint8_t* window, int64_t windowFirst, int64_t n) {
        const int64_t ready = std::max<int64_t>(n - kLookSectors, 0);
        AnalyzeWindow(window, windowFirst, n, 0, ready, counters);
        st.pending.assign(window + ready * kSector, window + n * kSector);
        st.pendingFirst = windowFirst + ready;
        st.pendingCount = n - ready;
    };
    if (st.pendingCount > 0) {
        const int64_t take = std::min(count, kLookSectors);
        st.join.assign(st.pending.begin(), st.pending.end());
        st.join.insert(st.join.end(), data, data + take * kSector);
        const int64_t joinFirst = st.pendingFirst;
        const int64_t joinCount = st.pendingCount + take;
        st.pendingCount = 0;
        if (count >= kLookSectors) {
            AnalyzeWindow(st.join.data(), joinFirst, joinCount, 0, joinCount - take, counters);
            process(data, first, count);
        } else {
            std::vector<uint8_t> joined;
            joined.swap(st.join);
            process(joined.data(), joinFirst, joinCount);
        }
    } else {
        process(data, first, count);
    }
    counters.value[13] = st.blockFileRecords;
    return true;
}

void CNTFSSearchController::AnalyzeWindow(const uint8_t* window, int64_t windowFirst, int64_t windowSectors,
                                          int64_t from, int64_t to, SearchCounters& counters) {
    // The first two cache lines of a sector are all most sectors need (a zero sector is told from
    // $AttrDef's by its second); asking for them a few sectors ahead hides the wait for memory,
    // which is most of the cost of a sector that holds nothing.
    constexpr int64_t kAhead = 8;
    for (int64_t i = from; i < to; ++i) {
        if (i + kAhead < windowSectors) {
            __builtin_prefetch(window + (i + kAhead) * kSector);
            __builtin_prefetch(window + (i + kAhead) * kSector + 64);
        }
        const int64_t avail = std::min(kLookSectors, windowSectors - i);
        AnalyzeSector({window + i * kSector, static_cast<size_t>(avail * kSector)}, windowFirst + i,
                      counters);
    }
}

void CNTFSSearchController::FlushPending(SearchCounters& counters) {
    State& st = *state_;
    if (st.pendingCount <= 0) return;
    std::vector<uint8_t> pending;
    pending.swap(st.pending);
    const int64_t n = st.pendingCount;
    st.pendingCount = 0;
    AnalyzeWindow(pending.data(), st.pendingFirst, n, 0, n, counters);
}

void CNTFSSearchController::AnalyzeSector(std::span<const uint8_t> data, int64_t s,
                                          SearchCounters& counters) {
    if (!state_) BeginSearch();
    if (data.size() < static_cast<size_t>(kSector)) return;
    const std::span<const uint8_t> sector = data.first(kSector);
    const uint32_t sig = Sig(sector);
    bool boot = false;
    if (HasNtfsOem(sector) && IsValidNtfsBootSector(sector)) {
        boot = true;
        if (GetScanSettings().useBootRecords) {
            AnalyzeNTFSDBRSector(sector, s);
            ++counters.value[kCounterNtfsBootRecords];
            ++counters.value[12];
        }
    }
    if (!boot) {
        if (sig == restart_page::kRstrSignature) {
            if (data.size() >= kLogPageSize && IsValidRestartPage(data.first(kLogPageSize)))
                AnalyzeRSTRRecord(s);
        } else if (sig == index_record::kIndxSignature) {
            AnalyzeIndexRecord(data, s);
        }
    }
    if (AnalyzeNTFSFileRecordSector(data, s)) {
        ++counters.value[kCounterNtfsFileRecords];
        ++counters.value[kCounterTotalFilesFound];
        ++counters.value[15];
        ++state_->blockFileRecords;
    }
    AnalyzeContent(sector, s);
    if (sig == record_page::kRcrdSignature && s >= state_->logWalkNext) AnalyzeLogPage(data, s);
}

// ---- Candidates ----

CNTFSSearchController::CandidatePtr CNTFSSearchController::MakeCandidate(int64_t sector, int64_t lcn,
                                                                         int64_t spc, uint32_t flag) const {
    if (lcn < 0 || spc <= 0 || spc > 128 || lcn > sector / spc) return nullptr;
    const int64_t start = sector - lcn * spc;
    if (start < 0 || start > sector - 8) return nullptr;
    auto c = std::make_unique<CSearchedNTFSPartitionInfo>();
    c->sectorsPerCluster = static_cast<uint8_t>(spc);
    c->dataAreaStartSector = start;
    c->partitionStartSector = start;
    c->foldersMatch = 0;
    c->totalClusters = std::max<int64_t>(deviceSectors_ - start, 0) / spc;
    c->partitionSectorsCount = c->totalClusters * spc;
    c->sourceFlags = flag;
    return c;
}

CNTFSSearchController::CandidatePtr CNTFSSearchController::MakeCandidateFromDBR(
    std::span<const uint8_t> sector, int64_t start, uint32_t flag) const {
    const CNTFSDBR boot(sector);
    const int64_t spc = GetSectorsPerCluster(boot);
    const int64_t total = GetTotalSectors(boot);
    if (start < 0 || spc <= 0 || total <= 0 || start >= deviceSectors_) return nullptr;
    const int64_t size = std::min(total, deviceSectors_ - start);
    // Fewer than 8 of the volume's own sectors: the backup boot sector at a device's end, no volume.
    if (size < 8 * int64_t{GetSectorUnit(boot)}) return nullptr;
    auto c = std::make_unique<CSearchedNTFSPartitionInfo>();
    c->sectorsPerCluster = static_cast<uint8_t>(spc);
    c->dataAreaStartSector = start;
    c->partitionStartSector = start;
    c->volumeSerial = GetVolumeSerial(boot);
    c->totalClusters = size / spc;
    c->partitionSectorsCount = c->totalClusters * spc;
    c->sourceFlags = flag;
    const uint32_t recordBytes = GetFileRecordSize(boot);
    if (IsUsableRecordSize(recordBytes)) c->sectorsPerMftRecord = recordBytes / 512;
    return c;
}

bool CNTFSSearchController::MergeCandidate(const CSearchedNTFSPartitionInfo& c, uint32_t add,
                                           uint32_t remove) {
    auto [it, end] = candidates_.equal_range(c.dataAreaStartSector);
    if (it == end) return false;
    ChangeFlagsAt(c.dataAreaStartSector, add, remove);
    return true;
}

void CNTFSSearchController::ChangeFlagsAt(int64_t start, uint32_t add, uint32_t remove) {
    auto [it, end] = candidates_.equal_range(start);
    while (it != end) {
        it->second->sourceFlags = (it->second->sourceFlags & ~remove) | add;
        it = it->second->sourceFlags == 0 ? candidates_.erase(it) : std::next(it);
    }
}

void CNTFSSearchController::AddCandidate(CandidatePtr c) {
    if (!c) return;
    // The pairs that proposed this start before it had a candidate merge now as they would have.
    if (state_) {
        for (auto [it, end] = state_->unjoinedPairs.equal_range(c->dataAreaStartSector); it != end; ++it) {
            c->sourceFlags |= kFromMftMirr;
            ApplyMftInfo(*c, it->second);
        }
    }
    candidates_.emplace(c->dataAreaStartSector, std::move(c));
}

// ---- Boot sectors ----

void CNTFSSearchController::AnalyzeNTFSDBRSector(std::span<const uint8_t> sector, int64_t s) {
    const CNTFSDBR boot(sector);
    const int64_t total = GetTotalSectors(boot);  // 64-bit: a 32-bit count cuts 2 TiB volumes
    if (total <= 0) return;
    // The sector as the backup at the end of a volume that starts total sectors earlier.
    if (total <= s) {
        if (CandidatePtr b = MakeCandidateFromDBR(sector, s - total, kFromLastBootRecord)) {
            auto [it, end] = candidates_.equal_range(s - total);
            bool backup = false;
            for (auto i = it; i != end; ++i) {
                const CSearchedNTFSPartitionInfo& c = *i->second;
                if ((c.sourceFlags & kFromFirstBootRecord) != 0 ||
                    (c.partitionSectorsCount == b->partitionSectorsCount &&
                     c.volumeSerial == b->volumeSerial))
                    backup = true;
            }
            if (backup) {
                for (auto i = it; i != end; ++i) i->second->sourceFlags |= kFromLastBootRecord;
                // Whoever took the sector s - total for a backup before was wrong.
                if (total <= s - total) ChangeFlagsAt(s - 2 * total, 0, kFromLastBootRecord);
                return;
            }
            if (it == end) {
                AddCandidate(std::move(b));
            } else {
                for (auto i = it; i != end; ++i) {
                    CSearchedNTFSPartitionInfo& c = *i->second;
                    c.sourceFlags |= kFromLastBootRecord;
                    if ((c.sourceFlags & kFromFirstBootRecord) == 0 &&
                        c.sectorsPerCluster == b->sectorsPerCluster) {
                        c.totalClusters = b->totalClusters;
                        c.partitionSectorsCount = b->partitionSectorsCount;
                        c.volumeSerial = b->volumeSerial;
                    }
                }
            }
        }
    }
    // The sector as the first of its volume.
    CandidatePtr p = MakeCandidateFromDBR(sector, s, kFromFirstBootRecord);
    if (!p) return;
    auto [it, end] = candidates_.equal_range(s);
    if (it == end) {
        AddCandidate(std::move(p));
        return;
    }
    for (; it != end; ++it) {
        CSearchedNTFSPartitionInfo& c = *it->second;
        c.sourceFlags |= kFromFirstBootRecord;
        c.sectorsPerCluster = p->sectorsPerCluster;
        c.volumeSerial = p->volumeSerial;
        c.totalClusters = p->totalClusters;
        c.partitionSectorsCount = p->partitionSectorsCount;
        c.sectorsPerMftRecord = p->sectorsPerMftRecord;
    }
}

// ---- File records and the $MFT tracker ----

bool CNTFSSearchController::AnalyzeNTFSFileRecordSector(std::span<const uint8_t> data, int64_t s) {
    State& st = *state_;
    if (Sig(data) != file_record::kFileSignature) {
        TrackMft(nullptr, -1, s);
        return false;
    }
    const uint32_t size = LeReader(data).U32(file_record::kBytesAllocated);
    if (!IsUsableRecordSize(size) || size > data.size() || size > st.scratch.size()) {
        TrackMft(nullptr, -1, s);
        return false;
    }
    std::memcpy(st.scratch.data(), data.data(), size);
    const FileRecord record(std::span<uint8_t>(st.scratch.data(), size), false);
    if (!record.IsValid()) {
        TrackMft(nullptr, -1, s);
        return false;
    }
    const int code = record.IsExtension() ? -1 : GetSystemFileCode(record);
    TrackMft(&record, code, s);
    const auto perRecord = static_cast<uint8_t>(size / kSector);

    const std::optional<Attribute> allocation = record.FindAttribute(kAttrIndexAllocation, 0);
    if (record.IsFolder() && allocation && !allocation->IsResident()) {
        AnalyzeFolder(record, s);
        AddRecordToRuns(s, perRecord, true);
    } else if (code == kCodeLogFile) {
        AddLogFile(record, s);
    } else if (code == kCodeAttrDef || code == kCodeUpCase) {
        DataRuns runs;
        if (ReadDataRuns(record, runs)) {
            ExtentRecord e{s, std::move(runs.runs), -1, 0};
            PushCapped(code == kCodeAttrDef ? st.attrDefs : st.upCases, std::move(e));
        }
    } else if (!record.IsExtension() && !(code == kCodeMft && mftRecords_.size() >= kMaxScanListEntries) &&
               !(code == kCodeMftMirr && st.mirrRecords.size() >= kMaxScanListEntries)) {
        AddRecordToRuns(s, perRecord, false);
        if (code < 0) AddTypedFile(record, s);
    }
    return true;
}

void CNTFSSearchController::TrackMft(const FileRecord* record, int code, int64_t s) {
    State& st = *state_;
    bool reset = true;
    // Without a current $MFT the tracker is already reset: nothing to do for a sector that holds
    // no record, which is most of them.
    if (!st.haveMft && !record) return;
    if (st.haveMft) {
        const int64_t perRecord = st.mft.sectorsPerRecord;
        const int64_t d = s - st.mft.recordSector;
        // The later sectors of the current $MFT's records.
        if (!record && d > 0 && d <= kMftTrackRecords * perRecord && d % perRecord != 0) return;
        reset = !record || d <= 0 || d > kMftTrackRecords * perRecord || d % perRecord != 0 ||
                code != d / perRecord;
    }
    if (reset) {
        if (st.haveMft) EvaluateMft();
        ResetMftTracker();
    }
    if (!record) return;
    if (code == kCodeMft) {
        if (mftRecords_.size() >= kMaxScanListEntries) return;
        CMFTInfo info;
        if (!MakeMftInfo(*record, s, info)) return;
        mftRecords_.push_back(info);
        st.mft = std::move(info);
        st.haveMft = true;
    } else if (code == kCodeMftMirr && st.haveMft) {
        CMFTInfo info;
        if (!MakeMftInfo(*record, s, info)) return;
        st.mirr = info;
        st.haveMirr = true;
        PushCapped(st.mirrRecords, std::move(info));
    } else if (code == kCodeBitmap && st.haveMft && GetScanSettings().ntfsVolumeSizeFromFiles) {
        DataRuns data;
        if (ReadDataRuns(*record, data) && data.size > 0 &&
            data.size <= std::numeric_limits<int64_t>::max() / 8)
            st.bitmapClusters = data.size * 8;
    }
}

void CNTFSSearchController::ResetMftTracker() {
    State& st = *state_;
    st.haveMft = false;
    st.haveMirr = false;
    st.mft = {};
    st.mirr = {};
    st.bitmapClusters = -1;
}

void CNTFSSearchController::ApplyMftInfo(CSearchedNTFSPartitionInfo& c) const {
    const State& st = *state_;
    ApplyMftInfo(c, MftEvidence{st.mft.recordSector, st.mft.sectorsPerRecord, st.bitmapClusters});
}

void CNTFSSearchController::ApplyMftInfo(CSearchedNTFSPartitionInfo& c, const MftEvidence& e) {
    if (c.mftSector < 0) {
        c.mftSector = e.recordSector;
        c.sectorsPerMftRecord = e.sectorsPerRecord;
    }
    if (e.bitmapClusters < 0 || c.sectorsPerCluster == 0) return;
    if ((c.sourceFlags & kFromFirstBootRecord) == 0) {
        c.totalClusters =
            c.totalClusters < 0 ? e.bitmapClusters : std::min(c.totalClusters, e.bitmapClusters);
        c.partitionSectorsCount = c.totalClusters * c.sectorsPerCluster;
    }
    c.sectorsFromSystemFiles = e.bitmapClusters * c.sectorsPerCluster;
}

// The current $MFT with its $MFTMirr, taken as the copy of the first records that lies in
// $MFTMirr's data: that copy places the volume by $MFTMirr's first cluster.
void CNTFSSearchController::EvaluateMft() {
    State& st = *state_;
    const int64_t spc = st.mft.sectorsPerCluster;
    if (!st.haveMirr || spc == 0) {
        EvaluateMftAlone();
        return;
    }
    const int64_t m = st.mft.recordSector;
    CandidatePtr c = MakeCandidate(m, VcnToLcn(st.mirr.runs, 0), spc, kFromMftMirr);
    if (!c) {
        EvaluateMftAlone();
    } else {
        ApplyMftInfo(*c);
        const int64_t start = c->dataAreaStartSector;
        const std::optional<int64_t> primary = Place(start, VcnToLcn(st.mft.runs, 0), spc);
        if (primary && st.pairMftSectors.count(*primary) != 0) {
            // The primary $MFT lies where this copy says: the strongest evidence there is.
            if (candidates_.count(start) == 0) {
                c->sourceFlags = kFromMftFilesPair;
                AddCandidate(std::move(c));
            } else {
                ChangeFlagsAt(start, kFromMftFilesPair, kFromSingleMft);
            }
        } else if (MergeCandidate(*c, kFromMftMirr, 0)) {
            for (auto [it, end] = candidates_.equal_range(start); it != end; ++it) ApplyMftInfo(*it->second);
        } else {
            EvaluateMftAlone();
            if (st.unjoinedPairs.size() < kMaxScanListEntries)
                st.unjoinedPairs.emplace(start, MftEvidence{m, st.mft.sectorsPerRecord, st.bitmapClusters});
        }
    }
    st.pairMftSectors.insert(m);
}

void CNTFSSearchController::EvaluateMftAlone() {
    const State& st = *state_;
    const int64_t lcn = VcnToLcn(st.mft.runs, 0);
    auto attempt = [&](int64_t spc) {
        CandidatePtr c = MakeCandidate(st.mft.recordSector, lcn, spc, kFromSingleMft);
        if (!c) return false;
        ApplyMftInfo(*c);
        const int64_t start = c->dataAreaStartSector;
        if (MergeCandidate(*c, kFromSingleMft, 0)) {
            for (auto [it, end] = candidates_.equal_range(start); it != end; ++it) ApplyMftInfo(*it->second);
            return true;
        }
        AddCandidate(std::move(c));
        return false;
    };
    if (st.mft.sectorsPerCluster != 0) {
        attempt(st.mft.sectorsPerCluster);
        return;
    }
    for (int64_t spc = 1; spc <= 128; spc *= 2)
        if (attempt(spc)) return;
}

void CNTFSSearchController::AddRecordToRuns(int64_t s, uint8_t sectorsPerRecord, bool startNew) {
    if (!startNew && !recordRuns_.empty()) {
        RecordRun& last = recordRuns_.back();
        if (last.sectorsPerRecord == sectorsPerRecord &&
            s == last.firstSector + last.count * sectorsPerRecord) {
            ++last.count;
            return;
        }
    }
    PushCapped(recordRuns_, RecordRun{s, 1, sectorsPerRecord});
}

void CNTFSSearchController::AddTypedFile(const FileRecord& record, int64_t s) {
    State& st = *state_;
    if (st.typed.size() >= kMaxScanListEntries) return;
    const std::optional<Attribute> nameAttribute = record.FindAttribute(kAttrFileName, 0);
    FileName name;
    if (!nameAttribute || !ReadFileName(*nameAttribute, name) || name.nameLength < 3) return;
    const size_t dot = name.name.rfind('.');
    if (dot == std::string::npos || dot == 0) return;
    const size_t length = name.name.size() - dot - 1;
    if (length < 1 || length > 4) return;
    const std::optional<uint64_t> key = ExtensionKey(std::string_view(name.name).substr(dot + 1));
    if (!key) return;
    const auto found = std::lower_bound(st.extensionTypes.begin(), st.extensionTypes.end(),
                                        std::pair<uint64_t, int>{*key, -1});
    if (found == st.extensionTypes.end() || found->first != *key) return;
    const int type = found->second;
    if (type < kFirstBuiltInRawType || type > kLastBuiltInRawType) return;
    DataRuns data;
    if (!ReadDataRuns(record, data)) return;
    const int64_t lcn = VcnToLcn(data.runs, 0);
    if (lcn < 0) return;
    st.typed.push_back({type, s, lcn});
}

// ---- Folders and their index records ----

void CNTFSSearchController::AnalyzeFolder(const FileRecord& record, int64_t s) {
    State& st = *state_;
    const std::optional<Attribute> allocation = record.FindAttribute(kAttrIndexAllocation, 0);
    if (!allocation || allocation->IsResident()) return;
    FolderInfo folder;
    folder.sector = s;
    folder.lsn = record.GetLsn();
    const std::optional<Attribute> root = record.FindAttribute(kAttrIndexRoot, 0);
    folder.number = root ? IndexRootParent(*root) : -1;
    if (folder.number < 0) folder.number = record.GetRecordNumber();
    if (folder.number < 0 || folder.number == kRootRecord) return;
    if (!DecodeMappingPairs(allocation->MappingPairs(), folder.runs, allocation->FirstVcn())) return;
    folder.sectorsPerCluster = ClusterSizeFor(allocation->DataSize(), TotalClusters(folder.runs));
    if (folder.sectorsPerCluster == 0 || st.folderCount >= kMaxScanListEntries) return;
    ++st.folderCount;
    const FolderInfo& kept = st.folders.emplace(folder.number, std::move(folder))->second;
    for (auto [it, end] = st.indexes.equal_range(kept.number); it != end; ++it)
        PairIndexWithFolder(it->second.sector, it->second.vcn, kept);
}

void CNTFSSearchController::AnalyzeIndexRecord(std::span<const uint8_t> data, int64_t s) {
    State& st = *state_;
    const LeReader r(data);
    const size_t size =
        size_t{r.U32(index_record::kNodeHeader + index_node::kAllocatedSize)} + index_record::kNodeHeader;
    if (size < static_cast<size_t>(kSector) || size > data.size() || size > st.scratch.size()) return;
    std::memcpy(st.scratch.data(), data.data(), size);
    const int64_t folder = IndexRecordParent(std::span<uint8_t>(st.scratch.data(), size));
    // Every volume has a root folder: its index records place nothing.
    if (folder < 0 || folder == kRootRecord) return;
    if (st.indexes.size() >= kMaxScanListEntries) return;
    const int64_t vcn = r.I64(index_record::kVcn);
    st.indexes.emplace(folder, IndexSeen{s, vcn});
    for (auto [it, end] = st.folders.equal_range(folder); it != end; ++it)
        PairIndexWithFolder(s, vcn, it->second);
}

void CNTFSSearchController::PairIndexWithFolder(int64_t indexSector, int64_t vcn, const FolderInfo& folder) {
    const int64_t spc = folder.sectorsPerCluster;
    if (vcn < 0 || spc <= 0) return;
    // Index VCNs count clusters, or 512-byte units where a cluster is larger than an index record.
    int64_t clusterVcn = vcn;
    int64_t extra = 0;
    if (spc * kSector > static_cast<int64_t>(kLogPageSize)) {
        clusterVcn = vcn / spc;
        extra = vcn % spc;
    }
    const int64_t lcn = VcnToLcn(folder.runs, clusterVcn);
    CandidatePtr c = MakeCandidate(indexSector - extra, lcn, spc, kFromIndexFolderPair);
    if (!c) return;
    auto [it, end] = candidates_.equal_range(c->dataAreaStartSector);
    if (it == end) {
        AddCandidate(std::move(c));
        return;
    }
    for (; it != end; ++it) {
        it->second->sourceFlags |= kFromIndexFolderPair;
        ++it->second->foldersMatch;
    }
}

// ---- $LogFile ----

void CNTFSSearchController::ProposeFromLogFile(int64_t x, int64_t lcn, int64_t spc, uint32_t flags) {
    CandidatePtr c = MakeCandidate(x, lcn, spc, flags);
    if (c && !MergeCandidate(*c, flags, 0)) AddCandidate(std::move(c));
}

void CNTFSSearchController::AnalyzeRSTRRecord(int64_t r) {
    State& st = *state_;
    if (st.restartPages.size() >= kMaxScanListEntries) return;
    const bool second = !st.restartPages.empty() && st.restartPages.back() == r - kLogPageSectors;
    for (const ExtentRecord& log : st.logFiles) {
        if (log.sectorsPerCluster <= 0 || log.firstLcn < 0) continue;
        const int64_t offset = log.firstLcn * log.sectorsPerCluster;
        if (second) {
            ChangeFlagsAt(r - kLogPageSectors - offset, kFromSecondRestartPage, 0);
            ChangeFlagsAt(r - offset, 0, kFromFirstRestartPage);
        } else {
            ProposeFromLogFile(r, log.firstLcn, log.sectorsPerCluster, kFromFirstRestartPage);
            if (r > kLogPageSectors)
                ProposeFromLogFile(r - kLogPageSectors, log.firstLcn, log.sectorsPerCluster,
                                   kFromSecondRestartPage);
        }
    }
    st.restartPages.push_back(r);
}

void CNTFSSearchController::AddLogFile(const FileRecord& record, int64_t s) {
    State& st = *state_;
    if (st.logFiles.size() >= kMaxScanListEntries) return;
    DataRuns data;
    if (!ReadDataRuns(record, data)) return;
    ExtentRecord log{s, std::move(data.runs), -1, ClusterSizeFromRecord(record)};
    log.firstLcn = VcnToLcn(log.runs, 0);
    st.logFiles.push_back(log);
    if (log.sectorsPerCluster <= 0 || log.firstLcn < 0) return;
    const std::vector<int64_t>& pages = st.restartPages;
    for (size_t i = 0; i < pages.size(); ++i) {
        const int64_t p = pages[i];
        if (i + 1 < pages.size() && pages[i + 1] == p + kLogPageSectors) {
            ProposeFromLogFile(p, log.firstLcn, log.sectorsPerCluster,
                               kFromFirstRestartPage | kFromSecondRestartPage);
            ++i;
        } else {
            ProposeFromLogFile(p, log.firstLcn, log.sectorsPerCluster, kFromFirstRestartPage);
            if (p > kLogPageSectors)
                ProposeFromLogFile(p - kLogPageSectors, log.firstLcn, log.sectorsPerCluster,
                                   kFromSecondRestartPage);
        }
    }
}

void CNTFSSearchController::AnalyzeLogPage(std::span<const uint8_t> data, int64_t s) {
    State& st = *state_;
    if (data.size() < kLogPageSize) return;
    // The walk goes on after the page whether it was valid or not.
    st.logWalkNext = s + kLogPageSectors;
    if (IsLogRecordPage(data.first(kLogPageSize))) PushCapped(st.logPages, s);
}

// ---- $AttrDef and $UpCase contents ----

void CNTFSSearchController::AnalyzeContent(std::span<const uint8_t> sector, int64_t s) {
    State& st = *state_;
    const LeReader r(sector);
    const uint64_t head = r.U64(0);
    for (size_t i = 0; i < kAttrDefSectors; ++i) {
        const ContentProbe& probe = st.attrDefProbes[i];
        if (head == probe.head && r.U64(probe.offset) == probe.value &&
            std::memcmp(sector.data(), st.attrDef.data() + i * kSector, kSector) == 0) {
            PushCapped(st.attrDefSectors, s);
            return;
        }
    }
    // Sector i of $UpCase begins with the uppercase form of unit i * 256, whose high byte is i in
    // every sector but the few where that unit changes case; those are tried by their byte too.
    auto matches = [&](size_t i) {
        return head == st.upCaseHeads[i] &&
               std::memcmp(sector.data(), st.upCase.data() + i * kSector, kSector) == 0;
    };
    const uint8_t high = sector[1];
    bool found = matches(high);
    for (size_t k = 0; !found && k < st.upCaseOddCount; ++k)
        if (st.upCaseOdd[k].high == high) found = matches(st.upCaseOdd[k].sector);
    if (found) PushCapped(st.upCaseSectors, s);
}

// ---- The end of the scan ----

void CNTFSSearchController::CountMatches(CSearchedNTFSPartitionInfo& c) const {
    const State& st = *state_;
    const int64_t start = c.dataAreaStartSector;
    const int64_t end = start + std::max<int64_t>(c.partitionSectorsCount, 0);
    const int64_t spc = c.sectorsPerCluster;
    const int64_t perRecord = c.sectorsPerMftRecord == 0 ? 2 : c.sectorsPerMftRecord;
    auto find = [&](const std::vector<ExtentRecord>& records, int code) -> const ExtentRecord* {
        if (c.mftSector >= 0) {
            for (const ExtentRecord& e : records)
                if (e.sector == c.mftSector + code * perRecord) return &e;
        }
        for (const ExtentRecord& e : records)
            if (e.sector >= start && e.sector < end) return &e;
        return nullptr;
    };
    // Sectors of the set inside the record's data, placed on this candidate.
    auto count = [&](const ExtentRecord& e, const std::vector<int64_t>& set, int64_t unit) {
        int64_t n = 0;
        for (const NtfsRun& run : e.runs) {
            if (run.IsSparse()) continue;
            const std::optional<int64_t> first = Place(start, run.lcn, spc);
            const std::optional<int64_t> last = first ? Place(*first, run.length, spc) : std::nullopt;
            if (!last) continue;
            n += CountIn(set, *first, *last - unit + 1) * unit;
        }
        return n;
    };
    const ExtentRecord* attrDef = find(st.attrDefs, kCodeAttrDef);
    c.attrDefSector = attrDef ? attrDef->sector : kUnknownNtfsValue;
    c.attrDefMatch = attrDef ? count(*attrDef, st.attrDefSectors, 1) : 0;
    const ExtentRecord* upCase = find(st.upCases, kCodeUpCase);
    c.upCaseSector = upCase ? upCase->sector : kUnknownNtfsValue;
    c.upCaseMatch = upCase ? count(*upCase, st.upCaseSectors, 1) : 0;
    const ExtentRecord* log = find(st.logFiles, kCodeLogFile);
    c.logFileSector = log ? log->sector : kUnknownNtfsValue;
    c.logFileMatch = log ? count(*log, st.logPages, kLogPageSectors) : 0;
}

int64_t ComputeBaseScore(const CSearchedNTFSPartitionInfo& c) {
    int64_t score = 0;
    for (uint32_t flag : {kFromFirstBootRecord, kFromLastBootRecord, kFromSingleMft, kFromMftMirr,
                          kFromFirstRestartPage, kFromSecondRestartPage})
        if ((c.sourceFlags & flag) != 0) score += 10;
    if ((c.sourceFlags & kFromMftFilesPair) != 0) score += 30;
    if (c.upCaseMatch >= 256) score += 10;
    if (c.logFileMatch >= 10000) score += 10;
    if (c.attrDefMatch >= 5) score += 10;
    return score;
}

int64_t CNTFSSearchController::CountFilesMatch(const CSearchedNTFSPartitionInfo& c) const {
    if (!store_) return 0;
    const std::vector<TypedFile>& typed = state_->typed;
    const int64_t start = c.dataAreaStartSector;
    const int64_t end = start + std::max<int64_t>(c.partitionSectorsCount, 0);
    auto it = std::lower_bound(typed.begin(), typed.end(), start,
                               [](const TypedFile& f, int64_t s) { return f.recordSector < s; });
    int64_t matches = 0;
    for (; it != typed.end() && it->recordSector < end; ++it) {
        const std::optional<int64_t> data = Place(start, it->firstLcn, c.sectorsPerCluster);
        if (!data || *data >= end) continue;
        const CRawFileInfo* found = store_->FindByStartSector(*data);
        if (found && (found->type & 0xFFFF) == it->type) ++matches;
    }
    return matches;
}

bool CNTFSSearchController::EndSearch() {
    if (!state_) BeginSearch();
    State& st = *state_;
    SearchCounters ignored;
    FlushPending(ignored);
    if (st.haveMft) EvaluateMft();
    ResetMftTracker();
    std::sort(st.typed.begin(), st.typed.end(),
              [](const TypedFile& a, const TypedFile& b) { return a.recordSector < b.recordSector; });
    for (auto* set : {&st.logPages, &st.attrDefSectors, &st.upCaseSectors})
        std::sort(set->begin(), set->end());

    const ScanSettings& settings = GetScanSettings();
    const size_t total = candidates_.size();
    size_t position = 0;
    for (auto it = candidates_.begin(); it != candidates_.end(); ++position) {
        CSearchedNTFSPartitionInfo& c = *it->second;
        CountMatches(c);
        if (c.mftSector >= 0) {
            c.useMft = settings.ntfsUseMftFile ? 1 : 0;
            c.filesOfMftOnly = settings.ntfsShowMftOnlyFiles ? 1 : 0;
        }
        c.baseScore = ComputeBaseScore(c);
        if (total > kMaxPlainCandidates && position >= kMaxPlainCandidates && c.baseScore <= 10) {
            it = candidates_.erase(it);
            continue;
        }
        c.partitionStartSector = c.dataAreaStartSector;
        c.filesMatch = CountFilesMatch(c);
        c.scanRecords = records_;
        ++it;
    }
    if (candidates_.size() > kMaxFolderOnlyCandidates) {
        std::erase_if(candidates_, [](const auto& entry) {
            const CSearchedNTFSPartitionInfo& c = *entry.second;
            return c.sourceFlags == kFromIndexFolderPair && c.filesMatch == 0 && c.foldersMatch == 0;
        });
    }
    state_.reset();
    return true;
}

void CNTFSSearchController::GetResults(CandidateList& results) {
    for (auto& [start, c] : candidates_) results.push_back(std::move(c));
    candidates_.clear();
}

std::vector<const CSearchedNTFSPartitionInfo*> CNTFSSearchController::Candidates() const {
    std::vector<const CSearchedNTFSPartitionInfo*> list;
    for (const auto& [start, c] : candidates_) list.push_back(c.get());
    return list;
}

CFileSystemNode* CNTFSSearchController::BuildTree(CSearchedPartitionInfo* candidate, IStorageDevice* device,
                                                  int index, IDIRBuildCallback* callback) {
    const auto* ntfs = dynamic_cast<const CSearchedNTFSPartitionInfo*>(candidate);
    if (!ntfs) return nullptr;
    return BuildCompleteNtfsTree(*ntfs, *records_, device, index, callback, GetScanSettings().language)
        .release();
}

// ---- Scan state ----

void CNTFSSearchController::SaveState(std::vector<uint8_t>& out) const {
    ScanStateWriter w(out);
    w.I64(static_cast<int64_t>(mftRecords_.size()));
    for (const CMFTInfo& info : mftRecords_) {
        w.I64(info.recordSector);
        w.U8(info.sectorsPerRecord);
        w.U8(info.sectorsPerCluster);
        w.I64(static_cast<int64_t>(info.runs.size()));
        for (const NtfsRun& run : info.runs) {
            w.I64(run.lcn);
            w.I64(run.length);
            w.I64(run.vcn);
        }
    }
    // Each entry carries its records' size: 4 KiB records exist beside 1 KiB ones.
    w.I64(static_cast<int64_t>(recordRuns_.size()));
    for (const RecordRun& run : recordRuns_) {
        w.I64(run.firstSector);
        w.I64(run.count);
        w.U8(run.sectorsPerRecord);
    }
}

bool CNTFSSearchController::LoadState(std::span<const uint8_t> bytes) {
    ScanStateReader r(bytes);
    std::vector<CMFTInfo> mft;
    // Counts are checked against the bytes left, so a damaged count cannot ask for memory.
    const int64_t mftCount = r.I64();
    if (mftCount < 0 || static_cast<uint64_t>(mftCount) > r.Left() / 18) return false;
    for (int64_t i = 0; i < mftCount && r.Ok(); ++i) {
        CMFTInfo info;
        info.recordSector = r.I64();
        info.sectorsPerRecord = r.U8();
        info.sectorsPerCluster = r.U8();
        const int64_t runs = r.I64();
        if (runs < 0 || static_cast<uint64_t>(runs) > r.Left() / 24) return false;
        for (int64_t k = 0; k < runs; ++k) {
            NtfsRun run;
            run.lcn = r.I64();
            run.length = r.I64();
            run.vcn = r.I64();
            info.runs.push_back(run);
        }
        mft.push_back(std::move(info));
    }
    std::vector<RecordRun> runs;
    const int64_t runCount = r.I64();
    if (!r.Ok() || runCount < 0 || static_cast<uint64_t>(runCount) > r.Left() / 17) return false;
    for (int64_t i = 0; i < runCount; ++i) {
        RecordRun run;
        run.firstSector = r.I64();
        run.count = r.I64();
        run.sectorsPerRecord = r.U8();
        runs.push_back(run);
    }
    if (!r.Ok()) return false;
    mftRecords_.insert(mftRecords_.end(), mft.begin(), mft.end());
    recordRuns_.insert(recordRuns_.end(), runs.begin(), runs.end());
    return true;
}

}  // namespace keldrin::ntfs
