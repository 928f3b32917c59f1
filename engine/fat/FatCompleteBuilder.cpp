/*
 * Builds the complete tree of one FAT volume found by a sector scan, on top of the quick build's
 * steps in CFATTreeBuilder. Run reads the FAT and creates the root node. BuildTree then parses the
 * root folder and every scanned folder sector that starts its own cluster, reads the folders their
 * entries reach, and hangs each loose folder under the folder its ".." names or under "Lost
 * Folders". It then turns folder pieces without "." into numbered folders and gives renamed
 * content back to deleted FAT32 entries. Afterwards Run frees the loose folders, adds raw files
 * and drops empty deleted folders. BuildCompleteFatTree runs all of this on a worker thread.
 */
#include "engine/fat/FatCompleteBuilder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "engine/fat/ClusterUseBitMap.h"
#include "engine/fat/FATTable.h"
#include "engine/fat/FATTreeBuilder.h"
#include "engine/fat/FatLayout.h"
#include "engine/fat/FatPhaseTexts.h"
#include "engine/raw/RawFileStore.h"
#include "engine/raw/RawTreeBuilder.h"
#include "platform/Clock.h"
#include "platform/Worker.h"
#include "shared/Log.h"

namespace keldrin::fat {
namespace {

// Folders the build makes carry both bits; AdoptTempFolders finds them again by the temp bit.
constexpr uint8_t kMadeUpState = kStateDeleted | kStateTemp;
// A deleted FAT32 folder entry keeps only these low 16 bits of its first cluster.
constexpr uint32_t kLowWord = 0xFFFF;

// The number of the next made-up "DIR%d" folder: it goes on across builds, so that two builds in
// one run never give two folders one name.
std::atomic<int> nextMadeUpFolder{0};

// Assumes every node's properties are CFATFileProperties; a null node gives null.
CFATFileProperties* FatProperties(const CFileNode* node) {
    return node ? static_cast<CFATFileProperties*>(node->GetProperties()) : nullptr;
}

// A negative recorded cluster means none, so -1 gives kNoCluster and 5 gives 5.
uint32_t ClusterOf(int32_t recorded) {
    return recorded < 0 ? kNoCluster : static_cast<uint32_t>(recorded);
}

// A folder the build makes itself: deleted and temp, without times.
CFileNode* MakeFolder(const char* name, uint32_t firstCluster, uint32_t parentCluster) {
    // TreeOwner frees the node if make_unique throws; answers null when no node could be made.
    TreeOwner<CFileNode> node(CreateFileNode());
    if (!node) return nullptr;
    auto properties = std::make_unique<CFATFileProperties>(name, 0, kAttrFolder);
    properties->SetState(kMadeUpState);
    properties->SetFirstCluster(firstCluster);
    properties->SetParentCluster(parentCluster);
    // The node takes ownership of the properties from here.
    node->SetProperties(properties.release());
    return node.release();
}

CFileNode* MakeNumberedFolder(uint32_t firstCluster, uint32_t parentCluster) {
    char name[24];
    // fetch_add gives each caller its own number, even with two builds at once; 24 bytes hold
    // "DIR" and any int.
    std::snprintf(name, sizeof name, "DIR%d", nextMadeUpFolder.fetch_add(1));
    return MakeFolder(name, firstCluster, parentCluster);
}

// Clamps sectorsPerCluster to at least 1 so the divisions and modulos on it cannot divide by zero.
// On FAT32, a root cluster of 2 gives rootStart = dataStart, and a root cluster below 2 is taken
// as index 0.
FatGeometry GeometryOf(const CFATSearchedPartitionInfo& c) {
    FatGeometry g;
    g.type = c.fileSystemType;
    g.partitionStart = c.partitionStartSector;
    g.sectorsPerCluster = std::max<uint32_t>(c.sectorsPerCluster, 1);
    g.dataStart = c.dataAreaStartSector;
    g.totalSectors = std::max<int64_t>(c.partitionSectorsCount, 0);
    // The root's place is only trusted when a boot record was found for the candidate.
    g.rootKnown = (c.flags & kFromAnyDBR) != 0;
    if (g.type == kFsFat32) {
        g.rootCluster = c.rootDirectory;
        const int64_t index = c.rootDirectory >= 2 ? int64_t{c.rootDirectory} - 2 : 0;
        g.rootStart = g.dataStart + index * g.sectorsPerCluster;
    } else {
        // The root area ends where the data area begins, whatever the number of FAT copies.
        g.rootSectors = c.rootDirectory;
        // For FAT12/16, rootDirectory counts sectors: dataStart 600 and 32 root sectors give
        // rootStart 568. A root that would start before the partition is marked unknown.
        g.rootStart = g.dataStart - int64_t{c.rootDirectory};
        if (g.rootStart < g.partitionStart) g.rootKnown = false;
    }
    return g;
}

class CompleteBuild {
  public:
    CompleteBuild(const CFATSearchedPartitionInfo& candidate, const FatScanRecords& records,
                  IStorageDevice& device, IDIRBuildCallback& progress, int language)
        : candidate_(candidate),
          records_(records),
          device_(device),
          progress_(progress),
          language_(language) {}

