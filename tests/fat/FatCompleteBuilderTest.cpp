/*
 * Tests the complete FAT tree build on volumes whose folder structure is partly lost.
 * FormattedVolume writes a Fat16 or Fat32 image with an orphaned subfolder, folders with a missing
 * or self-naming parent, and a deleted folder. RunSectorScan with a CFATSearchController then
 * picks the selected FAT candidate. The tree is built through FatReader's buildCompleteTree or
 * BuildCompleteFatTree directly and compared path by path. Scanned keeps the controller, the
 * candidate list and a raw pointer into that list, so the pointer is good only while its Scanned
 * lives. Further tests cover cancelling in each phase, FAT32 clusters missing their high word,
 * placing raw files and a candidate without scan records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/fat/FATSearchController.h"
#include "engine/fat/FatCompleteBuilder.h"
#include "engine/fat/FatReader.h"
#include "engine/fat/FatScanRecords.h"
#include "engine/model/FileTree.h"
#include "engine/model/TreeWalk.h"
#include "engine/raw/RawFileStore.h"
#include "engine/raw/RawFileType.h"
#include "engine/search/SectorScan.h"
#include "tests/fat/FatTestImage.h"

namespace keldrin::fat {
namespace {

using test::EntrySpec;
using test::FatImage;
using test::MemoryDevice;
using test::WriteEntry;

// Every path under root, the made-up "DIR%d" names as "DIR#" (their numbers run on across builds).
std::vector<std::string> Paths(CFileNode* root, std::vector<int>* numbers = nullptr) {
    // Compiled once across calls. regex_match must cover the whole name, so only "DIR" followed by
    // digits is replaced; "DIR12X" keeps its name.
    static const std::regex madeUp("DIR([0-9]+)");
    std::vector<std::string> out;
    // Maps each node to its path, with root mapped to "" so its children get bare names. This
    // relies on ForEachNode visiting a parent before its children; otherwise operator[] would
    // insert an empty parent path.
    std::map<const CFileNode*, std::string> paths{{root, ""}};
    ForEachNode(root, [&](CFileNode* node) {
        if (node == root) return;
        std::string name = node->GetProperties()->GetName();
        std::smatch m;
        if (std::regex_match(name, m, madeUp)) {
            // Numbers are collected in visit order, so the numbering test can compare one build's
            // range with another's.
            if (numbers) numbers->push_back(std::stoi(m[1]));
            name = "DIR#";
        }
        const std::string& parent = paths[node->GetParent()];
        paths[node] = parent.empty() ? name : parent + "/" + name;
        out.push_back(paths[node]);
    });
    // Sorted so the comparison ignores visit order; duplicates stay, hence the two "Lost
    // Folders/DIR#" entries.
    std::sort(out.begin(), out.end());
    return out;
}

// A volume after a quick format that kept its root: DOCS (cluster 10) lost the entry of its
// subfolder (cluster 20, with a subfolder of its own at 21); a folder whose parent (25) is gone, a
// folder that names itself as parent, and a deleted folder the root still names (40).
FatImage FormattedVolume(bool fat32) {
    FatImage image = fat32 ? FatImage::Fat32(0, 65600, 520) : FatImage::Fat16(0, 4090);
    const uint32_t end = fat32 ? kFat32EndOfChainAllOnes : kFat16EndOfChainAllOnes;
    uint8_t* root = image.Root();
    // WriteEntry returns how many 32-byte slots it used, long-name pieces plus the short entry, so
    // root moves past all of them.
    root += kDirEntrySize * WriteEntry(root, {"KEEP    TXT", kEntryAttrArchive, 100, 600});
    // KEEP.TXT's 600 bytes run over clusters 100 and 101 and then the end mark.
    image.SetFat(100, 101);
    image.SetFat(101, end);
    root += kDirEntrySize * WriteEntry(root, {"DOCS       ", kEntryAttrDirectory, 10});
    // The 0xE5 first byte marks this folder entry as deleted; the tree shows its name as "#ONE".
    root += kDirEntrySize * WriteEntry(root, {"\xE5ONE       ", kEntryAttrDirectory, 40});
    // MakeFolder's second argument is the parent cluster the folder names; 0 means the root.
    uint8_t* docs = image.MakeFolder(10, 0);
    WriteEntry(docs, {"NOTE    TXT", kEntryAttrArchive, 102, 100});
    image.SetFat(102, end);
    // Cluster 20 names DOCS (10) as its parent, but DOCS holds no entry for it, so the build is
    // expected to hang it under DOCS as a made-up DIR# name.
    uint8_t* old = image.MakeFolder(20, 10);
    old += kDirEntrySize * WriteEntry(old, {"PHOTO   JPG", kEntryAttrArchive, 200, 3000});
    WriteEntry(old, {"SUB        ", kEntryAttrDirectory, 21});
    WriteEntry(image.MakeFolder(21, 20), {"INNER   TXT", kEntryAttrArchive, 210, 10});
    // Parent 25 holds no folder, and cluster 31 names itself, so both folders end up under "Lost
    // Folders".
    WriteEntry(image.MakeFolder(30, 25), {"LOST    TXT", kEntryAttrArchive, 211, 10});
    WriteEntry(image.MakeFolder(31, 31), {"SELF    TXT", kEntryAttrArchive, 212, 10});
    // The deleted folder's own content at cluster 40 is expected back as "#ONE/#ONE.TXT", reached
    // through the root's deleted entry.
    WriteEntry(image.MakeFolder(40, 0), {"\xE5ONE    TXT", kEntryAttrArchive, 220, 50});
    return image;
}

struct Scanned {
    CFATSearchController analyser;
    CandidateList results;
    CFATSearchedPartitionInfo* best = nullptr;
};

void ScanVolume(MemoryDevice& device, Scanned& scan) {
    // Takes the last candidate that is both selected and of kind kInfoFat; the static_cast rests
    // on that kind check.
    ASSERT_TRUE(RunSectorScan(&device, {&scan.analyser}, scan.results, nullptr));
    for (auto& c : scan.results)
        if (c->selected && c->GetInfoKind() == kInfoFat)
            scan.best = static_cast<CFATSearchedPartitionInfo*>(c.get());
    ASSERT_NE(scan.best, nullptr);
}

// The parameter is false for FAT16 and true for FAT32, as the instantiation's names show.
class FatCompleteBuildOfType : public ::testing::TestWithParam<bool> {};

TEST_P(FatCompleteBuildOfType, FoldersTheRootNoLongerReachesComeBackUnderTheirParents) {
    FatImage image = FormattedVolume(GetParam());
    MemoryDevice device(&image.bytes);
    Scanned scan;
    ScanVolume(device, scan);
    EXPECT_EQ(scan.best->partitionStartSector, 0);
    ASSERT_TRUE(scan.best->scanRecords);

    // Through the registry, as the command line builds a scan's candidates.
    ASSERT_NE(FatReader().buildCompleteTree, nullptr);
    TreeOwner<CFileSystemNode> root = FatReader().buildCompleteTree(*scan.best, &device, 0, nullptr);
    ASSERT_TRUE(root);
    std::vector<int> first;
    // DOCS/DIR# is cluster 20 with PHOTO.JPG and SUB; the two Lost Folders entries are clusters 30
    // and 31. The first build's three made-up numbers are collected for the next check.
    EXPECT_EQ(Paths(root.get(), &first),
              (std::vector<std::string>{"#ONE", "#ONE/#ONE.TXT", "DOCS", "DOCS/DIR#", "DOCS/DIR#/PHOTO.JPG",
                                        "DOCS/DIR#/SUB", "DOCS/DIR#/SUB/INNER.TXT", "DOCS/NOTE.TXT",
                                        "KEEP.TXT", "Lost Folders", "Lost Folders/DIR#", "Lost Folders/DIR#",
                                        "Lost Folders/DIR#/LOST.TXT", "Lost Folders/DIR#/SELF.TXT"}));
    EXPECT_EQ(root->GetFileSystemType(), GetParam() ? kFsFat32 : kFsFat16);

    // The made-up names go on numbering where the last build stopped.
    TreeOwner<CFileSystemNode> again =
        BuildCompleteFatTree(*scan.best, scan.analyser.ScanRecords(), &device, 1, nullptr, 0);
    ASSERT_TRUE(again);
    std::vector<int> second;
    Paths(again.get(), &second);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_GT(*std::min_element(second.begin(), second.end()), *std::max_element(first.begin(), first.end()));
}

INSTANTIATE_TEST_SUITE_P(Types, FatCompleteBuildOfType, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Fat32" : "Fat16"; });

// Cancels once the given phase has begun.
class CancelIn final : public IDIRBuildCallback {
  public:
    explicit CancelIn(std::string phase) : phase_(std::move(phase)) {}
    // Records the phase text so that every later callback answers kCancelled while that phase
    // matches phase_ and kGoOn in any other.
    int BeginPhase(const char* text, int64_t) override {
        current_ = text;
        return IsCancelled();
    }
    int Step(int64_t) override { return IsCancelled(); }
    int SetPosition(int64_t) override { return IsCancelled(); }
    int Finish() override { return IsCancelled(); }
    // The phase is matched by exact string comparison, so the texts in the test must equal the
    // builder's phase texts.
    int IsCancelled() override { return current_ == phase_ ? kCancelled : kGoOn; }

  private:
    std::string phase_;
    std::string current_;
};

TEST(FatCompleteBuild, CancelInAnyPhaseGivesNoTree) {
    FatImage image = FormattedVolume(false);
    MemoryDevice device(&image.bytes);
    Scanned scan;
    ScanVolume(device, scan);
    // Cancelling in any one of these five phases must leave the build with no tree.
    for (const char* phase : {"Reading partition parameters...", "Building normal files...",
                              "Building layout...", "Building lost files...", "Fixing directories..."}) {
        SCOPED_TRACE(phase);
        CancelIn cancel(phase);
        // EXPECT_FALSE tests the TreeOwner's bool conversion, so it passes only when no tree comes
        // back.
        EXPECT_FALSE(BuildCompleteFatTree(*scan.best, scan.analyser.ScanRecords(), &device, 0, &cancel, 0));
    }
}

// A deleted FAT32 folder entry keeps the low half of its cluster: the folder the scan found at the
// full cluster is listed under the entry's name.
TEST(FatCompleteBuild, Fat32FolderEntryWithoutHighWordTakesItsFoundContent) {
    FatImage image = FatImage::Fat32(0, 65600, 520);
    // This cluster needs high word 1; the deleted entry keeps only its low half, 0x0005.
    const uint32_t cluster = 0x10005;
    WriteEntry(image.Root(), {"\xE5HOTOS     ", kEntryAttrDirectory, cluster & 0xFFFF});
    WriteEntry(image.MakeFolder(cluster, 0), {"\xE5MG     JPG", kEntryAttrArchive, 300, 100});
    MemoryDevice device(&image.bytes);
    Scanned scan;
    ScanVolume(device, scan);
    TreeOwner<CFileSystemNode> root = FatReader().buildCompleteTree(*scan.best, &device, 0, nullptr);
    ASSERT_TRUE(root);
    // The folder found at 0x10005 is expected under the entry's name, although the entry's cluster
    // alone would point at cluster 5.
    EXPECT_EQ(Paths(root.get()), (std::vector<std::string>{"#HOTOS", "#HOTOS/#MG.JPG"}));
}

// RAW files in clusters a listed file uses are that file, and those outside the data area no
// file; the others hang under "Raw Files".
TEST(FatCompleteBuild, RawFilesOfUnusedClusters) {
    // A positive id is required before it is used as the type of the raw files.
    const int jpg = RawFileType::FindByExtension("jpg");
    ASSERT_GT(jpg, 0);
    FatImage image = FormattedVolume(false);
    MemoryDevice device(&image.bytes);
    CRawFileStore store;
    // DataStart() + c − 2 is taken as the sector of cluster c in this image. Cluster 101 is
    // KEEP.TXT's second, no listed file uses cluster 500, and RootStart() lies before the data
    // area.
    store.AddRawFile({.startSector = image.DataStart() + 101 - 2, .size = 3000, .type = jpg});  // KEEP.TXT's
    store.AddRawFile({.startSector = image.DataStart() + 500 - 2, .size = 4000, .type = jpg});
    store.AddRawFile({.startSector = image.RootStart(), .size = 5000, .type = jpg});
    Scanned scan;
    scan.analyser.SetRawFileStore(&store);
    ScanVolume(device, scan);
    // BuildTree goes through the analyser, the one that holds the raw-file store.
    TreeOwner<CFileSystemNode> root(scan.analyser.BuildTree(scan.best, &device, 0, nullptr));
    ASSERT_TRUE(root);
    std::vector<uint64_t> sizes;
    // Only direct children of the root named "Raw Files" are searched, and only files under them
    // are counted.
    for (CFileNode* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (std::string(child->GetProperties()->GetName()) != "Raw Files") continue;
        ForEachNode(child, [&](CFileNode* node) {
            if (!IsFolder(node->GetProperties())) sizes.push_back(node->GetProperties()->GetFileSize());
        });
    }
    // KEEP.TXT's cluster and the root area give no raw entry, so only the 4000-byte file in
    // cluster 500 remains.
    EXPECT_EQ(sizes, (std::vector<uint64_t>{4000})) << "only the one in a free cluster";
}

TEST(FatCompleteBuild, CandidateWithoutItsScanBuildsNothing) {
    FatImage image = FormattedVolume(false);
    MemoryDevice device(&image.bytes);
    CFATSearchedPartitionInfo loaded;
    // Filled by hand with just a type, this candidate carries no scan records, which a scanned
    // candidate is asserted to have.
    loaded.fileSystemType = kFsFat16;
    EXPECT_FALSE(FatReader().buildCompleteTree(loaded, &device, 0, nullptr));
}

}  // namespace
}  // namespace keldrin::fat
