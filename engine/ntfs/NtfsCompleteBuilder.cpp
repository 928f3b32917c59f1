#include "engine/ntfs/NtfsCompleteBuilder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/bytes/LeReader.h"
#include "engine/model/Extent.h"
#include "engine/model/FileTree.h"
#include "engine/model/SmallBlockPool.h"
#include "engine/model/TreeWalk.h"
#include "engine/ntfs/FileRecord.h"
#include "engine/ntfs/FileRecordSet.h"
#include "engine/ntfs/MftMap.h"
#include "engine/ntfs/NTFSBuildRecord.h"
#include "engine/ntfs/NtfsFileSystemNode.h"
#include "engine/ntfs/NtfsLayout.h"
#include "engine/ntfs/NtfsPhaseTexts.h"
#include "engine/ntfs/NtfsPropertiesFactory.h"
#include "engine/ntfs/NtfsRuns.h"
#include "engine/ntfs/TreeAssembly.h"
#include "engine/raw/RawFileStore.h"
#include "engine/raw/RawTreeBuilder.h"
#include "platform/Worker.h"

namespace keldrin::ntfs {
namespace {

// A record is looked at with this many sectors readable from its first: the largest record.
constexpr int64_t kRecordLookSectors = 16;
constexpr int64_t kListBudgetSlack = 65536;

// One $MFT that fits the candidate: the records it places and the build records found in it.
struct MftContext {
    MftContext(const NtfsGeometry& geometry, std::vector<NtfsRun> runs) : map(geometry, std::move(runs)) {
        for (const NtfsRun& run : map.Runs())
            if (!run.IsSparse() && run.length > 0) byLcn.push_back(run);
        std::sort(byLcn.begin(), byLcn.end(),
                  [](const NtfsRun& a, const NtfsRun& b) { return a.lcn < b.lcn; });
    }

    // The $MFT cluster (VCN) that the volume's cluster lcn holds; -1 when none. Halving over
    // the runs by LCN: every record of the volume is placed through this.
    int64_t VcnOf(int64_t lcn) const {
        auto after = std::upper_bound(byLcn.begin(), byLcn.end(), lcn,
                                      [](int64_t l, const NtfsRun& run) { return l < run.lcn; });
        // Runs of a damaged list may overlap: the nearest few below are tried.
        for (int tries = 0; after != byLcn.begin() && tries < 4; ++tries) {
            const NtfsRun& run = *--after;
            if (lcn - run.lcn < run.length) return run.vcn + (lcn - run.lcn);
        }
        return -1;
    }

    MftMap map;
    std::vector<NtfsRun> byLcn;
    BuildRecordList records;
};

// The clusters the listed files use, asked by sector; sectors outside the volume count as used.
// Kept as sorted stretches rather than a bit per cluster: a candidate may span a whole disk of
// small clusters, while its files have few extents.
class NtfsClusterUse final : public IIsClusterUsed {
  public:
    NtfsClusterUse(int64_t start, int64_t sectorsPerCluster, int64_t clusters)
        : start_(start), perCluster_(sectorsPerCluster), clusters_(clusters) {}

    void Mark(int64_t lcn, int64_t length) {
        if (lcn < 0 || length <= 0 || lcn >= clusters_) return;
        used_.push_back({lcn, length > clusters_ - lcn ? clusters_ : lcn + length});
    }

    // After the last Mark: sorts the stretches and joins those that touch.
    void Seal() {
        std::sort(used_.begin(), used_.end());
        std::vector<std::pair<int64_t, int64_t>> joined;
        for (const auto& stretch : used_) {
            if (!joined.empty() && stretch.first <= joined.back().second)
                joined.back().second = std::max(joined.back().second, stretch.second);
            else
                joined.push_back(stretch);
        }
        used_.swap(joined);
    }

    bool IsSectorUsed(int64_t sector) const override {
        if (sector < start_) return true;
        const int64_t cluster = (sector - start_) / perCluster_;
        if (cluster >= clusters_) return true;
        const auto after = std::upper_bound(used_.begin(), used_.end(), cluster,
                                            [](int64_t c, const auto& stretch) { return c < stretch.first; });
        return after != used_.begin() && cluster < (after - 1)->second;
    }

  private:
    int64_t start_;
    int64_t perCluster_;
    int64_t clusters_;
    std::vector<std::pair<int64_t, int64_t>> used_;  // [first, end) clusters
};

class CompleteBuild {
  public:
    CompleteBuild(const CSearchedNTFSPartitionInfo& candidate, const NtfsScanRecords& scan,
                  IStorageDevice& device, int index, IDIRBuildCallback& callback, int language)
        : candidate_(candidate),
          scan_(scan),
          device_(device),
          index_(index),
          callback_(callback),
          language_(language) {}