    // Answers null when reading the parameters or any build phase is cancelled, or when the root
    // or "Lost Folders" could not be made.
    TreeOwner<CFileSystemNode> Run(int index) {
        const uint64_t started = platform::TickMs();
        progress_.BeginPhase(FatPhaseText(FatPhase::kReadingParameters, language_), 100);
        // The FAT starts after the reserved sectors; the two flags choose which FAT copies may be
        // used.
        const std::unique_ptr<CDoubleFATTable> fat = CreateFATTable(
            &device_, candidate_.partitionStartSector + candidate_.reservedSectors, candidate_.fileSystemType,
            candidate_.sectorsPerFAT, (candidate_.flags & kUseFAT1) != 0, (candidate_.flags & kUseFAT2) != 0);
        progress_.Step(50);
        // A cancel here frees the FAT through its unique_ptr before any node exists.
        if (progress_.Finish() == kCancelled) return nullptr;

        // builder_ points at this local builder and is cleared before Run returns, because the
        // builder dies with this scope.
        CFATTreeBuilder builder(&progress_, &device_, GeometryOf(candidate_), fat.get(), language_);
        builder_ = &builder;
        TreeOwner<CFileSystemNode> root(builder.CreateRootNode(index));
        root_ = root.get();
        // BuildTree only runs when the root node could be made.
        const bool built = root && BuildTree();
        // Before a failed tree goes: the loose folders are told apart by having no parent.
        if (root) FreeUnplaced();
        if (!built) root.reset();
        if (root) {
            AddRawFiles(*root);
            // A cancel while the raw files are listed drops the whole tree.
            if (progress_.IsCancelled() == kCancelled) {
                root.reset();
            } else {
                // Runs last, so the nodes that AdoptTempFolders emptied go as well.
                RemoveEmptyDeletedFolders(root.get());
            }
        }
        builder_ = nullptr;
        ReleaseTrace("FAT Complete Build directory tree used %d millseconds!",
                     static_cast<int>(platform::TickMs() - started));
        return root;
    }

  private:
    // Marks the cancel in the builder too, so later GetAbortState checks and BuildTree's final
    // check see it.
    bool Cancelled(int answer) {
        if (answer != kCancelled) return false;
        builder_->MarkCancelled();
        return true;
    }

    // The records of folder sectors in the candidate's data area, in sector order.
    std::vector<const FATFolderRecord*> RecordsInArea() const {
        std::vector<const FATFolderRecord*> list;
        // A negative sector count clamps the end to the partition start, which leaves the list
        // empty; the records are keyed by sector, so the list starts at the data area.
        const int64_t end =
            candidate_.partitionStartSector + std::max<int64_t>(candidate_.partitionSectorsCount, 0);
        for (auto it = records_.folders.lower_bound(candidate_.dataAreaStartSector);
             it != records_.folders.end() && it->first < end; ++it)
            list.push_back(&it->second);
        return list;
    }

    // The cluster whose first sector the record is; none when it lies inside a cluster.
    std::optional<uint32_t> FirstSectorCluster(const FATFolderRecord& record) const {
        const FatGeometry& g = builder_->GetGeometry();
        // Example: with dataStart 1000 and 8 sectors per cluster, sector 1016 gives offset 16 and
        // cluster 4, while sector 1017 gives none.
        const int64_t offset = record.sector - g.dataStart;
        if (offset < 0 || offset % g.sectorsPerCluster != 0) return std::nullopt;
        const int64_t cluster = offset / g.sectorsPerCluster + 2;
        // Clusters at or above kNoCluster are refused so that a real cluster never equals the
        // "none" value.
        if (cluster > int64_t{kNoCluster} - 1) return std::nullopt;
        return static_cast<uint32_t>(cluster);
    }

