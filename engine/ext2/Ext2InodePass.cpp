#include "engine/ext2/Ext2InodePass.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "engine/bytes/LeReader.h"
#include "engine/ext2/Ext2BlockMapper.h"
#include "engine/ext2/Ext2ExtentTree.h"
#include "engine/ext2/Ext2FileProperties.h"
#include "engine/ext2/Ext2Gc.h"
#include "engine/ext2/Ext2InlineData.h"
#include "engine/ext2/Ext2Journal.h"
#include "engine/ext2/Ext2Layout.h"
#include "engine/model/FileTree.h"
#include "engine/model/TwoEndedWork.h"
#include "shared/Log.h"

namespace keldrin::ext2 {
namespace {

// Below this many inodes a second thread costs more than it saves.
constexpr uint64_t kParallelInodes = 32768;

// Symbolic links kept inside the inode, and devices, pipes and sockets, have no data blocks.
bool HasDataBlocks(const CExt2Inode& inode) {
    const uint16_t type = inode.Type();
    if (type == kModeRegular) return true;
    if (type == kModeSymlink) return inode.AllocatedSectors() != 0;
    return false;
}

// A symbolic link keeps its target in the inode, in place of the 15 block pointers, when no
// block is counted for it besides an extended-attribute block.
bool TargetInInode(const CExt2FileSystem& fs, const CExt2Inode& inode) {
    if (inode.UsesExtents() || inode.HasInlineData()) return false;
    const uint32_t attributeSectors =
        LeReader(inode.bytes).U32(kIFileAcl) != 0 ? fs.BlockSize() / kSectorSize : 0;
    return inode.Type() == kModeSymlink && inode.AllocatedSectors() == attributeSectors;
}

// That target: its size's bytes; a deleted link has lost its size but not its text, which ends
// with a zero.
std::string_view InodeTarget(const CExt2FileSystem& fs, const CExt2Inode& inode) {
    constexpr size_t kTargetBytes = size_t{4} * kBlockPointers;
    const auto* text = reinterpret_cast<const char*>(inode.bytes.data()) + kIBlock;
    const uint64_t size = inode.Size(fs.HasLargeFiles());
    return {text, size != 0 ? static_cast<size_t>(std::min<uint64_t>(size, kTargetBytes))
                            : ::strnlen(text, kTargetBytes)};
}

// Every inode gets this name until an entry names it: composed in place, without temporaries.
std::string InodeName(uint32_t inode) {
    char text[24] = "Inode_";
    const auto end = std::to_chars(text + 6, text + sizeof text, inode).ptr;
    return std::string(text, end);
}

// The inodes of the pass in one group.
struct GroupInodes {
    uint64_t first;
    uint64_t last;  // inclusive
};

enum class GroupEnd {
    kDone,
    kStopped,  // cancelled
    kEnded,    // an inode table outside the device, or past the last group: the pass ends here
    kFailed,   // an exception (out of memory), kept beside it
};

// Polls goOn every 4096 inodes (not at the group's first one, which its caller polls for).
template <typename GoOn>
GroupEnd ReadGroup(CExt2InodeWalker& walker, InodeReader& reader, GroupInodes inodes, const GoOn& goOn,
                   std::exception_ptr& error) {
    for (uint64_t n = inodes.first; n <= inodes.last; ++n) {
        if (n != inodes.first && (n & 0xFFF) == 0 && !goOn()) return GroupEnd::kStopped;
        if (n == kRootInode) continue;
        CExt2Inode inode;
        const InodeRead read = walker.Read(static_cast<uint32_t>(n), inode);
        if (read == InodeRead::kEnded) return GroupEnd::kEnded;
        if (read == InodeRead::kUnreadable) continue;
        try {
            reader.AddInode(inode);
        } catch (...) {
            error = std::current_exception();
            return GroupEnd::kFailed;
        }
    }
    return GroupEnd::kDone;
}

// Where the pass starts and ends: the reserved inodes before the first ordinary one are left out
// (the root is read on its own).
struct PassRange {
    uint64_t first;
    uint64_t last;
    uint64_t firstGroup;
    uint64_t lastGroup;

