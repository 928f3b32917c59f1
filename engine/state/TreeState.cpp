/*
 * Writes and reads the file-tree section breadth-first. The writer walks a deque of folders and
 * emits one group of children per folder. The reader consumes one group per folder it dequeues, in
 * the same FIFO order, so the two stay in step only while both sides queue exactly the children
 * whose properties IsFolder accepts. Node bytes come from the nodes' own SaveNode and LoadNode,
 * and properties from Save and LoadProperties, each behind a 32-bit marker and a properties kind.
 * TreeProgress turns folder counts into callback positions on both sides.
 */
#include "engine/state/TreeState.h"

#include <deque>
#include <optional>
#include <vector>

#include "engine/ext2/Ext2FileProperties.h"
#include "engine/fat/FATFileProperties.h"
#include "engine/model/MyFileProperties.h"
#include "engine/model/SmallBlockPool.h"
#include "engine/ntfs/NTFSFileProperties.h"
#include "engine/raw/RAWFileProperties.h"
#include "engine/state/StateSections.h"

namespace keldrin {
namespace {

// Each node record starts with one of these markers. kEndOfGroup closes a folder's children and is
// written even for a folder with none, because the reader takes exactly one group per queued
// folder.
constexpr uint32_t kPlainNodeMarker = 0;
constexpr uint32_t kFileSystemNodeMarker = 1;
constexpr uint32_t kEndOfGroup = 0xFFFFFFFF;
// The writer hands its buffer to the stream once it reaches this size, and only at a group
// boundary, so the buffer holds about this much plus one folder's group rather than the whole
// tree.
constexpr size_t kGroupFlush = 256 * 1024;
// Stored bytes of a tree of about 150,000 files.
constexpr int64_t kOwnSlabFrom = 4 << 20;

// Positions 40 to 90 as folders go by: one step at a time at first, then by the share of folders
// done, q being the folders still queued.
class TreeProgress {
  public:
    TreeProgress(IDIRBuildCallback* callback, bool saving) : callback_(callback), saving_(saving) {}
    // Called once per dequeued folder, with the queue size taken before the pop. The first five
    // folders step the position from 41 to 45. After that, reading uses c*50/(c+q): for example,
    // 100 folders done and 100 queued gives 40 + 5000/200 = 65. A position is sent only when it is
    // above the highest so far, so the bar never moves back; with no callback nothing is counted.
    void Folder(size_t queued) {
        if (!callback_) return;
        ++folders_;
        int64_t position = 0;
        if (highest_ <= 44) {
            position = highest_ + 1;
        } else {
            const auto c = static_cast<int64_t>(folders_);
            const auto q = static_cast<int64_t>(queued);
            const int64_t divisor = saving_ ? 2 * q : c + q;
            position = divisor > 0 ? 40 + c * 50 / divisor : highest_;
        }
        if (position > highest_) {
            highest_ = position;
            callback_->SetPosition(position);
        }
    }