    // False when cancelled (or memory ran out for a folder of its own).
    bool BuildTree() {
        CFATTreeBuilder::FolderQueue queue;
        const FatGeometry& g = builder_->GetGeometry();
        // With an unknown root place, the root stays empty but is still registered below.
        if (g.rootKnown) {
            builder_->ParseRootDirectory(queue, true);
            if (builder_->GetAbortState() == kAbortCancelled) return false;
        }
        // Registered under 0 so that a first-level folder, whose ".." names cluster 0, finds the
        // root in Layout.
        builder_->AddFolder(0, root_);
        // Some writers name the FAT32 root by its cluster in ".." rather than by 0.
        if (g.rootKnown && g.type == kFsFat32) builder_->AddFolder(g.rootCluster, root_);

        const std::vector<const FATFolderRecord*> records = RecordsInArea();
        // Found folders go first so that their entries queue the folders the scan missed. Layout
        // then needs every folder registered, and "Lost Folders" must exist before BuildLostFiles
        // hangs pieces under it.
        if (!ParseFoundFolders(records, queue) || !ParseUnreachedFolders(queue) || !Layout()) return false;
        if (!lostFolders_ && !MakeLostFolders()) return false;
        if (!BuildLostFiles(records) || !FixDirectories()) return false;
        return builder_->GetAbortState() != kAbortCancelled;
    }

    bool ParseFoundFolders(const std::vector<const FATFolderRecord*>& records,
                           CFATTreeBuilder::FolderQueue& queue) {
        progress_.BeginPhase(FatPhaseText(FatPhase::kNormalFiles, language_),
                             static_cast<int64_t>(records.size()));
        for (const FATFolderRecord* record : records) {
            if (Cancelled(progress_.Step(1))) return false;
            // Records without an own cluster are pieces without "."; BuildLostFiles handles them.
            if (record->ownCluster < 0) continue;
            const std::optional<uint32_t> cluster = FirstSectorCluster(*record);
            // Only a sector that starts a cluster and whose "." names that same cluster is parsed
            // as a folder start.
            if (!cluster || *cluster != static_cast<uint32_t>(record->ownCluster)) continue;
            ReleaseTrace("Build Cluster %d Sector %lld", static_cast<int>(*cluster),
                         static_cast<long long>(record->sector));
            // Reuses a node an entry already registered for this cluster; otherwise makes a
            // "DIR%d" folder whose parent is the record's ".." cluster.
            CFileNode* node = builder_->FindFolder(*cluster);
            if (!node) {
                node = MakeNumberedFolder(*cluster, ClusterOf(record->parentCluster));
                if (!node) continue;
                // FindFolder just found nothing here, so this AddFolder call succeeds.
                builder_->AddFolder(*cluster, node);
            }
            // Any failure other than a cancel (a cluster read before, a wrong start) only skips
            // this record.
            if (!builder_->ParseDirectoryChain(node, *cluster, queue, false, true) &&
                builder_->GetAbortState() == kAbortCancelled)
                return false;
        }
        return !Cancelled(progress_.Finish());
    }

    // Folders reached through entries whose first sector the scan did not see (a sector it could
    // not read, a first cluster past its reach): read as the quick build reads them.
    bool ParseUnreachedFolders(CFATTreeBuilder::FolderQueue& queue) {
        while (!queue.empty()) {
            CFileNode* node = queue.front();
            queue.pop_front();
            const CFATFileProperties* p = FatProperties(node);
            // Skips folders that already have children or whose first cluster was already read, so
            // no chain is parsed twice.
            if (!p || node->GetFirstChild() || builder_->WasVisited(p->GetFirstCluster())) continue;
            if (!builder_->ParseDirectoryChain(node, p->GetFirstCluster(), queue, false, true) &&
                builder_->GetAbortState() == kAbortCancelled)
                return false;
        }
        return true;
    }

    bool MakeLostFolders() {
        lostFolders_ = MakeFolder(kLostFoldersName, kNoCluster, kNoCluster);
        if (!lostFolders_) return false;
        root_->AddChild(lostFolders_);
        return true;
    }