    explicit PassRange(const CExt2FileSystem& fs)
        : first(std::max<uint32_t>(std::min<uint32_t>(fs.SuperBlock().FirstInode(), kGoodOldFirstIno), 1)),
          last(fs.InodesCount()),
          firstGroup((first - 1) / fs.InodesPerGroup()),
          lastGroup(last >= first ? (last - 1) / fs.InodesPerGroup() : firstGroup) {}
    bool Empty() const { return last < first; }
    GroupInodes Of(const CExt2FileSystem& fs, uint64_t group) const {
        const uint64_t perGroup = fs.InodesPerGroup();
        return {std::max(first, group * perGroup + 1), std::min(last, (group + 1) * perGroup)};
    }
};

bool ReadSequential(const CExt2FileSystem& fs, const PassRange& range, InodeTables& tables,
                    std::vector<bool>* blockBits, IDIRBuildCallback& callback) {
    InodeReader reader(fs, tables, blockBits);
    CExt2InodeWalker walker(fs);
    const auto goOn = [&callback] { return callback.IsCancelled() != kCancelled; };
    for (uint64_t group = range.firstGroup; !range.Empty() && group <= range.lastGroup; ++group) {
        if (group != range.firstGroup) callback.Step(1);
        if (!goOn()) return false;
        std::exception_ptr error;
        const GroupEnd end = ReadGroup(walker, reader, range.Of(fs, group), goOn, error);
        if (end == GroupEnd::kStopped) return false;
        if (end == GroupEnd::kFailed) std::rethrow_exception(error);
        if (end == GroupEnd::kEnded) break;
    }
    callback.Finish();
    return true;
}

// Tables whose nodes went into no tree: the nodes still held are freed with them.
struct OwnedTables {
    InodeTables tables;
    ~OwnedTables() {
        for (auto& [inode, node] : tables.files)
            if (node) DeleteTree(node);
        for (FolderRecord& folder : tables.folders)
            if (folder.node) DeleteTree(folder.node);
    }
};

// Moves entries [from, to) of the helper's tables to the end of tables, the names with them.
struct TableMarks {
    size_t files = 0;
    size_t folders = 0;
    size_t names = 0;
};

void MoveEntries(InodeTables& from, const TableMarks& begin, const TableMarks& end, InodeTables& to) {
    for (size_t i = begin.files; i < end.files; ++i) {
        to.files.push_back(from.files[i]);
        from.files[i].second = nullptr;
    }
    for (size_t i = begin.folders; i < end.folders; ++i) {
        to.folders.push_back(from.folders[i]);
        from.folders[i].node = nullptr;
    }
    for (size_t i = begin.names; i < end.names; ++i) {
        NameRecord record = from.names[i];
        const size_t offset = to.nameText.size();
        to.nameText.append(from.nameText, record.NameOffset(), record.nameLength);
        record.SetNameOffset(offset);
        to.names.push_back(record);
    }
}

TableMarks MarksOf(const InodeTables& tables) {
    return {tables.files.size(), tables.folders.size(), tables.names.size()};
}

// The calling thread reads groups from the front into tables, a helper from the back into tables
// of its own (TwoEndedRead). The end of the pass (an inode table outside the device, an
// exception) counts where it lies in group order, so the groups after it are dropped as one
// thread would never have read them.
bool ReadParallel(const CExt2FileSystem& fs, const PassRange& range, InodeTables& tables,
                  IDIRBuildCallback& callback) {
    const uint64_t count = range.lastGroup - range.firstGroup + 1;
    struct Group {
        GroupEnd end = GroupEnd::kDone;
        std::exception_ptr error;
    };
    std::vector<Group> groups(count);
    TwoEndedRead<TableMarks> read(count, *fs.Device());
    const CExt2FileSystem frontFs(fs, &read.Device());
    const CExt2FileSystem backFs(fs, &read.Device());
    OwnedTables back;
    back.tables.Reserve(fs.InodesCount() / 2);

    std::atomic<uint64_t> endsAt = count;  // the first group that ended the pass
    const auto endAt = [&endsAt](uint64_t group) {
        uint64_t seen = endsAt.load();
        while (group < seen && !endsAt.compare_exchange_weak(seen, group)) {
        }
    };
    const auto readBack = [&](TwoEndedRead<TableMarks>& side) {
        GcThreadScope collectorThread;
        InodeReader reader(backFs, back.tables, nullptr);
        CExt2InodeWalker walker(backFs);
        const auto goOn = [&side] { return !side.Stopped(); };
        uint64_t g = 0;
        while (side.Take(false, g)) {
            if (g > endsAt.load()) continue;
            Group& group = groups[g];
            const TableMarks begin = MarksOf(back.tables);
            group.end = ReadGroup(walker, reader, range.Of(backFs, range.firstGroup + g), goOn, group.error);
            side.HelperRead(g, begin, MarksOf(back.tables));
            if (group.end == GroupEnd::kStopped) break;
            if (group.end != GroupEnd::kDone) endAt(g);
            side.Done();
        }
    };
    uint64_t reported = 0;
    const auto report = [&] {
        const uint64_t now = read.DoneSoFar();
        if (now > reported) callback.Step(static_cast<int64_t>(now - reported));
        reported = now;
    };
    const auto readFront = [&](TwoEndedRead<TableMarks>& side) {
        const auto goOn = [&] {
            report();
            if (callback.IsCancelled() == kCancelled) side.Cancel();
            return !side.Stopped();
        };
        InodeReader reader(frontFs, tables, nullptr);
        CExt2InodeWalker walker(frontFs);
        uint64_t g = 0;
        while (goOn() && side.Take(true, g)) {
            Group& group = groups[g];
            group.end = ReadGroup(walker, reader, range.Of(frontFs, range.firstGroup + g), goOn, group.error);
            if (group.end == GroupEnd::kStopped) break;
            side.Done();
            if (group.end != GroupEnd::kDone) {
                // Nothing after this group counts: the helper may stop.
                endAt(g);
                side.Stop();
                break;
            }
        }
    };
    const auto poll = [&] {
        report();
        return callback.IsCancelled() != kCancelled;
    };
    switch (read.Run(readBack, readFront, poll)) {
        case TwoEndedRead<TableMarks>::Outcome::kNoThread:
            return ReadSequential(fs, range, tables, nullptr, callback);
        case TwoEndedRead<TableMarks>::Outcome::kCancelled:
            return false;
        case TwoEndedRead<TableMarks>::Outcome::kRead:
            break;
    }
    const uint64_t last = endsAt.load();
    read.ForHelperItems(last, [&](const TableMarks& begin, const TableMarks& end) {
        MoveEntries(back.tables, begin, end, tables);
    });
    if (last < count && groups[last].end == GroupEnd::kFailed) std::rethrow_exception(groups[last].error);
    callback.Finish();
    return true;
}

}  // namespace

bool InodeUsable(const CExt2FileSystem& fs, const CExt2Inode& inode) {
    if (inode.Mode() == 0) return false;
    // i_block holds an extent tree or data, not pointers: the tree's entries are checked as read.
    if (inode.UsesExtents() || inode.HasInlineData()) return true;
    // The direct pointers and the single indirect one, as far as the size needs them.
    const uint64_t checked =
        std::min<uint64_t>(inode.Size(fs.HasLargeFiles()) / fs.BlockSize(), kDirectPointers + 1);
    for (uint64_t i = 0; i < checked; ++i)
        if (inode.Block(static_cast<int>(i)) >= fs.BlocksCount()) return false;
    return true;
}

void InodeTables::Reserve(uint64_t inodes) {
    constexpr uint64_t kMostReserved = uint64_t{1} << 22;
    const auto n = static_cast<size_t>(std::min(inodes, kMostReserved));
    try {
        files.reserve(n);
        names.reserve(n + n / 8);
        nameText.reserve(n * 16);
    } catch (const std::bad_alloc&) {
    }
}

uint32_t InodeReader::FillNames(const CExt2Inode& directory, uint32_t folder) {
    uint32_t parent = kRootInode;
    CExt2DirIterator walk(fs_, directory, true);
    CExt2DirEntry entry;
    while (walk.Next(entry)) {
        if (entry.name == "." || entry.name == "..") {
            if (!entry.deleted && entry.secondInDirectory && entry.name == "..") parent = entry.inode;
            continue;
        }
        if (entry.inode == directory.number || entry.inode == kRootInode) continue;
        const size_t offset = tables_.nameText.size();
        if (offset > NameRecord::kMaxNameOffset) throw std::bad_alloc();
        AppendEntryName(tables_.nameText, entry.name);
        const size_t length = tables_.nameText.size() - offset;
        if (length != 0)
            tables_.names.emplace_back(folder, entry.inode, offset, static_cast<uint16_t>(length),
                                       entry.deleted);
    }
    return parent;
}

StoredRunList InodeReader::BuildExtents(const CExt2Inode& inode, bool& sparse, uint64_t& size,
                                        uint8_t& state) {
    sparse = false;
    if (!HasDataBlocks(inode)) return {};
    CExt2BlockMapper mapper(fs_, inode);
    const uint64_t blocks =
        std::min<uint64_t>((size + fs_.BlockSize() - 1) / fs_.BlockSize(), mapper.AddressableBlocks());
    runs_.Clear();
    uint64_t real = 0;
    uint64_t dataEnd = 0;  // the blocks up to the last one that is not a hole
    const uint64_t most = fs_.DeviceBlocks();
    for (uint64_t k = 0; k < blocks;) {
        uint64_t run = 1;
        const uint64_t block = mapper.MapRun(k, run);
        run = std::min(std::max<uint64_t>(run, 1), blocks - k);
        if (block == 0) {
            runs_.Add(0, run);
            k += run;
            continue;
        }
        // No file holds more blocks than the device: pointers that say otherwise are damage.
        real += run;
        if (real > most) break;
        runs_.Add(block, run);
        if (blockBits_)
            for (uint64_t b = block; b < block + run && b < blockBits_->size(); ++b) (*blockBits_)[b] = true;
        k += run;
        dataEnd = k;
    }
    sparse = runs_.HasHoles();
    // Holes may run past a sparse file's last block, but a size the volume could not hold is damage:
    // it is cut to the end of the last block, and the holes after that go.
    if (size <= most * fs_.BlockSize()) return StoredRunList::FromExtents(runs_.Runs());
    size = CapFileSize(size, std::min(size, dataEnd * fs_.BlockSize()), state);
    std::vector<Extent> runs = runs_.Runs();
    while (!runs.empty() && runs.back().start == 0) runs.pop_back();
    sparse = std::any_of(runs.begin(), runs.end(), [](const Extent& run) { return run.start == 0; });
    return StoredRunList::FromExtents(runs);
}

void InodeReader::AddInode(const CExt2Inode& inode) {
    if (!InodeUsable(fs_, inode)) {
        // An empty slot is no structure; one in use whose pointers leave the volume is damage.
        if (inode.Mode() != 0)
            DebugTrace("Ext2: inode %u at byte %lld rejected: a block pointer lies outside the volume",
                       inode.number, static_cast<long long>(fs_.InodeOffset(inode.number)));
        return;
    }
    const bool folder = inode.IsDirectory();
    auto properties = std::make_unique<CExt2FileProperties>();
    properties->SetName(InodeName(inode.number));
    properties->SetFileSize(inode.Size(fs_.HasLargeFiles()));
    properties->SetTimes(Ext2TimeToFileTime(inode.ChangeTime()), Ext2TimeToFileTime(inode.ModificationTime()),
                         Ext2TimeToFileTime(inode.AccessTime()));
    properties->SetState(inode.DeletionTime() != 0 ? kStateDeleted : 0);
    properties->SetInodeNumber(inode.number);
    uint32_t parent = kRootInode;
    if (folder) {
        properties->SetAttributes(kAttrFolder);
        parent = FillNames(inode, inode.number);
    } else if (TargetInInode(fs_, inode)) {
        properties->SetSymlinkInInode(InodeTarget(fs_, inode));
    } else if (inode.HasInlineData() && !inode.UsesExtents()) {
        const std::vector<uint8_t> data = InlineFileData(inode, properties->GetFileSize());
        properties->SetInlineData(data);
        if (data.size() < properties->GetFileSize()) {
            // The attribute is gone or short: only what the inode holds is there.
            uint8_t state = properties->GetState();
            properties->SetFileSize(CapFileSize(properties->GetFileSize(), data.size(), state));
            properties->SetState(state);
        }
        if (inode.Type() == kModeSymlink)
            properties->SetSymlinkInInode(
                std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    } else {
        bool sparse = false;
        uint64_t size = properties->GetFileSize();
        uint8_t state = properties->GetState();
        properties->SetStoredRuns(BuildExtents(inode, sparse, size, state));
        properties->SetFileSize(size);
        properties->SetState(state);
        if (sparse) properties->SetAttributes(kAttrSparse);
        if (inode.Type() == kModeSymlink) properties->SetSymlinkInBlocks();
        // ext4 empties the extent tree of what it deletes: the record no longer knows its data.
        if ((state & kStateDeleted) && inode.UsesExtents() &&
            ExtentRootEntries(std::span<const uint8_t>(inode.bytes).subspan(kIBlock, kInlineBlockBytes)) == 0)
            properties->SetState(state | kStateNoData);
    }
    CFileNode* node = CreateFileNode();
    if (!node) throw std::bad_alloc();
    node->SetProperties(properties.release());
    if (folder)
        tables_.folders.push_back(FolderRecord{inode.number, node, parent});
    else
        tables_.files.emplace_back(inode.number, node);
}

void InodeReader::RestoreFrom(const CExt2Inode& copy, CExt2FileProperties& file) {
    bool sparse = false;
    uint64_t size = copy.Size(fs_.HasLargeFiles());
    uint8_t state = static_cast<uint8_t>(file.GetState() & ~kStateNoData);
    file.SetStoredRuns(BuildExtents(copy, sparse, size, state));
    file.SetFileSize(size);
    file.SetState(state);
    if (sparse) file.SetAttributes(kAttrSparse);
}

void InodeReader::FillNamesFromCopies(const CExt2Inode& directory, uint32_t folder,
                                      const CExt2JournalCopies& journal) {
    const auto deleted = [this](uint32_t inode) {
        const auto file = std::lower_bound(tables_.files.begin(), tables_.files.end(), inode,
                                           [](const auto& f, uint32_t n) { return f.first < n; });
        if (file != tables_.files.end() && file->first == inode && file->second)
            return (file->second->GetProperties()->GetState() & kStateDeleted) != 0;
        const auto dir = std::lower_bound(tables_.folders.begin(), tables_.folders.end(), inode,
                                          [](const FolderRecord& f, uint32_t n) { return f.inode < n; });
        return dir != tables_.folders.end() && dir->inode == inode &&
               (dir->node->GetProperties()->GetState() & kStateDeleted) != 0;
    };
    const auto add = [&](uint32_t inode, std::string_view name) {
        if (inode == 0 || inode > fs_.InodesCount() || inode == folder || name.empty() || name == "." ||
            name == ".." || !deleted(inode))
            return;
        const size_t offset = tables_.nameText.size();
        if (offset > NameRecord::kMaxNameOffset) throw std::bad_alloc();
        AppendEntryName(tables_.nameText, name);
        const size_t decoded = tables_.nameText.size() - offset;
        if (decoded != 0)
            tables_.names.emplace_back(folder, inode, offset, static_cast<uint16_t>(decoded), true);
    };
    if (directory.HasInlineData() && !directory.UsesExtents()) {
        // A folder kept in its inode: its older entries are in older copies of the inode.
        for (const CExt2Inode& copy :
             journal.OlderInodes(fs_, directory.number, LeReader(directory.bytes).U32(kIGeneration))) {
            if (!copy.HasInlineData() || copy.UsesExtents()) continue;
            CExt2DirIterator walk(fs_, copy);
            CExt2DirEntry entry;
            while (walk.Next(entry)) add(entry.inode, entry.name);
        }
        return;
    }
    const uint32_t blockSize = fs_.BlockSize();
    CExt2BlockMapper mapper(fs_, directory);
    const uint64_t blocks = std::min<uint64_t>({(directory.SizeLow() + uint64_t{blockSize} - 1) / blockSize,
                                                fs_.DeviceBlocks(), mapper.AddressableBlocks()});
    GcBytes copy = AllocateGcBytes(blockSize);
    const LeReader bytes(std::span<const uint8_t>(copy.get(), blockSize));
    for (uint64_t k = 0; k < blocks;) {
        uint64_t run = 1;
        const uint64_t first = mapper.MapRun(k, run);
        run = std::min(std::max<uint64_t>(run, 1), blocks - k);
        k += run;
        for (uint64_t b = first; first != 0 && b < first + run; ++b) {
            for (const uint64_t location : journal.CopiesOf(b)) {
                if (fs_.ReadBlocks(copy.get(), location, 1) != BlockRead::kRead) continue;
                // The records as they stood: a damaged one ends the block.
                for (uint32_t at = 0; at + kDirEntryHeader <= blockSize;) {
                    const uint32_t inode = bytes.U32(at + kDirInode);
                    const uint32_t length = bytes.U16(at + kDirRecLen);
                    const uint32_t nameLength = bytes.U8(at + kDirNameLen);
                    if (length % kDirRecordAlign != 0 || length < DirRecordLength(nameLength) ||
                        length > blockSize - at)
                        break;
                    const std::span<const uint8_t> raw = bytes.Sub(at + kDirName, nameLength);
                    const std::string_view name(reinterpret_cast<const char*>(raw.data()), raw.size());
                    at += length;
                    add(inode, name);
                }
            }
        }
    }
}

bool ReadAllInodes(const CExt2FileSystem& fs, InodeTables& tables, std::vector<bool>* blockBits,
                   IDIRBuildCallback& callback, int threads) {
    const PassRange range(fs);
    if (threads <= 0) threads = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    // Marking the blocks of files is left to one thread: the bits share their words.
    if (threads >= 2 && !blockBits && !range.Empty() && range.lastGroup > range.firstGroup &&
        range.last - range.first >= kParallelInodes)
        return ReadParallel(fs, range, tables, callback);
    return ReadSequential(fs, range, tables, blockBits, callback);
}

}  // namespace keldrin::ext2