  private:
    IDIRBuildCallback* callback_;
    bool saving_;
    size_t folders_ = 0;
    // Starts at 40, so the first position sent is 41.
    int64_t highest_ = 40;
};

// Appends one node record: the marker, then the file-system node's own bytes when it is one, then
// the properties kind and bytes. The callers here pass only nodes that have properties, so they
// never write the -1 kind.
void AppendNode(const CFileNode* node, std::vector<uint8_t>& bytes) {
    StateAppender w(bytes);
    const bool fileSystem = node->IsFileSystemNode();
    w.U32(fileSystem ? kFileSystemNodeMarker : kPlainNodeMarker);
    if (fileSystem) static_cast<const CFileSystemNode*>(node)->SaveNode(w);
    const IFileProperties* p = node->GetProperties();
    w.U32(static_cast<uint32_t>(p ? p->GetPropertiesKind() : -1));
    if (p) p->Save(bytes);
}

}  // namespace

// Chooses the loader by the saved kind. An unknown kind marks the stream failed, so the caller's
// stream checks see it as damage.
std::unique_ptr<IFileProperties> LoadProperties(int kind, StateSource& in) {
    switch (kind) {
        case kPropertiesNtfs:
            return CNTFSFileProperties::Load(in);
        case kPropertiesFat:
            return fat::CFATFileProperties::Load(in);
        case kPropertiesExt2:
            return ext2::CExt2FileProperties::Load(in);
        case kPropertiesRaw:
            return CRAWFileProperties::Load(in);
        case kPropertiesMy:
            return CMyFileProperties::Load(in);
        default:
            in.Fail();
            return nullptr;
    }
}

bool WriteTreeSection(IRSData& out, const CFileSystemNode* root, IDIRBuildCallback* callback) {
    if (!root || !root->GetProperties()) return false;
    if (!out.BeginSection(kFileTreeSection)) return false;
    // Bytes collect here and go out in pieces of about kGroupFlush; the root's record comes first,
    // outside any group.
    std::vector<uint8_t> bytes;
    AppendNode(root, bytes);
    TreeProgress progress(callback, true);
    std::deque<const CFileNode*> queue{root};
    std::vector<const CFileNode*> children;
    while (!queue.empty()) {
        const CFileNode* folder = queue.front();
        progress.Folder(queue.size());
        queue.pop_front();
        children.clear();
        // Children are gathered first because the sibling list only runs forward, and they must be
        // written last to first.
        for (const CFileNode* c = folder->GetFirstChild(); c; c = c->GetNextSibling()) children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            const CFileNode* child = *it;
            // A node without properties cannot be read back; it and its subtree stay out.
            if (!child->GetProperties()) continue;
            AppendNode(child, bytes);
            // Only folders are queued, by the same IsFolder test the reader applies to the
            // properties it loads. A folder queued on one side but not the other would shift every
            // later group.
            if (IsFolder(child->GetProperties())) queue.push_back(child);
            if (callback) callback->IsCancelled();
        }
        StateAppender(bytes).U32(kEndOfGroup);
        if (bytes.size() >= kGroupFlush) {
            if (!out.Write(bytes.data(), bytes.size())) return false;
            bytes.clear();
        }
    }
    return out.Write(bytes.data(), bytes.size()) && out.EndSection();
}

TreeOwner<CFileSystemNode> ReadTreeSection(IRSData& in, IDIRBuildCallback* callback) {
    if (!in.BeginSection(kFileTreeSection)) return nullptr;
    // A large tree takes a node and properties per file from a slab of this thread's, without the
    // pool's lock. A small one shares the pool's slab: a fresh slab for each would cost more.
    std::optional<SmallBlockPool::ThreadCache> cache;
    // The cache lives until the function returns, so every node of a large tree, the root
    // included, comes from it.
    if (in.GetSectionLength() >= kOwnSlabFrom) cache.emplace(TreePool());
    if (in.U32() != kFileSystemNodeMarker) {
        in.Fail();
        return nullptr;
    }
    TreeOwner<CFileSystemNode> root(CreateRootNode());
    if (!root || !root->LoadNode(in)) return nullptr;
    // The saved root's properties are read past; the top always gets fresh "Root" ones.
    if (!LoadProperties(static_cast<int>(in.U32()), in)) return nullptr;

    TreeProgress progress(callback, false);
    std::deque<CFileNode*> queue{root.get()};
    while (!queue.empty()) {
        CFileNode* folder = queue.front();
        progress.Folder(queue.size());
        queue.pop_front();
        for (;;) {
            // Ok() is checked before the marker is trusted, so bytes that end early stop the loop
            // instead of being read as a marker.
            const uint32_t marker = in.U32();
            if (!in.Ok()) return nullptr;
            if (marker == kEndOfGroup) break;
            // The node stays in a TreeOwner until AddChild takes it, so an early return does not
            // leave it attached to nothing.
            TreeOwner<CFileNode> node;
            if (marker == kPlainNodeMarker) {
                node.reset(CreateFileNode());
            } else if (marker == kFileSystemNodeMarker) {
                CFileSystemNode* fileSystem = CreateFileSystemNode();
                node.reset(fileSystem);
                if (fileSystem && !fileSystem->LoadNode(in)) return nullptr;
            } else {
                in.Fail();
                return nullptr;
            }
            if (!node) return nullptr;
            std::unique_ptr<IFileProperties> properties = LoadProperties(static_cast<int>(in.U32()), in);
            if (!properties) return nullptr;
            node->SetProperties(properties.release());
            CFileNode* child = node.release();
            folder->AddChild(child);
            if (IsFolder(child->GetProperties())) queue.push_back(child);
            if (callback) callback->IsCancelled();
        }
    }
    // The tree is returned only if the section also closes cleanly.
    if (!in.EndSection()) return nullptr;
    return root;
}

}  // namespace keldrin