    // Hangs every folder that hangs nowhere under the folder its ".." names; under "Lost Folders"
    // when that folder was not found, or when it is the folder itself or lies below it.
    bool Layout() {
        // Walking in cluster order makes the result the same on every run.
        const auto folders = builder_->FoldersByCluster();
        progress_.BeginPhase(FatPhaseText(FatPhase::kLayout, language_),
                             static_cast<int64_t>(folders.size()));
        for (const auto& [cluster, node] : folders) {
            if (Cancelled(progress_.Step(1))) return false;
            // The root and the folders that entries already placed keep their place.
            if (node == root_ || node->GetParent()) continue;
            const CFATFileProperties* p = FatProperties(node);
            const uint32_t parentCluster = p ? p->GetParentCluster() : kNoCluster;
            CFileNode* parent = parentCluster == kNoCluster ? nullptr : builder_->FindFolder(parentCluster);
            // Example: when folder A's ".." names B and B lies under A, hanging A under B would
            // make a cycle, so A goes under "Lost Folders".
            if (!parent || IsAncestorOrSelf(node, parent)) {
                if (!lostFolders_ && !MakeLostFolders()) return false;
                parent = lostFolders_;
            }
            parent->AddChild(node);
        }
        return !Cancelled(progress_.Finish());
    }

    // The pieces of folders without "." and ".." whose cluster no folder read: each a "DIR%d"
    // folder under "Lost Folders", its entries read up to the first that cannot be one.
    bool BuildLostFiles(const std::vector<const FATFolderRecord*>& records) {
        if (records.empty()) return true;
        const FatGeometry& g = builder_->GetGeometry();
        // One cluster's bytes; each piece is read as a single cluster.
        std::vector<uint8_t> cluster(size_t{g.sectorsPerCluster} * kSectorSize);
        CFATTreeBuilder::FolderQueue queue;
        progress_.BeginPhase(FatPhaseText(FatPhase::kLostFiles, language_),
                             static_cast<int64_t>(records.size()));
        for (const FATFolderRecord* record : records) {
            if (Cancelled(progress_.Step(1))) return false;
            if (record->ownCluster >= 0) continue;
            const std::optional<uint32_t> at = FirstSectorCluster(*record);
            // Skips clusters that were already read as folder content.
            if (!at || builder_->WasVisited(*at)) continue;
            // A read failure skips the record.
            if (!device_.ReadSectors(cluster.data(), record->sector, g.sectorsPerCluster)) continue;
            ReleaseTrace("Build Lost Cluster %d Sector %lld", static_cast<int>(*at),
                         static_cast<long long>(record->sector));
            CFileNode* folder = MakeNumberedFolder(kNoCluster, kNoCluster);
            if (!folder) continue;
            lostFolders_->AddChild(folder);
            // Reads entries only up to the first invalid one; the byte offset is only for the log.
            builder_->ParseDirectoryEntries(cluster, folder, queue, true, true, record->sector * kSectorSize);
            // Folders named in a lost piece are not read here, and the queue is emptied so it does
            // not grow from piece to piece.
            queue.clear();
        }
        return !Cancelled(progress_.Finish());
    }

    // A deleted FAT32 folder entry keeps only the low half of its first cluster, so it reads as
    // empty while the scan found its content as a "DIR%d" folder beside it: the content takes
    // the entry's name. The emptied node goes with the empty deleted folders afterwards.
    static void AdoptTempFolders(CFileNode& folder) {
        // Collects first and changes afterwards, so the sibling list is not altered while it is
        // walked.
        std::vector<CFileNode*> temps;
        std::vector<CFileNode*> empties;
        for (CFileNode* child = folder.GetFirstChild(); child; child = child->GetNextSibling()) {
            const CFATFileProperties* p = FatProperties(child);
            if (!p || !IsFolder(p)) continue;
            if (p->GetState() & kStateTemp) {
                temps.push_back(child);
            } else if ((p->GetState() & kStateDeleted) && !child->GetFirstChild()) {
                empties.push_back(child);
            }
        }
        for (CFileNode* empty : empties) {
            CFATFileProperties* d = FatProperties(empty);
            // An entry with a first cluster below 2 names no content to match.
            if (d->GetFirstCluster() < 2) continue;
            const auto match = std::find_if(temps.begin(), temps.end(), [&](const CFileNode* t) {
                // Example: a temp folder at cluster 0x00030010 matches a deleted entry that
                // records 0x0010.
                return (FatProperties(t)->GetFirstCluster() & kLowWord) == d->GetFirstCluster();
            });
            if (match == temps.end()) continue;
            CFileNode* temp = *match;
            CFATFileProperties* t = FatProperties(temp);
            ReleaseTrace(
                "Replace a temp directory %s first clusternum %x with directory %s firstclusternum %x!",
                t->GetName(), t->GetFirstCluster(), d->GetName(), d->GetFirstCluster());
            // The properties are swapped: the node holding the content takes the entry's name with
            // the full cluster, and the empty node takes the temp properties, whose deleted bit
            // lets RemoveEmptyDeletedFolders free it.
            d->SetFirstCluster(t->GetFirstCluster());
            temp->SetProperties(d);
            empty->SetProperties(t);
            // Each temp folder goes to one entry at most.
            temps.erase(match);
        }
    }

