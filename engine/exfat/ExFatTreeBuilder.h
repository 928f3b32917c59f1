// The tree of an exFAT volume from its root folder down: live and deleted entry sets, folders
// breadth-first, each file with the clusters that hold its data.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_set>

#include "engine/exfat/ExFatFileSystem.h"
#include "engine/model/FileNode.h"
#include "engine/model/FileSystemNode.h"
#include "engine/model/ProgressCallbacks.h"

namespace keldrin::exfat {

class CExFatTreeBuilder {
  public:
    // fs must outlive the builder; callback may be null.
    CExFatTreeBuilder(CExFatFileSystem& fs, IDIRBuildCallback* callback);

    // The file-system node "<index + 1> EXFAT" at the cluster heap, with everything the folders
    // reach below it. Null when cancelled or out of memory; the caller owns the result.
    CFileSystemNode* Build(int index);

    // The root node alone, for builders that hang folders under it themselves.
    CFileSystemNode* CreateRootNode(int index) const;
    // Parses the entries of one folder's bytes into parent, queueing the folders found; used by
    // the complete build for folders the scan found. Answers the files and folders added.
    size_t ParseEntries(std::span<const uint8_t> bytes, CFileNode* parent, uint32_t parentCluster);
    // Walks the queued folders (and the folders they hold); false when cancelled.
    bool WalkQueued();
    // Marks a folder's first cluster as read, so no other entry reads it again; false when it was.
    bool ClaimFolder(uint32_t cluster) { return folders_.insert(cluster).second; }
    const std::unordered_set<uint32_t>& ClaimedFolders() const { return folders_; }
    // From now on every cluster read as folder content is noted, for WasRead.
    void TrackReadClusters() { read_.assign(size_t{fs_.Geometry().clusterCount} + 2, false); }
    bool WasRead(uint32_t cluster) const { return cluster < read_.size() && read_[cluster]; }
    void MarkRead(uint32_t cluster) {
        if (cluster < read_.size()) read_[cluster] = true;
    }

  private:
    struct Pending {
        CFileNode* node;
        uint32_t firstCluster;
        uint64_t length;
        bool noFatChain;
        bool deleted;
    };
    void AddEntrySet(const struct ExFatEntrySet& set, CFileNode* parent, uint32_t parentCluster);
    void NoteRead(const ExFatRuns& runs, uint64_t bytes);

    CExFatFileSystem& fs_;
    IDIRBuildCallback* callback_;
    CNullDIRBuildCallback quiet_;
    std::unordered_set<uint32_t> folders_;
    std::vector<Pending> queue_;
    size_t next_ = 0;
    std::vector<uint8_t> buffer_;
    std::vector<bool> read_;  // index = cluster; empty unless tracked
};

}  // namespace keldrin::exfat