    CFileSystemNode* Run() {
        start_ = candidate_.dataAreaStartSector;
        perCluster_ = candidate_.sectorsPerCluster;
        const int64_t deviceSectors = device_.GetTotalSectors();
        if (start_ < 0 || perCluster_ <= 0 || candidate_.partitionSectorsCount <= 0) return nullptr;
        end_ = candidate_.partitionSectorsCount > INT64_MAX - start_
                   ? INT64_MAX
                   : start_ + candidate_.partitionSectorsCount;
        if (deviceSectors > 0) end_ = std::min(end_, deviceSectors);
        if (end_ <= start_) return nullptr;
        geometry_.firstSector = start_;
        geometry_.sectorsPerCluster = static_cast<uint32_t>(perCluster_);
        geometry_.recordSize = std::clamp<uint32_t>(candidate_.sectorsPerMftRecord, 1, 8) * kSectorSize;
        if (!geometry_.IsUsable()) return nullptr;
        noMft_.emplace(geometry_, std::vector<NtfsRun>{});

        MakeContexts();
        if (!ReadRecords()) return nullptr;
        return Assemble();
    }

  private:
    // Each $MFT record seen whose own record lies where its runs put it on this candidate, with
    // every run inside the candidate, reads the records of its extents; so does the record the
    // candidate's evidence names (the copy in $MFTMirr's data when the first records are gone).
    // Two records with the same runs make one context.
    void MakeContexts() {
        const int64_t clusters = candidate_.partitionSectorsCount / perCluster_;
        const auto inside = [&](const CMFTInfo& info) {
            if (info.runs.empty()) return false;
            for (const NtfsRun& run : info.runs) {
                if (run.IsSparse()) continue;
                if (run.lcn < 0 || run.length <= 0 || run.vcn < 0 || run.length > clusters ||
                    run.lcn > clusters - run.length)
                    return false;
            }
            return true;
        };
        const auto add = [&](const CMFTInfo& info) {
            for (const auto& c : contexts_)
                if (c->map.Runs() == info.runs) return;
            NtfsGeometry g = geometry_;
            g.recordSize = std::clamp<uint32_t>(info.sectorsPerRecord, 1, 8) * kSectorSize;
            if (g.IsUsable()) contexts_.push_back(std::make_unique<MftContext>(g, info.runs));
        };
        for (const CMFTInfo& info : scan_.mftRecords) {
            const int64_t lcn = VcnToLcn(info.runs, 0);
            if (lcn >= 0 && lcn <= (INT64_MAX - start_) / perCluster_ &&
                info.recordSector == start_ + lcn * perCluster_ && inside(info))
                add(info);
        }
        if (candidate_.mftSector < 0) return;
        for (const CMFTInfo& info : scan_.mftRecords)
            if (info.recordSector == candidate_.mftSector && inside(info)) add(info);
    }

    // The context whose $MFT extents hold sector, and the number of the record there (unknown
    // when the sector does not begin a record of that $MFT).
    MftContext* ContextOf(int64_t sector, int64_t& number) const {
        number = kUnknownRecord;
        if (!candidate_.useMft || sector < start_) return nullptr;
        const int64_t lcn = (sector - start_) / perCluster_;
        const int64_t within = (sector - start_) % perCluster_;
        for (const auto& c : contexts_) {
            const int64_t vcn = c->VcnOf(lcn);
            if (vcn < 0) continue;
            const int64_t perRecord = c->map.Geometry().SectorsPerRecord();
            if (vcn <= (INT64_MAX - within) / perCluster_) {
                const int64_t mftSector = vcn * perCluster_ + within;
                if (mftSector % perRecord == 0) number = mftSector / perRecord;
            }
            return c.get();
        }
        return nullptr;
    }

    bool ReadRecords() {
        const std::vector<RecordBatch> batches = CutIntoBatches(scan_.recordRuns, start_, end_);
        int64_t total = 0;
        for (const RecordBatch& b : batches) total += b.sectors;
        listBudget_ = total > INT64_MAX / 2 - kListBudgetSlack ? INT64_MAX : 2 * total + kListBudgetSlack;
        if (callback_.BeginPhase(NtfsReadingPhaseText(language_), static_cast<int64_t>(batches.size())) ==
            kCancelled)
            return false;
        std::vector<uint8_t> buffer;
        std::vector<uint8_t> scratch(static_cast<size_t>(kRecordLookSectors) * kSectorSize);
        for (const RecordBatch& batch : batches) {
            // The sectors after the batch let a record that begins in its last sectors be read whole.
            const int64_t readEnd = std::min(end_, batch.first + batch.sectors + kRecordLookSectors - 1);
            const int64_t count = readEnd - batch.first;
            buffer.assign(static_cast<size_t>(count) * kSectorSize, 0);
            if (!device_.ReadSectors(buffer.data(), batch.first, count)) {
                // A piece that fails whole may still read sector by sector up to the bad ones.
                for (int64_t k = 0; k < count; ++k)
                    if (!device_.ReadSectors(buffer.data() + k * kSectorSize, batch.first + k, 1))
                        std::memset(buffer.data() + k * kSectorSize, 0, kSectorSize);
            }
            for (int64_t k = 0; k < batch.sectors;) {
                const size_t avail = static_cast<size_t>(count - k) * kSectorSize;
                const int64_t used =
                    ParseRecord(std::span<const uint8_t>(buffer.data() + k * kSectorSize, avail),
                                batch.first + k, scratch);
                k += std::max<int64_t>(used, 1);
            }
            if (callback_.Step(1) == kCancelled || callback_.IsCancelled() == kCancelled) return false;
        }
        return true;
    }