    bool FixDirectories() {
        progress_.BeginPhase(FatPhaseText(FatPhase::kFixing, language_), 100);
        // Breadth-first from the root, so "Lost Folders" and its content are fixed too.
        std::deque<CFileNode*> queue{root_};
        uint64_t done = 0;
        int64_t reported = 0;
        while (!queue.empty()) {
            CFileNode* folder = queue.front();
            queue.pop_front();
            // The total is unknown, so the share is done over done plus queued, e.g. 10 done with
            // 30 queued gives 25%. The first five folders report nothing, and a value is only sent
            // when it rises above the last one.
            if (++done > 5) {
                const auto percent = static_cast<int64_t>(done * 100 / (done + queue.size()));
                if (percent > reported) {
                    reported = percent;
                    if (Cancelled(progress_.SetPosition(percent))) return false;
                }
            }
            // Runs before the children are queued; swapping properties keeps the nodes in place,
            // so the queue still meets every folder.
            AdoptTempFolders(*folder);
            for (CFileNode* child = folder->GetFirstChild(); child; child = child->GetNextSibling())
                if (IsFolder(child->GetProperties())) queue.push_back(child);
        }
        return !Cancelled(progress_.Finish());
    }

    // Folders the scan found that a cancel left out of the tree.
    void FreeUnplaced() {
        // One node may be registered under more than one cluster, so sort and unique keep each
        // node once and none is freed twice.
        std::vector<CFileNode*> loose;
        for (const auto& [cluster, node] : builder_->FoldersByCluster())
            if (node != root_ && !node->GetParent()) loose.push_back(node);
        std::sort(loose.begin(), loose.end());
        loose.erase(std::unique(loose.begin(), loose.end()), loose.end());
        for (CFileNode* node : loose) DeleteTree(node);
    }

    void AddRawFiles(CFileSystemNode& root) {
        // Without a raw store or with an empty one there is nothing to add.
        if (!records_.rawStore || records_.rawStore->GetCount() == 0) return;
        const FatGeometry& g = builder_->GetGeometry();
        // The cluster-use bits of the listed files let the raw builder tell free clusters from
        // used ones.
        const CClusterUseBitMap used(&builder_->GetClusterUseBits(), g.dataStart,
                                     static_cast<uint8_t>(g.sectorsPerCluster), builder_->GetClusterCount());
        ListIterator candidates = records_.rawStore->GetIterator();
        TreeOwner<CFileSystemNode> raw =
            CRawTreeBuilder::BuildRawTree(&device_, candidates, &used, &progress_, false);
        // A raw tree without children is not added; TreeOwner frees it.
        if (raw && raw->GetFirstChild()) root.AddChild(raw.release());
    }

    const CFATSearchedPartitionInfo& candidate_;
    const FatScanRecords& records_;
    IStorageDevice& device_;
    IDIRBuildCallback& progress_;
    int language_;
    CFATTreeBuilder* builder_ = nullptr;
    CFileSystemNode* root_ = nullptr;
    CFileNode* lostFolders_ = nullptr;
};

}  // namespace

TreeOwner<CFileSystemNode> BuildCompleteFatTreeHere(const CFATSearchedPartitionInfo& candidate,
                                                    const FatScanRecords& records, IStorageDevice* device,
                                                    int index, IDIRBuildCallback* callback, int language) {
    // No device or a negative partition start gives no tree.
    if (!device || candidate.partitionStartSector < 0) return nullptr;
    CNullDIRBuildCallback quiet;
    // With no callback, a local quiet one serves; it lives as long as this call.
    CompleteBuild build(candidate, records, *device, callback ? *callback : quiet, language);
    return build.Run(index);
}

TreeOwner<CFileSystemNode> BuildCompleteFatTree(const CFATSearchedPartitionInfo& candidate,
                                                const FatScanRecords& records, IStorageDevice* device,
                                                int index, IDIRBuildCallback* callback, int language) {
    // Stays null when the worker fails or the build throws.
    TreeOwner<CFileSystemNode> result;
    try {
        platform::RunWorker([&] {
            // Running out of memory on a huge volume gives no tree, not a dead process.
            try {
                result = BuildCompleteFatTreeHere(candidate, records, device, index, callback, language);
            } catch (const std::exception&) {
                result.reset();
            }
        });
    } catch (const std::exception&) {
        return nullptr;  // the worker thread could not be started
    }
    return result;
}

}  // namespace keldrin::fat
