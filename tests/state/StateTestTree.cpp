/*
 * Builds a large, fixed tree of file nodes for the state tests, and turns any tree into text
 * lines. MakeStateTestTree puts four volumes under one root, NTFS, FAT32, EXT3 and raw, each with
 * files/4 entries. Names, sizes, times, states, runs and extra records vary with each entry's
 * index. It then toggles checks on some nodes and on the raw volume, and recomputes statistics.
 * DescribeTree walks a tree depth-first and writes one line per node of its depth, volume data and
 * properties, so two trees give equal lists only when all those fields agree.
 */
#include "tests/state/StateTestTree.h"

#include <cstdio>

#include "engine/ext2/Ext2FileProperties.h"
#include "engine/fat/FATFileProperties.h"
#include "engine/model/MyFileProperties.h"
#include "engine/model/TreeWalk.h"
#include "engine/ntfs/NTFSFileProperties.h"
#include "engine/raw/RAWFileProperties.h"

namespace keldrin::testing {
namespace {

// Makes a plain or file-system node, gives it the properties, hangs it under parent, and returns
// it so it can become a parent in turn.
CFileNode* Add(CFileNode* parent, IFileProperties* properties, bool fileSystem = false) {
    CFileNode* node = fileSystem ? CreateFileSystemNode() : CreateFileNode();
    node->SetProperties(properties);
    parent->AddChild(node);
    return node;
}

// Folder properties of the shared kind, used for the volume nodes.
CMyFileProperties* Folder(const std::string& name) {
    MyFileRecord record;
    record.SetName(name);
    record.attributes = kAttrFolder;
    return new CMyFileProperties(record);
}

// Each volume gets 8 as the second location value, which DescribeTree prints as sectors per
// cluster, and its name as its display name.
CFileSystemNode* Volume(CFileSystemNode* root, const std::string& name, int type, int64_t first) {
    auto* node = static_cast<CFileSystemNode*>(Add(root, Folder(name), true));
    node->SetFileSystemType(type);
    node->SetVolumeLocation(first, 8);
    node->SetDisplayName(name);
    return node;
}

// Two extents: the one given, and one of length 3 starting 1000 later. Runs(105, 6) gives start
// 105 length 6, then start 1105 length 3.
StoredRunList Runs(uint64_t start, uint64_t length) {
    return StoredRunList::FromExtents({Extent{start, length}, Extent{start + 1000, 3}});
}

// Multiples of 7 are deleted, other multiples of 11 are lost and deleted, and the rest are 0. So 0
// and 77 give kStateDeleted, and 22 gives both flags.
uint8_t StateOf(int i) {
    return static_cast<uint8_t>(i % 7 == 0 ? kStateDeleted : i % 11 == 0 ? kStateLost | kStateDeleted : 0);
}

// Writes two lowercase hex digits per byte; the three-char buffer holds them plus the terminator.
std::string Hex(const uint8_t* bytes, size_t size) {
    std::string text;
    char two[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        text += two;
    }
    return text;
}

}  // namespace

TreeOwner<CFileSystemNode> MakeStateTestTree(int files) {
    TreeOwner<CFileSystemNode> root(CreateRootNode());
    // Integer division drops the remainder: 10 files give 2 entries per volume.
    const int perVolume = files / 4;

    CFileSystemNode* ntfs = Volume(root.get(), "1 NTFS", kFsNtfs, 2048);
    CFileNode* folder = ntfs;
    // Every 500th entry, from entry 0, is a folder, and the following entries go inside it.
    // Folders therefore nest one inside the last rather than sitting side by side.
    for (int i = 0; i < perVolume; ++i) {
        NTFSPropertiesRecord r;
        const bool isFolder = i % 500 == 0;
        const std::string name = (isFolder ? "dir" : "file") + std::to_string(i) + (i % 3 ? ".txt" : ".doc");
        r.name = name;
        // Odd entries add 2^33, so their sizes exceed 32 bits.
        r.size = isFolder ? 0 : uint64_t(i) * 37 + (uint64_t{1} << 33) * (i % 2);
        r.attributes = isFolder ? kAttrFolder : (i % 5 ? kAttrArchive : kAttrArchive | kAttrCompressed);
        r.creationTime = 130000000000000000ULL + i;
        r.modificationTime = r.creationTime + 10;
        r.accessTime = r.creationTime + 20;
        r.state = StateOf(i);
        r.recordSector = 4096 + 2 * i;
        if (!isFolder)
            r.storedRuns = i % 13 == 0
                               ? StoredRunList::FromExtents({Extent{uint64_t(r.recordSector), 1}}, 0x98)
                               : Runs(100 + i, 1 + i % 9);
        // Every 97th entry, folders included, carries two extension records.
        if (i % 97 == 0)
            r.extensionRecords = {{int64_t(9000 + i), uint64_t(i)}, {int64_t(9100 + i), uint64_t(i + 1)}};
        r.manyNames = i % 31 == 0;
        std::unique_ptr<CNTFSFileProperties> p = CNTFSFileProperties::InitFromRecord(r);
        CFileNode* node = Add(folder, p.release());
        if (isFolder) folder = node;
        // Every 89th file also gets a second node in the same folder. It shares the file's size,
        // attributes and record sector and is named with a suffix after a colon.
        if (i % 89 == 0 && !isFolder) {
            NTFSPropertiesRecord s;
            s.size = r.size;
            s.attributes = r.attributes;
            s.recordSector = r.recordSector;
            s.storedRuns = Runs(7, 1);
            const std::string streamName = name + ":Zone.Identifier";
            s.name = streamName;
            s.streamCharacters = 15;
            Add(folder, CNTFSFileProperties::InitFromRecord(s).release());
        }
    }

    CFileSystemNode* fat = Volume(root.get(), "2 FAT32", kFsFat32, 63);
    folder = fat;
    for (int i = 0; i < perVolume; ++i) {
        // FAT folders fall every 400 entries, and StateOf(i + 1) shifts which entries are deleted
        // or lost.
        const bool isFolder = i % 400 == 0;
        auto* p = new fat::CFATFileProperties((isFolder ? "DIR" : "FILE") + std::to_string(i) + ".TXT",
                                              isFolder ? 0 : uint64_t(i) * 3,
                                              isFolder ? kAttrFolder : kAttrArchive);
        p->SetTimes(120000000000000000ULL + i, 120000000000000000ULL, 0);
        p->SetState(StateOf(i + 1));
        p->SetFirstCluster(2 + i);
        // Folders name cluster 2 as parent; files have none.
        p->SetParentCluster(isFolder ? 2 : fat::kNoCluster);
        // Files at multiples of 6 get no stored runs.
        if (!isFolder && i % 6) p->SetStoredRuns(Runs(i, 4));
        CFileNode* node = Add(folder, p);
        if (isFolder) folder = node;
    }

    CFileSystemNode* ext2 = Volume(root.get(), "3 EXT3", kFsExt3, 1);
    folder = ext2;
    for (int i = 0; i < perVolume; ++i) {
        // EXT3 folders fall every 300 entries, with states shifted by two.
        const bool isFolder = i % 300 == 0;
        auto p = std::make_unique<ext2::CExt2FileProperties>();
        p->SetName((isFolder ? "d" : "f") + std::to_string(i));
        p->SetFileSize(isFolder ? 0 : uint64_t(i) * 11);
        p->SetAttributes(isFolder ? kAttrFolder : i % 4 ? 0 : kAttrSparse);
        p->SetTimes(130000000000000000ULL, 130000000000000001ULL + i, 130000000000000002ULL);
        p->SetState(StateOf(i + 2));
        p->SetInodeNumber(static_cast<uint32_t>(12 + i));
        // Entries at 7, 57, 107 and so on get an inline link target and no runs; other files get
        // runs.
        if (i % 50 == 7) {
            p->SetSymlinkInInode("../target/" + std::to_string(i));
        } else if (!isFolder) {
            p->SetStoredRuns(Runs(500 + i, 2));
        }
        std::unique_ptr<ext2::CExt2FileProperties> link;
        // Entries at 5, 82, 159 and so on get a second name from AnotherName, added as its own
        // node in the same folder.
        if (i % 77 == 5) link = p->AnotherName("link" + std::to_string(i));
        CFileNode* node = Add(folder, p.release());
        if (link) Add(folder, link.release());
        if (isFolder) folder = node;
    }

    CFileSystemNode* raw = Volume(root.get(), "Raw Files", kFsRaw, 0);
    // The raw volume holds a single folder containing all its files.
    CFileNode* jpg = Add(raw, CRAWFileProperties::MakeFolder("jpg").release());
    for (int i = 0; i < perVolume; ++i)
        Add(jpg, CRAWFileProperties::MakeFile("File" + std::to_string(i) + ".jpg", 100000 + i * 8, 1000 + i)
                     .release());

    // Checks of single files, of folders and of whole volumes.
    int n = 0;
    ForEachNode(root.get(), [&](CFileNode* node) {
        // n counts every node but the root in walk order, volumes included, but only non-volume
        // nodes are toggled: each one whose count is a multiple of 17.
        if (node != root.get() && ++n % 17 == 0 && !node->IsFileSystemNode()) root->ToggleCheck(node, false);
    });
    root->ToggleCheck(raw, false);
    // Recomputed after all toggles, so the statistics DescribeTree prints match the final check
    // states.
    root->RecomputeStatistics();
    return root;
}

std::vector<std::string> DescribeTree(const CFileSystemNode* root) {
    std::vector<std::string> lines;
    // An explicit stack of node and depth replaces recursion. Children are pushed in reverse, so
    // the first child is popped first, giving pre-order with siblings in list order.
    std::vector<std::pair<const CFileNode*, int>> stack{{root, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        std::string line = std::to_string(depth) + (node->IsFileSystemNode() ? " FS " : " ");
        // Volume nodes add their location, type, display name and six statistics counts.
        if (node->IsFileSystemNode()) {
            const auto* fs = static_cast<const CFileSystemNode*>(node);
            const SelectionStatistics s = fs->GetStatistics();
            line += std::to_string(fs->GetVolumeLocation().firstSector) + "/" +
                    std::to_string(fs->GetVolumeLocation().sectorsPerCluster) + "/" +
                    std::to_string(fs->GetFileSystemType()) + "/" + fs->GetDisplayName() + " stats " +
                    std::to_string(s.files) + "," + std::to_string(s.checkedFiles) + "," +
                    std::to_string(s.totalSize) + "," + std::to_string(s.checkedSize) + "," +
                    std::to_string(s.compressedFiles) + "," + std::to_string(s.checkedCompressedFiles) + " ";
        }
        // The root's own properties are left out, even when it has some.
        if (const IFileProperties* p = node->GetProperties(); p && node != root) {
            line += std::to_string(p->GetPropertiesKind()) + "|" + p->GetName() + "|" +
                    std::to_string(p->GetNameLength()) + "|" + std::to_string(p->GetFileSize()) + "|" +
                    std::to_string(p->GetAttributes()) + "|" + std::to_string(p->GetCreationTime()) + "|" +
                    std::to_string(p->GetModificationTime()) + "|" + std::to_string(p->GetAccessTime()) +
                    "|" + std::to_string(p->GetState()) + "|" + std::to_string(p->GetCheckState()) + "|" +
                    std::to_string(p->GetTypeCode()) + "|" + std::to_string(p->GetLinkKey());
            // Only the first matching kind adds its fields. NTFS lines also list each extension
            // record as sector:number.
            if (const auto* n = dynamic_cast<const CNTFSFileProperties*>(p)) {
                line += "|" + std::to_string(n->GetRecordSector()) + "|" +
                        Hex(n->GetStoredRunBytes(), n->GetStoredRunSize()) + "|" +
                        std::to_string(n->GetResidentOffset()) + "|" + std::to_string(n->StreamNameOffset());
                for (const NTFSExtensionRecord& e : n->GetExtensionRecords())
                    line += "|" + std::to_string(e.sector) + ":" + std::to_string(e.recordNumber);
            } else if (const auto* f = dynamic_cast<const fat::CFATFileProperties*>(p)) {
                line += "|" + std::to_string(f->GetFirstCluster()) + "|" +
                        std::to_string(f->GetParentCluster()) + "|" +
                        Hex(f->GetStoredRuns().GetBytes(), f->GetStoredRuns().GetSize());
            } else if (const auto* e = dynamic_cast<const ext2::CExt2FileProperties*>(p)) {
                line += "|" + std::to_string(e->GetInodeNumber()) + "|" + std::to_string(e->IsSymlink()) +
                        "|" + std::string(e->InlineLinkTarget()) + "|" +
                        Hex(e->GetStoredRuns().GetBytes(), e->GetStoredRuns().GetSize());
            }
            // Any node with a data run list adds its kind, run count and resident offset.
            if (auto runs = p->GetDataRunList())
                line += "|runs " + std::to_string(runs->GetRunListKind()) + ":" +
                        std::to_string(runs->GetRunCount()) + ":" + std::to_string(runs->GetResidentOffset());
        }
        lines.push_back(std::move(line));
        std::vector<const CFileNode*> children;
        for (const CFileNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, depth + 1});
    }
    return lines;
}

}  // namespace keldrin::testing
