/*
 * Builds an exFAT tree breadth-first. Build makes the root node, claims the root's first cluster
 * and parses the root folder. Each folder entry set that AddEntrySet finds goes into queue_, and
 * WalkQueued reads and parses the queued folders until the queue drains. folders_ holds the first
 * cluster of every folder claimed so far, so no folder's clusters are parsed twice. Once
 * TrackReadClusters has sized read_, each cluster read as folder content is marked there. buffer_
 * is reused for every folder read.
 */
#include "engine/exfat/ExFatTreeBuilder.h"

#include <cstdio>
#include <memory>

#include "engine/exfat/ExFatEntrySet.h"
#include "engine/exfat/ExFatLayout.h"
#include "engine/fat/FATFileProperties.h"
#include "engine/model/FileTree.h"
#include "engine/model/StoredRunList.h"
#include "shared/Log.h"
#include "shared/TypeFilter.h"

namespace keldrin::exfat {

CExFatTreeBuilder::CExFatTreeBuilder(CExFatFileSystem& fs, IDIRBuildCallback* callback)
    : fs_(fs), callback_(callback) {}

CFileSystemNode* CExFatTreeBuilder::CreateRootNode(int index) const {
    char name[32];
    // Names count from one: index 0 gives "1 EXFAT".
    std::snprintf(name, sizeof name, "%d EXFAT", index + 1);
    TreeOwner<CFileSystemNode> root(CreateFileSystemNode());
    if (!root) return nullptr;
    auto properties = std::make_unique<fat::CFATFileProperties>(name, 0, kAttrFolder);
    properties->SetFirstCluster(fs_.Geometry().rootCluster);
    properties->SetParentCluster(fat::kNoCluster);
    root->SetProperties(properties.release());
    const ExFatGeometry& g = fs_.Geometry();
    // The node is placed at the cluster heap's first device sector, with the cluster size in
    // sectors.
    root->SetVolumeLocation(fs_.VolumeStart() + g.heapSector, g.sectorsPerCluster);
    root->SetFileSystemType(kFsExFat);
    return root.release();
}

CFileSystemNode* CExFatTreeBuilder::Build(int index) {
    TreeOwner<CFileSystemNode> root(CreateRootNode(index));
    if (!root) return nullptr;
    const ExFatGeometry& g = fs_.Geometry();
    // The root is claimed first, so an entry set that points back at the root cluster is not
    // queued again.
    ClaimFolder(g.rootCluster);
    // The chain is cut at as many clusters as kMaxDirectoryBytes fills, which bounds the read of a
    // damaged root chain.
    const ExFatRuns runs = fs_.Chain(g.rootCluster, kMaxDirectoryBytes / g.ClusterBytes());
    if (fs_.ReadRuns(runs, kMaxDirectoryBytes, buffer_)) {
        NoteRead(runs, buffer_.size());
        ParseEntries(buffer_, root.get(), g.rootCluster);
    } else {
        DebugTrace("exFAT root folder at cluster %u unreadable", g.rootCluster);
    }
    // On cancel, TreeOwner frees the whole tree as it goes out of scope.
    if (!WalkQueued()) return nullptr;
    return root.release();
}

bool CExFatTreeBuilder::WalkQueued() {
    // quiet_ stands in for a null callback, so the progress calls below need no null checks.
    IDIRBuildCallback& progress = callback_ ? *callback_ : quiet_;
    int64_t reported = -1;
    while (next_ < queue_.size()) {
        // The percentage is the share of the queue handled so far. The queue grows while it is
        // walked, so the figure can fall: 3 of 4 done gives 75, then 3 of 8 gives 37. It is
        // reported only when it changes.
        const int64_t percent = static_cast<int64_t>(next_ * 100 / queue_.size());
        if (percent != reported) {
            reported = percent;
            if (progress.SetPosition(percent) == kCancelled) return false;
        }
        // The entry is copied, not referenced, because ParseEntries below pushes onto queue_, and
        // that can reallocate it.
        const Pending folder = queue_[next_++];
        // Deleted folders claim their clusters last, so a live folder that reuses them keeps them.
        if (folder.deleted && !ClaimFolder(folder.firstCluster)) continue;
        const ExFatRuns runs = fs_.Runs(folder.firstCluster, std::min(folder.length, kMaxDirectoryBytes),
                                        folder.noFatChain, folder.deleted);
        if (!fs_.ReadRuns(runs, kMaxDirectoryBytes, buffer_)) {
            DebugTrace("exFAT folder at cluster %u unreadable", folder.firstCluster);
            continue;
        }
        NoteRead(runs, buffer_.size());
        // Reads come in whole clusters. Trimming to the folder's stated length keeps the bytes
        // past its end from being parsed as entries.
        if (buffer_.size() > folder.length) buffer_.resize(static_cast<size_t>(folder.length));
        ParseEntries(buffer_, folder.node, folder.firstCluster);
    }
    // The queue is reset so that a later ParseEntries and WalkQueued round starts empty.
    queue_.clear();
    next_ = 0;
    return progress.IsCancelled() != kCancelled;
}

void CExFatTreeBuilder::NoteRead(const ExFatRuns& runs, uint64_t bytes) {
    // Tracking is off until TrackReadClusters sizes read_.
    if (read_.empty()) return;
    // Only the clusters the buffer actually holds are marked, taken in run order. Run starts count
    // from the heap, whose first cluster is number 2: a run at 0 of length 3 marks clusters 2, 3
    // and 4.
    uint64_t clusters = bytes / fs_.Geometry().ClusterBytes();
    for (const Extent& run : runs.runs.Runs()) {
        for (uint64_t i = 0; i < run.length && clusters > 0; ++i, --clusters) {
            const uint64_t cluster = run.start + 2 + i;
            if (cluster < read_.size()) read_[cluster] = true;
        }
    }
}

size_t CExFatTreeBuilder::ParseEntries(std::span<const uint8_t> bytes, CFileNode* parent,
                                       uint32_t parentCluster) {
    size_t added = 0;
    size_t at = 0;
    // A trailing piece shorter than one entry is ignored.
    while (at + kEntrySize <= bytes.size()) {
        const uint8_t type = bytes[at];
        // Nothing after the end mark was ever written by this volume.
        if (type == kEndOfDirectory) break;
        // Setting the in-use bit makes a deleted file entry, whose bit is clear, match kEntryFile
        // just like a live one.
        if ((type | kInUse) == kEntryFile) {
            if (std::optional<ExFatEntrySet> set = ParseEntrySet(bytes.subspan(at), fs_.Upcase())) {
                if (!set->deleted && !set->checksumOk)
                    DebugTrace("exFAT entry set \"%s\" has a wrong sum; listed, as the volume uses it",
                               set->name.c_str());
                AddEntrySet(*set, parent, parentCluster);
                // A parsed set is stepped over whole. An entry that starts no parsable set
                // advances by one entry only, so the entries after it are still looked at.
                at += set->entryCount * kEntrySize;
                ++added;
                continue;
            }
        }
        at += kEntrySize;
    }
    return added;
}

void CExFatTreeBuilder::AddEntrySet(const ExFatEntrySet& set, CFileNode* parent, uint32_t parentCluster) {
    const bool folder = (set.attributes & kAttrFolder) != 0;
    // An entry set the type filter rejects gets no node. If it is a folder, its contents are never
    // queued.
    if (!GetTypeFilter().Passes(set.name.c_str(), folder)) return;
    uint8_t state = set.deleted ? kStateDeleted : 0;
    auto properties = std::make_unique<fat::CFATFileProperties>(set.name, 0, set.attributes);
    properties->SetTimes(set.created, set.modified, set.accessed);
    properties->SetFirstCluster(set.firstCluster);
    properties->SetParentCluster(parentCluster);
    if (!folder) {
        const ExFatRuns runs = fs_.Runs(set.firstCluster, set.dataLength, set.noFatChain, set.deleted);
        const uint64_t size =
            CapFileSize(set.dataLength, runs.clusters * fs_.Geometry().ClusterBytes(), state);
        properties->SetFileSize(size);
        properties->SetStoredRuns(StoredRunList::FromExtents(runs.runs.Runs()));
    }
    properties->SetState(state);
    CFileNode* node = CreateFileNode();
    // If the node cannot be made, the unique_ptr frees the properties.
    if (!node) return;
    node->SetProperties(properties.release());
    parent->AddChild(node);
    // Folders with no data, or whose first cluster is not a heap cluster, are never read.
    if (folder && set.dataLength > 0 && fs_.Geometry().IsCluster(set.firstCluster)) {
        // A folder whose clusters another folder read already would list that one's files twice,
        // or loop.
        if (set.deleted || ClaimFolder(set.firstCluster)) {
            queue_.push_back({node, set.firstCluster, set.dataLength, set.noFatChain, set.deleted});
        } else {
            DebugTrace("exFAT folder \"%s\" at cluster %u: read already", set.name.c_str(), set.firstCluster);
        }
    }
}

}  // namespace keldrin::exfat
