#include "engine/fat/FATTreeBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/fat/FATDirEntry.h"
#include "engine/fat/FatTrace.h"
#include "engine/model/FileTree.h"
#include "shared/TypeFilter.h"

namespace keldrin::fat {
namespace {

constexpr uint32_t kBatchSectors = 128;
constexpr size_t kCarryRoom = 1023;
constexpr uint32_t kMaxClusters = 0x0FFFFFF6;

CFATFileProperties* FatProperties(const CFileNode* node) {
    return node ? static_cast<CFATFileProperties*>(node->GetProperties()) : nullptr;
}

// Frees a node that hangs nowhere, with its properties.
void FreeLoose(CFileNode* node) {
    DeleteTree(node);
}

const char* RootTypeText(int type) {
    switch (type) {
        case kFsFat12:
            return "FAT12";
        case kFsFat16:
            return "FAT16";
        case kFsFat32:
            return "FAT32";
        default:
            return "UNKNOWN";
    }
}

}  // namespace

bool IsAncestorOrSelf(const CFileNode* candidate, const CFileNode* node) {
    for (const CFileNode* n = node; n; n = n->GetParent())
        if (n == candidate) return true;
    return false;
}

int CompareFolderClaims(const IFileProperties& existing, const IFileProperties& candidate) {
    const uint8_t a = existing.GetState();
    const uint8_t b = candidate.GetState();
    if (a & kStateTemp) return (b & kStateTemp) ? 0 : -1;
    if (a & kStateDeleted) {
        if (b & kStateTemp) return 1;
        if (b & kStateDeleted)
            return existing.GetModificationTime() < candidate.GetModificationTime() ? -1 : 1;
        return -1;
    }
    if ((b & kStateDeleted) || (b & kStateTemp)) return 1;
    return 0;  // two live folders with one first cluster: the volume is damaged, the first one stays
}

void RemoveEmptyDeletedFolders(CFileNode* root) {
    if (!root) return;
    std::deque<CFileNode*> queue{root};
    while (!queue.empty()) {
        CFileNode* folder = queue.front();
        queue.pop_front();
        for (CFileNode* child = folder->GetFirstChild(); child;) {
            CFileNode* next = child->GetNextSibling();
            const IFileProperties* p = child->GetProperties();
            if (IsFolder(p)) {
                if ((p->GetState() & kStateDeleted) && !child->GetFirstChild()) {
                    child->Detach();
                    FreeLoose(child);
                } else {
                    queue.push_back(child);
                }
            }
            child = next;
        }
    }
}

CFATTreeBuilder::CFATTreeBuilder(IDIRBuildCallback* callback, IStorageDevice* device,
                                 const FatGeometry& geometry, const IFATTable* fat, int language)
    : callback_(callback), device_(device), geometry_(geometry), fat_(fat), language_(language) {
    if (geometry_.sectorsPerCluster == 0) geometry_.sectorsPerCluster = 1;
    const int64_t end = geometry_.totalSectors + geometry_.partitionStart;
    if (end > geometry_.dataStart)
        clusterCount_ = static_cast<uint64_t>(end - geometry_.dataStart) / geometry_.sectorsPerCluster;
    clusterCount_ = std::min<uint64_t>(clusterCount_, kMaxClusters);
    visited_.assign(clusterCount_ + 3, false);
    clusterUse_.assign(clusterCount_ + 3, false);
    buffer_.assign(size_t{kBatchSectors} * kSectorSize + kCarryRoom + 1, 0);
}

CFileNode* CFATTreeBuilder::FindFolder(uint32_t cluster) const {
    const auto it = folders_.find(cluster);
    return it == folders_.end() ? nullptr : it->second;
}

std::vector<std::pair<uint32_t, CFileNode*>> CFATTreeBuilder::FoldersByCluster() const {
    std::vector<std::pair<uint32_t, CFileNode*>> list(folders_.begin(), folders_.end());
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return list;
}

int64_t CFATTreeBuilder::ClusterByte(uint32_t cluster) const {
    if (cluster < kFirstDataCluster) return -1;
    const int64_t index = static_cast<int64_t>(cluster) - kFirstDataCluster;
    return (geometry_.dataStart + index * geometry_.sectorsPerCluster) * kSectorSize;
}

CFileSystemNode* CFATTreeBuilder::CreateRootNode(int index) {
    char name[50];
    std::snprintf(name, sizeof name, "%d %s", index + 1, RootTypeText(geometry_.type));
    TreeOwner<CFileSystemNode> root(CreateFileSystemNode());
    if (!root) return nullptr;
    auto properties = std::make_unique<CFATFileProperties>(name, 0, kAttrFolder);
    properties->SetFirstCluster(0);
    properties->SetParentCluster(kNoCluster);
    root->SetProperties(properties.release());
    root->SetVolumeLocation(geometry_.dataStart, geometry_.sectorsPerCluster);
    root->SetFileSystemType(geometry_.type);
    root_ = root.get();
    return root.release();
}

CFileSystemNode* CFATTreeBuilder::WalkFromRoot(bool includeLive) {
    TreeOwner<CFileSystemNode> root(CreateRootNode(0));
    if (!root) return nullptr;
    IDIRBuildCallback& callback = Callback();
    callback.SetPosition(1);
    FolderQueue queue;
    if (!ParseRootDirectory(queue, includeLive)) {
        if (abortState_ == kAbortCancelled) return nullptr;
        return root.release();
    }
    uint64_t done = 1;
    int64_t reported = 1;
    while (!queue.empty()) {
        ++done;
        const int64_t percent = static_cast<int64_t>(done * 100 / (done + queue.size()));
        if (percent > reported) {
            reported = percent;
            if (callback.SetPosition(percent) == kCancelled) {
                abortState_ = kAbortCancelled;
                break;
            }
        }
        CFileNode* node = queue.front();
        queue.pop_front();
        if (node->GetFirstChild()) continue;  // it took over another folder's children
        const CFATFileProperties* p = FatProperties(node);
        if (!ParseDirectoryChain(node, p ? p->GetFirstCluster() : 0, queue, false, includeLive) &&
            abortState_ == kAbortCancelled)
            break;
    }
    if (abortState_ == kAbortCancelled) return nullptr;
    return root.release();
}

bool CFATTreeBuilder::ParseRootDirectory(FolderQueue& queue, bool includeLive) {
    if (!root_ || !geometry_.rootKnown) return false;
    if (geometry_.type == kFsFat32)
        return ParseDirectoryChain(root_, geometry_.rootCluster, queue, true, includeLive);
    if (geometry_.rootSectors == 0 || !device_) return false;
    std::vector<uint8_t> area(size_t{geometry_.rootSectors} * kSectorSize);
    if (!device_->ReadSectors(area.data(), geometry_.rootStart, geometry_.rootSectors)) return false;
    return ParseDirectoryEntries(area, root_, queue, false, includeLive, geometry_.rootStart * kSectorSize) >=
           0;
}

bool CFATTreeBuilder::MarkVisited(uint32_t first, uint32_t count) {
    if (first < 2 || uint64_t{first} - 2 >= visited_.size()) return false;
    if (visited_[first - 2]) return false;
    for (uint64_t c = first; c < uint64_t{first} + count && c - 2 < visited_.size(); ++c)
        visited_[c - 2] = true;
    return true;
}

bool CFATTreeBuilder::ParseDirectoryChain(CFileNode* node, uint32_t firstCluster, FolderQueue& queue,
                                          bool isRoot, bool includeLive) {
    if (!node || !device_) return false;
    const uint32_t spc = geometry_.sectorsPerCluster;
    const uint32_t maxBatch = std::max<uint32_t>(1, kBatchSectors / spc);
    uint32_t cur = firstCluster;
    size_t carry = 0;
    bool firstBatch = true;
    // Every batch starts at a cluster not read before, so the walk ends after at most as many
    // batches as the volume has clusters; the bound also covers chains that leave the volume.
    uint64_t batches = 0;
    while (cur != 0 && cur < kEndOfChain && batches++ <= clusterCount_) {
        if (cur < 2 || uint64_t{cur} - 2 >= clusterCount_) break;  // the chain leaves the volume
        uint32_t count = 0;
        uint32_t next = cur;
        for (;;) {
            ++count;
            const uint32_t e = fat_ ? fat_->GetEntry(next) : 0;
            // A batch never runs into clusters read before, so no cluster is parsed twice.
            const bool contiguous = e == next + 1 && uint64_t{e} - 2 < clusterCount_ && !visited_[e - 2];
            next = e;
            if (!contiguous || count >= maxBatch) break;
        }
        if (Callback().IsCancelled() == kCancelled) {
            abortState_ = kAbortCancelled;
            return false;
        }
        const uint64_t sectors = uint64_t{count} * spc;
        uint8_t* target = buffer_.data() + carry;
        const int64_t first = geometry_.dataStart + static_cast<int64_t>(cur - 2) * spc;
        // An unreadable batch is parsed as empty rather than from the previous batch's bytes.
        if (!device_->ReadSectors(target, first, static_cast<int64_t>(sectors)))
            std::memset(target, 0, sectors * kSectorSize);
        // A chain that runs into clusters read before: refused when it is the folder's start,
        // otherwise it has looped and the folder ends with what was read.
        if (!MarkVisited(cur, count)) {
            if (firstBatch)
                TraceRefused("folder at cluster", cur, ClusterByte(cur), "its cluster was read before");
            return !firstBatch;
        }
        if (firstBatch) {
            const std::span<const uint8_t> start(target, 2 * kDirEntrySize);
            const CFATDirEntry dot(start.first(kDirEntrySize));
            const CFATDirEntry dotDot(start.subspan(kDirEntrySize));
            if (dot.IsDot() == isRoot || dotDot.IsDotDot() == isRoot) {
                TraceRefused("folder at cluster", cur, ClusterByte(cur),
                             isRoot ? "the root starts with dot entries" : "it does not start with . and ..");
                return false;
            }
            firstBatch = false;
        }
        const size_t length = carry + sectors * kSectorSize;
        // The carried long-name pieces stand in front of the batch: the batch's entries lie where
        // the device has them.
        const int64_t bufferByte = first * kSectorSize - static_cast<int64_t>(carry);
        const int64_t consumed = ParseDirectoryEntries(std::span<const uint8_t>(buffer_.data(), length), node,
                                                       queue, false, includeLive, bufferByte);
        if (consumed < 0) return true;
        const size_t left = length - static_cast<size_t>(consumed);
        if (left == 0 || left > kCarryRoom) {
            carry = 0;
        } else {
            std::memmove(buffer_.data(), buffer_.data() + consumed, left);
            carry = left;
        }
        cur = next;
    }
    return true;
}

void CFATTreeBuilder::HandleLabel(const CFATDirEntry& entry, const CFileNode* parent) {
    // Only the live label of the root names the volume; label-like entries elsewhere are stray.
    if (labelSeen_ || parent != root_ || entry.IsDeleted() || !root_) return;
    labelSeen_ = true;
    root_->SetDisplayName(entry.FormatShortName(true));
}

int64_t CFATTreeBuilder::ParseDirectoryEntries(std::span<const uint8_t> buffer, CFileNode* parent,
                                               FolderQueue& queue, bool stopAtInvalid, bool includeLive,
                                               int64_t bufferByte) {
    const size_t length = buffer.size();
    if (buffer.empty() || !parent) return static_cast<int64_t>(length);
    const CFATFileProperties* parentProperties = FatProperties(parent);
    const bool parentDeleted = parentProperties && (parentProperties->GetState() & kStateDeleted);
    const uint32_t parentCluster = parentProperties ? parentProperties->GetFirstCluster() : 0;
    std::optional<size_t> pending;
    int dots = 0;
    const size_t entries = length / kDirEntrySize;
    for (size_t i = 0; i < entries; ++i) {
        const CFATDirEntry entry(buffer.subspan(i * kDirEntrySize, kDirEntrySize));
        const int64_t entryByte = bufferByte < 0 ? -1 : bufferByte + static_cast<int64_t>(i * kDirEntrySize);
        if (!entry.IsValid(false)) {
            pending.reset();
            if (stopAtInvalid) return static_cast<int64_t>(length);
            continue;
        }
        if (entry.IsLongNamePiece()) {
            if (!pending) pending = i;
            continue;
        }
        if (entry.IsVolumeLabel()) {
            if (!stopAtInvalid) HandleLabel(entry, parent);
            pending.reset();
            continue;
        }
        if (entry.FirstByte() == '.') {
            pending.reset();
            if (dots > 1) return -1;
            ++dots;
            continue;
        }
        const size_t runStart = pending.value_or(i);
        pending.reset();
        const bool isFolder = entry.IsDirectory();
        if (!includeLive && !parentDeleted && !isFolder && !entry.IsDeleted()) continue;
        const uint32_t cluster = entry.GetFirstCluster();
        if (cluster > 2 &&
            uint64_t{cluster - 2} * geometry_.sectorsPerCluster > uint64_t(geometry_.totalSectors)) {
            TraceRefused("entry of the folder at cluster", parentCluster, entryByte,
                         "its first cluster lies past the volume");
            if (stopAtInvalid) return static_cast<int64_t>(length);
            continue;
        }
        // An empty file has no cluster, which is also the root's: it is still listed.
        if (cluster == parentCluster && (cluster != 0 || isFolder)) continue;
        std::unique_ptr<CFATFileProperties> properties = CreatePropertiesFromEntries(
            buffer.subspan(runStart * kDirEntrySize, (i - runStart + 1) * kDirEntrySize));
        if (!properties) continue;
        if (parentDeleted) properties->SetState(kStateDeleted);
        properties->SetParentCluster(parentCluster);
        properties->SetFirstCluster(cluster);
        // Held until it hangs in the tree, so that nothing leaks when memory runs out.
        TreeOwner<CFileNode> node(CreateFileNode());
        if (!node) continue;
        CFATFileProperties* raw = properties.release();
        node->SetProperties(raw);
        if (isFolder) {
            if (!SettleFolderClaim(node, parent, queue, stopAtInvalid)) continue;
        } else {
            std::optional<FatRunBuilder> runs =
                BuildDataRunList(cluster, raw->GetFileSize(), (raw->GetState() & kStateDeleted) != 0);
            if (!runs) {
                TraceRefused("entry of the folder at cluster", parentCluster, entryByte,
                             "its extents pass the end of the volume or cannot be guessed");
                continue;
            }
            uint64_t clusters = 0;
            for (const Extent& run : runs->Runs()) clusters += run.length;
            // A size its clusters cannot hold (a damaged entry, or the volume ends first) is cut to
            // them, and the file says so.
            uint8_t state = raw->GetState();
            raw->SetFileSize(CapFileSize(raw->GetFileSize(), clusters * ClusterBytes(), state));
            if (state != raw->GetState()) {
                raw->SetState(state);
                TraceRefused("size of the entry of the folder at cluster", parentCluster, entryByte,
                             "more than its clusters hold; cut to them");
            }
            raw->SetStoredRuns(StoredRunList::FromExtents(runs->Runs()));
        }
        parent->AddChild(node.release());
    }
    // A run of long-name pieces still open at the end goes on in the caller's next buffer.
    if (pending) return static_cast<int64_t>(*pending * kDirEntrySize);
    return static_cast<int64_t>(length);
}

bool CFATTreeBuilder::SettleFolderClaim(TreeOwner<CFileNode>& held, CFileNode* parent, FolderQueue& queue,
                                        bool stopAtInvalid) {
    CFileNode* node = held.get();
    CFATFileProperties* fresh = FatProperties(node);
    const uint32_t cluster = fresh->GetFirstCluster();
    auto it = folders_.find(cluster);
    if (it == folders_.end()) {
        folders_.emplace(cluster, node);
        queue.push_back(node);
        return true;
    }
    CFileNode* existing = it->second;
    CFATFileProperties* old = FatProperties(existing);
    // A folder that holds the new entry cannot give its children to it: that would make a cycle.
    const bool keep = !old || CompareFolderClaims(*old, *fresh) >= 0 || IsAncestorOrSelf(existing, parent);
    if (keep) {
        TraceRefused("folder at cluster", cluster, ClusterByte(cluster), "another folder claims its cluster");
        return false;
    }
    TraceRefused("folder at cluster", cluster, ClusterByte(cluster), "a newer folder claims its cluster");
    if (stopAtInvalid) {
        fresh->SetParentCluster(old->GetParentCluster());
        node->SetProperties(nullptr);
        existing->SetProperties(fresh);
        std::unique_ptr<IFileProperties> replaced(old);
        return false;
    }
    existing->Detach();
    while (CFileNode* child = existing->GetFirstChild()) node->AddChild(child);
    it->second = node;
    queue.erase(std::remove(queue.begin(), queue.end(), existing), queue.end());
    FreeLoose(existing);
    queue.push_back(node);
    return true;
}

std::unique_ptr<CFATFileProperties> CFATTreeBuilder::CreatePropertiesFromEntries(
    std::span<const uint8_t> entries) const {
    const size_t count = entries.size() / kDirEntrySize;
    if (count == 0) return nullptr;
    std::string name;
    if (!AssembleEntryName(entries, name)) return nullptr;
    const CFATDirEntry entry(entries.subspan((count - 1) * kDirEntrySize, kDirEntrySize));
    if (!PassesTypeFilter(name.c_str(), entry.IsDirectory())) return nullptr;
    auto properties = std::make_unique<CFATFileProperties>(name, entry.GetSize(), entry.Attributes());
    properties->SetTimes(DosTimeToFileTime(entry.CreationDate(), entry.CreationTime()),
                         DosTimeToFileTime(entry.WriteDate(), entry.WriteTime()),
                         DosTimeToFileTime(entry.AccessDate(), 0));
    properties->SetState(entry.IsDeleted() ? kStateDeleted : 0);
    return properties;
}

bool CFATTreeBuilder::PassesVolumeEnd(uint64_t runStart, uint64_t runLength) const {
    return (runStart + runLength) * geometry_.sectorsPerCluster >
           static_cast<uint64_t>(geometry_.totalSectors);
}

void CFATTreeBuilder::MarkUsed(const FatRunBuilder& runs) {
    for (const Extent& run : runs.Runs())
        for (uint64_t i = run.start; i < run.start + run.length && i < clusterUse_.size(); ++i)
            clusterUse_[i] = true;
}

std::optional<FatRunBuilder> CFATTreeBuilder::BuildDataRunList(uint32_t firstCluster, uint64_t size,
                                                               bool deleted) {
    FatRunBuilder runs;
    // A file without a cluster has no data; one with a size but no cluster names none we can trust.
    if (firstCluster < 2) {
        if (size == 0) return runs;
        return std::nullopt;
    }
    if (deleted) {
        GuessContiguousRuns(runs, firstCluster, size);
        if (runs.Empty() && size != 0) return std::nullopt;
        MarkUsed(runs);
        return runs;
    }
    const uint64_t clusterBytes = ClusterBytes();
    Extent run{uint64_t{firstCluster} - 2, 1};
    uint32_t cur = firstCluster;
    uint64_t bytesDone = 0;
    // A chain is never longer than the volume has clusters; one that is has looped.
    for (uint64_t steps = 0;; ++steps) {
        const uint32_t next = fat_ ? fat_->GetEntry(cur) : 0;
        if (next < 2 || next >= kEndOfChain || steps > clusterCount_) {
            const uint64_t rest = size > bytesDone ? size - bytesDone : 0;
            const uint64_t needed = (rest + clusterBytes - 1) / clusterBytes;
            // The chain itself must lie in the volume; the rest of the size, past the chain's end, is
            // guessed to follow on and stops at the volume's end (the caller then cuts the size).
            if (PassesVolumeEnd(run.start, std::min(run.length, needed))) return std::nullopt;
            const uint64_t volumeClusters =
                static_cast<uint64_t>(geometry_.totalSectors) / geometry_.sectorsPerCluster;
            run.length = std::min(needed, volumeClusters - run.start);
            runs.AddRun(run);
            break;
        }
        if (next == cur + 1) {
            ++run.length;
        } else {
            if (PassesVolumeEnd(run.start, run.length)) return std::nullopt;
            runs.AddRun(run);
            bytesDone += run.length * clusterBytes;
            if (bytesDone >= size) break;
            run = Extent{uint64_t{next} - 2, 1};
        }
        cur = next;
    }
    MarkUsed(runs);
    return runs;
}

void CFATTreeBuilder::CollectEndMarks() {
    endMarksCollected_ = true;
    if (!fat_) return;
    const uint64_t limit = std::min<uint64_t>(fat_->EntryLimit(), clusterCount_ + 2);
    for (uint64_t c = 2; c < limit; ++c)
        if (fat_->GetEntry(static_cast<uint32_t>(c)) == kEndOfChainAllOnes)
            endMarks_.push_back(static_cast<uint32_t>(c));
    endMarkBlock_.resize(endMarks_.size());
    for (size_t i = endMarks_.size(); i-- > 0;) {
        const bool continues = i + 1 < endMarks_.size() && endMarks_[i + 1] == endMarks_[i] + 1;
        endMarkBlock_[i] = continues ? endMarkBlock_[i + 1] : static_cast<uint32_t>(i);
    }
}

void CFATTreeBuilder::GuessContiguousRuns(FatRunBuilder& runs, uint32_t firstCluster, uint64_t size) {
    if (firstCluster < 2 || size == 0) return;
    if (!endMarksCollected_) CollectEndMarks();
    const uint64_t spc = geometry_.sectorsPerCluster;
    const uint64_t total = geometry_.totalSectors > 0 ? static_cast<uint64_t>(geometry_.totalSectors) : 0;
    // The first cluster that starts at or past the end of the volume.
    const uint64_t endCluster = std::min<uint64_t>(2 + (total + spc - 1) / spc, uint64_t{kMaxClusters} + 2);
    uint64_t need = (size + ClusterBytes() - 1) / ClusterBytes();
    uint64_t cluster = firstCluster;
    size_t mark = std::lower_bound(endMarks_.begin(), endMarks_.end(), firstCluster) - endMarks_.begin();
    while (need > 0 && cluster < endCluster) {
        if (mark < endMarks_.size() && endMarks_[mark] == cluster) {
            // Pass over the whole block of marked clusters at once.
            const size_t last = endMarkBlock_[mark];
            cluster = uint64_t{endMarks_[last]} + 1;
            mark = last + 1;
            continue;
        }
        const uint64_t nextMark = mark < endMarks_.size() ? endMarks_[mark] : endCluster;
        const uint64_t take = std::min({need, std::min(nextMark, endCluster) - cluster});
        runs.AddRun(Extent{cluster - 2, take});
        need -= take;
        cluster += take;
    }
}

}  // namespace keldrin::fat