    // Makes a build record of the record at sector when it is one; answers the sectors it took
    // (0 when there was no record).
    int64_t ParseRecord(std::span<const uint8_t> data, int64_t sector, std::vector<uint8_t>& scratch) {
        const LeReader r(data);
        if (data.size() < kSectorSize || r.U32(multi_sector::kSignature) != file_record::kFileSignature)
            return 0;
        const uint32_t size = r.U32(file_record::kBytesAllocated);
        if (!IsUsableRecordSize(size) || size > data.size() || size > scratch.size()) return 0;
        // A copy: the fix-up must not change the sectors that the next record may start in.
        std::memcpy(scratch.data(), data.data(), size);
        FileRecord view(std::span<uint8_t>(scratch.data(), size), false);
        if (!view.IsValid()) return 0;
        const int64_t sectors = size / kSectorSize;
        if (view.IsExtension()) return sectors;
        int64_t number = kUnknownRecord;
        MftContext* context = ContextOf(sector, number);
        if (!context && candidate_.filesOfMftOnly) return sectors;
        BuildRecordList& into = context ? context->records : loose_;
        if (into.IsFull()) return sectors;
        if (number == kUnknownRecord) number = view.GetRecordNumber();
        if (number < 0 || number >= kMaxBuildRecordNumber) number = kUnknownRecord;

        // Following the attribute list costs its own sectors and a record per extension.
        const auto list = view.FindAttribute(kAttrAttributeList, 0);
        const int64_t listCost =
            !list || list->IsResident()
                ? 0
                : (std::clamp<int64_t>(list->AllocatedSize(), 0, kMaxAttributeListBytes) + kSectorSize - 1) /
                      kSectorSize;
        const bool follow = context && list && listBudget_ >= listCost;
        const FileRecordSet set(std::move(view), sector, follow ? &device_ : nullptr,
                                follow ? context->map : *noMft_);
        if (follow)
            listBudget_ -=
                listCost + static_cast<int64_t>(set.Extensions().size()) * geometry_.SectorsPerRecord();
        AppendRecordEntries(set, sector, number, size, perCluster_ * kSectorSize, into);
        return sectors;
    }

    CFileSystemNode* Assemble() {
        int64_t total = static_cast<int64_t>(loose_.Size());
        for (const auto& c : contexts_) total += static_cast<int64_t>(c->records.Size());
        if (callback_.BeginPhase(NtfsDirectoryPhaseText(language_), total) == kCancelled) return nullptr;

        std::string label;
        if (candidate_.mftSector >= 0)
            ReadNtfsLabel(candidate_.mftSector, &device_, label, geometry_.recordSize);
        TreeOwner<CFileSystemNode> root(
            CreateNtfsFileSystemNode(start_, static_cast<uint32_t>(perCluster_), index_, label));
        if (!root) return nullptr;
        int lostFolders = 0;
        bool finished = true;
        for (const auto& c : contexts_) {
            if (!finished) break;
            // Sorted, the list is its own index and gives back its records as they are placed.
            SortByParent(c->records);
            finished = AssembleTree(c->records, root.get(), &callback_, &c->map);
            // What no path from the root reaches joins the records of no $MFT: after a format the
            // new $MFT holds old records whose folders lie beyond it, and they must meet.
            BuildRecordList& records = c->records;
            for (size_t i = 0; i < records.Size() && !loose_.IsFull(); ++i)
                if (!records.Released(i) && records[i].properties) loose_.Append(std::move(records[i]));
        }
        // Records without a root to hang from find their folders among themselves.
        finished = finished && AttachLostFiles(loose_, root.get(), lostFolders, &callback_);
        ClearBuilderRecords(root.get());
        if (!finished || callback_.IsCancelled() == kCancelled) return nullptr;
        AddRawFiles(*root);
        if (callback_.IsCancelled() == kCancelled || !root->GetFirstChild()) return nullptr;
        return root.release();
    }

