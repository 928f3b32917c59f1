// The properties of a file or folder found in an Ext2/3 inode.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/bytes/StateBytes.h"
#include "engine/model/FileSystemProperties.h"
#include "engine/model/StoredRunList.h"

namespace keldrin::ext2 {

class CExt2FileProperties final : public FileSystemProperties<kPropertiesExt2> {
  public:
    CExt2FileProperties() = default;
    // Everything, the stored runs copied (they are a few bytes).
    CExt2FileProperties(const CExt2FileProperties& other);
    CExt2FileProperties& operator=(const CExt2FileProperties&) = delete;

    // A volume gives one of these per inode: they come from the tree pool, like the nodes.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size) noexcept;

    uint32_t GetNameLength() const override { return static_cast<uint32_t>(name_.size()); }
    const char* GetName() const override { return name_.c_str(); }
    // A CExt2DataRunList of the stored extents; null for folders, files without data, links
    // kept in their inode and files with inline data.
    std::unique_ptr<IDataRunList> GetDataRunList() const override;
    // Keeps the low 8 bits; answers 1.
    uint32_t SetMark(uint32_t value) override {
        mark_ = static_cast<uint8_t>(value);
        return 1;
    }

    uint64_t GetLinkKey() const override { return manyNames_ ? inode_ : 0; }

    // Another name of this file (a hard link): a copy of everything but the name, freed on its
    // own, so each name is a node of its own. Both are marked as names of one inode.
    std::unique_ptr<CExt2FileProperties> AnotherName(std::string name);

    void SetName(std::string name) { name_ = std::move(name); }
    void SetStoredRuns(StoredRunList runs) { runs_ = std::move(runs); }
    const StoredRunList& GetStoredRuns() const { return runs_; }
    uint32_t GetInodeNumber() const { return inode_; }
    void SetInodeNumber(uint32_t inode) { inode_ = inode; }

    // A symbolic link: its data is its target. A target of fewer than 60 bytes is kept in the
    // inode, in place of block pointers; such a link has no runs, so its bytes are stored where
    // the runs would be.
    bool IsSymlink() const { return link_ == kLinkInBlocks || link_ == kLinkInInode; }
    void SetSymlinkInBlocks() { link_ = kLinkInBlocks; }
    void SetSymlinkInInode(std::string_view target) {
        runs_ = StoredRunList::FromBytes(reinterpret_cast<const uint8_t*>(target.data()), target.size(), 0);
        link_ = kLinkInInode;
    }
    // A file kept in its inode (ext4 inline data): its bytes are stored where the runs would be.
    void SetInlineData(std::span<const uint8_t> data) {
        runs_ = StoredRunList::FromBytes(data.data(), data.size(), 0);
        link_ = kInlineFile;
    }
    bool HasInlineData() const { return link_ == kInlineFile; }
    std::span<const uint8_t> InlineData() const {
        if (link_ != kInlineFile || runs_.IsEmpty()) return {};
        return {runs_.GetBytes(), runs_.GetSize()};
    }

    // The target of a link kept in its inode; empty for any other file.
    std::string_view InlineLinkTarget() const {
        if (link_ != kLinkInInode || runs_.IsEmpty()) return {};
        return {reinterpret_cast<const char*>(runs_.GetBytes()), runs_.GetSize()};
    }

    // Saved: name length (2), name, size (8), attributes (2), the three times (8 each), state (1),
    // a 4-byte 1 and the stored extents or a 4-byte 0; then the check state (1), the inode number
    // (4), the link kind (1) and the many-names flag (1), which the recovery's links and the
    // symbolic links need. Load answers null when the bytes end early.
    void Save(std::vector<uint8_t>& out) const override;
    static std::unique_ptr<CExt2FileProperties> Load(StateSource& in);

  private:
    static constexpr uint8_t kNotLink = 0;
    static constexpr uint8_t kLinkInBlocks = 1;
    static constexpr uint8_t kLinkInInode = 2;
    static constexpr uint8_t kInlineFile = 3;  // not a link: a file whose bytes are in the inode

    uint8_t link_ = kNotLink;  // fills the tail of the shared fields
    bool manyNames_ = false;   // the inode has other names in the tree
    std::string name_;
    StoredRunList runs_;
    uint32_t inode_ = 0;
};

// Seconds since 1970 (UTC) as FILETIME; 0 stays 0.
uint64_t Ext2TimeToFileTime(uint32_t seconds);

}  // namespace keldrin::ext2