    // The RAW files of the scan that lie in clusters none of the tree's files uses.
    void AddRawFiles(CFileSystemNode& root) {
        if (!scan_.rawStore || scan_.rawStore->GetCount() == 0) return;
        const int64_t clusters = candidate_.partitionSectorsCount / perCluster_;
        NtfsClusterUse used(start_, perCluster_, clusters);
        std::vector<Extent> extents;
        ForEachNode(&root, [&](CFileNode* node) {
            const IFileProperties* p = node->GetProperties();
            if (!p || p->GetPropertiesKind() != kPropertiesNtfs) return;
            const auto* ntfs = static_cast<const CNTFSFileProperties*>(p);
            if (ntfs->GetResidentOffset() != 0 || ntfs->GetStoredRunSize() == 0) return;
            extents.clear();
            if (!keldrin::DecodeMappingPairs(ntfs->GetStoredRunBytes(), ntfs->GetStoredRunSize(), extents))
                return;
            for (const Extent& e : extents)
                if (!e.IsSparse() && e.start <= INT64_MAX && e.length <= INT64_MAX)
                    used.Mark(static_cast<int64_t>(e.start), static_cast<int64_t>(e.length));
        });
        used.Seal();
        ListIterator candidates = scan_.rawStore->GetIterator();
        TreeOwner<CFileSystemNode> raw =
            CRawTreeBuilder::BuildRawTree(&device_, candidates, &used, &callback_, false);
        if (raw && raw->GetFirstChild()) root.AddChild(raw.release());
    }

    const CSearchedNTFSPartitionInfo& candidate_;
    const NtfsScanRecords& scan_;
    IStorageDevice& device_;
    int index_;
    IDIRBuildCallback& callback_;
    int language_;
    int64_t start_ = 0;
    int64_t end_ = 0;
    int64_t perCluster_ = 1;
    NtfsGeometry geometry_;
    // Places no record: for records read from their base record alone.
    std::optional<MftMap> noMft_;
    std::vector<std::unique_ptr<MftContext>> contexts_;
    BuildRecordList loose_;  // records of no $MFT
    // Sectors left for reading attribute lists and extension records: damaged lists that all name
    // the same thousands of records must not multiply the reading.
    int64_t listBudget_ = 0;
};

}  // namespace

std::vector<RecordBatch> CutIntoBatches(std::span<const RecordRun> runs, int64_t start, int64_t end) {
    std::vector<RecordRun> sorted(runs.begin(), runs.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const RecordRun& a, const RecordRun& b) { return a.firstSector < b.firstSector; });
    std::vector<RecordBatch> batches;
    int64_t covered = start;  // every remembered record before this is in a batch
    for (const RecordRun& run : sorted) {
        const int64_t stride = std::max<int64_t>(run.sectorsPerRecord, 1);
        if (run.count <= 0 || run.firstSector >= end) continue;
        // The run's records are first + k * stride for k below count; start at the first uncovered.
        const int64_t last = run.count - 1 > (INT64_MAX - run.firstSector) / stride
                                 ? INT64_MAX
                                 : run.firstSector + (run.count - 1) * stride;
        int64_t k = 0;
        while (true) {
            if (covered > run.firstSector) {
                const int64_t skip = (covered - run.firstSector + stride - 1) / stride;
                k = std::max(k, skip);
            }
            if (k >= run.count) break;
            const int64_t sector = run.firstSector + k * stride;
            if (sector > last || sector >= end) break;
            const int64_t sectors = std::min(kCompleteBatchSectors, end - sector);
            batches.push_back({sector, sectors});
            covered = sector + sectors;
        }
    }
    return batches;
}

TreeOwner<CFileSystemNode> BuildCompleteNtfsTree(const CSearchedNTFSPartitionInfo& candidate,
                                                 const NtfsScanRecords& records, IStorageDevice* device,
                                                 int index, IDIRBuildCallback* callback, int language) {
    if (!device) return nullptr;
    CNullDIRBuildCallback quiet;
    IDIRBuildCallback& progress = callback ? *callback : quiet;
    CFileSystemNode* result = nullptr;
    try {
        platform::RunWorker([&] {
            // A block per record and per node: the build's own slab saves the pool's lock for each.
            SmallBlockPool::ThreadCache blocks(TreePool());
            // Running out of memory gives no tree, not a dead process: what was built is owned.
            try {
                CompleteBuild build(candidate, records, *device, index, progress, language);
                result = build.Run();
            } catch (const std::exception&) {
                result = nullptr;
            }
        });
    } catch (const std::exception&) {
        return nullptr;
    }
    return TreeOwner<CFileSystemNode>(result);
}

}  // namespace keldrin::ntfs
