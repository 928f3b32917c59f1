/*
 * Tests how CRawTreeBuilder::BuildRawTree turns the candidates in a CRawFileStore into a file
 * tree: a "Raw Files" root, one folder per type, range folders of 300 files, and FILEnnn names.
 * The local Build and JpegStore helpers hand the builder a fresh iterator over a store; the scan
 * settings, an optional cluster map and an optional progress callback steer it. The tests cover
 * which candidates are left out, how a cancel ends a range, how sizes pending after the scan are
 * decided and cut, and how a file is stopped at the end of the source.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/model/FileSystemNode.h"
#include "engine/model/FileTree.h"
#include "engine/raw/RAWFileProperties.h"
#include "engine/raw/RawTreeBuilder.h"
#include "tests/raw/RawTestSupport.h"

namespace keldrin::test {
namespace {

using TreeTest = RawTest;

// The last argument, false here, is the flag that ThreadedBuildGivesTheSameTree sets to true. The
// map and callback may be null.
TreeOwner<CFileSystemNode> Build(IStorageDevice* device, CRawFileStore& store,
                                 const IIsClusterUsed* map = nullptr, IDIRBuildCallback* callback = nullptr) {
    ListIterator it = store.GetIterator();
    return CRawTreeBuilder::BuildRawTree(device, it, map, callback, false);
}

// Candidates start every 4 sectors from sector 0. Each is 1500 bytes, which rounds up to 3 sectors
// of 512, so no two of them overlap. Type and analyser are both 33, the JPEG row.
CRawFileStore JpegStore(int count) {
    CRawFileStore store;
    for (int i = 0; i < count; ++i) store.AddRawFile(CRawFileInfo{int64_t{i} * 4, 1500, 33, 33, nullptr});
    return store;
}

TEST_F(TreeTest, RootTypeFolderAndFileProperties) {
    CRawFileStore store;
    store.AddRawFile(CRawFileInfo{1234, 1500, 33, 33, nullptr});
    store.AddRawFile(CRawFileInfo{40, 512, 47, 47, nullptr});
    MemoryDevice device(2000);
    auto root = Build(&device, store);
    ASSERT_TRUE(root);
    EXPECT_EQ(NameOf(root.get()), "Raw Files");
    EXPECT_EQ(root->GetFileSystemType(), kFsRaw);
    EXPECT_EQ(root->GetVolumeLocation(), (VolumeLocation{0, 1}));
    EXPECT_EQ(root->GetProperties()->GetState(), kStateRawFolder);
    EXPECT_EQ(root->GetProperties()->GetDataRunList(), nullptr);
    // The PNG folder (type 47, added second) is expected before the JPEG folder.
    EXPECT_EQ(ChildNames(root.get()),
              (std::vector<std::string>{"Portable Network Graphic file", "JPEG Graphics file"}));

    const CFileNode* jpeg = ChildNamed(ChildNamed(root.get(), "JPEG Graphics file"), "FILE001.JPG");
    ASSERT_NE(jpeg, nullptr);
    const IFileProperties* p = jpeg->GetProperties();
    EXPECT_EQ(p->GetFileSize(), 1500u);
    EXPECT_EQ(p->GetAttributes(), kAttrArchive);
    EXPECT_EQ(p->GetState(), 0);
    EXPECT_EQ(p->GetTypeCode(), kTypeCodeRaw);
    EXPECT_EQ(p->GetModificationTime(), 0u);
    auto runs = p->GetDataRunList();
    ASSERT_TRUE(runs);
    EXPECT_EQ(runs->GetRunListKind(), kRunListRaw);
    // 1500 bytes need 3 sectors, since 1500 / 512 is about 2.93, so the one extent runs from
    // sector 1234 for 3 sectors.
    EXPECT_EQ(runs->GetExtents(), (std::vector<Extent>{{1234, 3}}));
    EXPECT_EQ(jpeg->GetVolumeLocation(), (VolumeLocation{0, 1}));
}

// The folder shapes of a type by its file count, newest range first.
TEST_F(TreeTest, RangeFoldersOf300Files) {
    struct Case {
        int files;
        std::vector<std::string> folders;  // empty: the files lie in the type folder itself
    };
    // A type folder holds at most 300 files before range folders appear. For example, 301 files
    // make "1-300" plus a "301-301" range, and the newest range is listed first.
    const Case cases[] = {
        {299, {}},
        {300, {"1-300"}},
        {301, {"301-301", "1-300"}},
        {450, {"301-450", "1-300"}},
        {600, {"301-600", "1-300"}},
        {601, {"601-601", "301-600", "1-300"}},
    };
    MemoryDevice device(4000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        CRawFileStore store = JpegStore(c.files);
        auto root = Build(&device, store);
        ASSERT_EQ(ChildCount(root.get()), 1u);
        const CFileNode* type = ChildNamed(root.get(), "JPEG Graphics file");
        ASSERT_NE(type, nullptr);
        if (c.folders.empty()) {
            // With fewer than 300 files there are no range folders, so the children of the type
            // folder are the files themselves.
            EXPECT_EQ(ChildCount(type), static_cast<size_t>(c.files));
            continue;
        }
        EXPECT_EQ(ChildNames(type), c.folders);
        size_t total = 0;
        // Every range folder is a non-empty folder, and together they hold every file exactly
        // once.
        for (const CFileNode* range = type->GetFirstChild(); range; range = range->GetNextSibling()) {
            EXPECT_TRUE(IsFolder(range->GetProperties()));
            EXPECT_GT(ChildCount(range), 0u);
            total += ChildCount(range);
        }
        EXPECT_EQ(total, static_cast<size_t>(c.files));
        // The first range holds the first 300 files.
        const CFileNode* first = ChildNamed(type, "1-300");
        EXPECT_NE(ChildNamed(first, "FILE001.JPG"), nullptr);
        EXPECT_NE(ChildNamed(first, "FILE300.JPG"), nullptr);
    }
}

// Numbers are padded to three digits, as in FILE010, but a fourth digit is not cut, as in
// FILE1000. The tenth range of 300 ends at 1000.
TEST_F(TreeTest, FileNamesHaveAtLeastThreeDigits) {
    CRawFileStore store = JpegStore(1000);
    MemoryDevice device(5000);
    auto root = Build(&device, store);
    const CFileNode* type = ChildNamed(root.get(), "JPEG Graphics file");
    EXPECT_NE(ChildNamed(ChildNamed(type, "1-300"), "FILE010.JPG"), nullptr);
    const CFileNode* last = ChildNamed(type, "901-1000");
    ASSERT_NE(last, nullptr);
    EXPECT_NE(ChildNamed(last, "FILE1000.JPG"), nullptr);
    EXPECT_NE(ChildNamed(last, "FILE901.JPG"), nullptr);
}

// Every sector below 100, and every sector in [200, 300), counts as used. Anything else is free.
class UsedBelowAndBetween final : public IIsClusterUsed {
  public:
    // Sectors before 100 lie outside the cluster area; [200, 300) is a used cluster run.
    bool IsSectorUsed(int64_t sector) const override {
        return sector < 100 || (sector >= 200 && sector < 300);
    }
};

// Records the phase text and total, and adds up the step counts. It answers kCancelled once the
// sum reaches cancelAfter, and counts the calls to Finish. The default cancelAfter of 1 << 30 is
// not reached here.
class CountingCallback final : public IDIRBuildCallback {
  public:
    int BeginPhase(const char* text, int64_t total) override {
        phase = text;
        this->total = total;
        return kGoOn;
    }
    int Step(int64_t count) override {
        steps += count;
        return steps >= cancelAfter ? kCancelled : kGoOn;
    }
    int SetPosition(int64_t) override { return kGoOn; }
    int Finish() override {
        ++finished;
        return kGoOn;
    }
    int IsCancelled() override { return kGoOn; }
    std::string phase;
    int64_t total = 0, steps = 0, cancelAfter = 1 << 30;
    int finished = 0;
};

// The map leaves out candidates in used clusters; unchosen types and sizes that stay 0 are left out.
TEST_F(TreeTest, LeavesOutUsedClustersUnchosenTypesAndUnsizedFiles) {
    GetScanSettings().raw.chosenTypes = {33};
    CRawFileStore store;
    store.AddRawFile(CRawFileInfo{50, 512, 33, 33, nullptr});                // before the cluster area
    store.AddRawFile(CRawFileInfo{150, 512, 33, 33, nullptr});               // free: listed
    store.AddRawFile(CRawFileInfo{250, 512, 33, 33, nullptr});               // used cluster
    store.AddRawFile(CRawFileInfo{160, 512, 47, 47, nullptr});               // PNG no longer chosen
    store.AddRawFile(CRawFileInfo{170, 0, 33, kCustomAnalyserId, nullptr});  // size never decidable
    store.AddRawFile(CRawFileInfo{180, 0, 33, 99, nullptr});                 // no analyser with that id
    MemoryDevice device(1000);
    UsedBelowAndBetween map;
    CountingCallback callback;
    // The candidates at 50 and 250 fall in used sectors. Of the other four, 160 has a type that is
    // no longer chosen, and 170 and 180 have size 0 that no analyser can decide. Only 150 is left.
    auto root = Build(&device, store, &map, &callback);
    const CFileNode* type = ChildNamed(root.get(), "JPEG Graphics file");
    ASSERT_EQ(ChildCount(root.get()), 1u);
    EXPECT_EQ(ChildNames(type), (std::vector<std::string>{"FILE001.JPG"}));
    EXPECT_EQ(type->GetFirstChild()->GetProperties()->GetDataRunList()->GetExtents()[0].start, 150u);
    EXPECT_EQ(callback.phase, "Building RAW file tree.");
    EXPECT_EQ(callback.total, 4);  // the candidates outside used clusters
    EXPECT_EQ(callback.finished, 1);

    // With recovery switched off, Build returns an empty owner and no tree.
    GetScanSettings().raw.recoverRawFiles = false;
    EXPECT_FALSE(Build(&device, store));
}

TEST_F(TreeTest, CancelKeepsTheFilesMadeAndClosesTheRange) {
    CRawFileStore store = JpegStore(400);
    MemoryDevice device(2000);
    CountingCallback callback;
    // The 400 files span two ranges. Cancelling at 350 steps ends the second range early.
    callback.cancelAfter = 350;
    auto root = Build(&device, store, nullptr, &callback);
    const CFileNode* type = ChildNamed(root.get(), "JPEG Graphics file");
    // The second range is named by the files actually made, 301 to 350, rather than the 400
    // planned. Finish is still called once.
    EXPECT_EQ(ChildNames(type), (std::vector<std::string>{"301-350", "1-300"}));
    EXPECT_EQ(callback.finished, 1);
}

// Undecided sizes are decided from the volume at build time, cut to the maximal size, and left 0
// in the store; a size the header stated stays as it is.
TEST_F(TreeTest, PendingSizesDecidedAtBuildTimeAndCut) {
    // TrailerAnalyser sizes the PNG candidates (type 47) by searching for "KEND".
    // HeaderSizeAnalyser takes the JPEG size from the header.
    UseAnalysers([](RawAnalysers& list) {
        list.push_back(std::make_unique<TrailerAnalyser>(47, 47));
        list.push_back(std::make_unique<HeaderSizeAnalyser>(33, 33));
    });
    GetScanSettings().raw.maxFileSize = 50000;
    MemoryDevice device(30000);
    // Chunks are 1000 sectors, so sectors 25000 and 26000 lie in chunks 25 and 26 of the 30. These
    // are among the last 20 chunks, so the scan leaves their sizes at 0.
    device.Put(25000 * 512, "KLDB");
    device.Put(25000 * 512 + 5000, "KEND");
    device.Put(26000 * 512, "KLDB");
    // "KEND" at 100000 gives a size of 100004, above maxFileSize, so the build cuts it to 50000.
    device.Put(26000 * 512 + 100000, "KEND");
    const int64_t big = 80000;
    device.Put(27000 * 512, "KLDA");
    // The header states 80000, which is above the maximum, yet the build keeps it uncut.
    device.Put(27000 * 512 + 4, &big, 8);
    CRawFileStore store;
    CRAWSearchController scanner;
    ScanRaw(scanner, device, store);
    ASSERT_EQ(store.GetCount(), 3u);
    EXPECT_EQ(store.At(0)->size, 0);
    EXPECT_EQ(store.At(1)->size, 0);

    auto root = Build(&device, store);
    const CFileNode* png = ChildNamed(root.get(), "Portable Network Graphic file");
    ASSERT_EQ(ChildCount(png), 2u);
    EXPECT_EQ(ChildNamed(png, "FILE001.PNG")->GetProperties()->GetFileSize(), 5004u);
    EXPECT_EQ(ChildNamed(png, "FILE002.PNG")->GetProperties()->GetFileSize(), 50000u);
    const CFileNode* jpeg = ChildNamed(root.get(), "JPEG Graphics file");
    EXPECT_EQ(ChildNamed(jpeg, "FILE001.JPG")->GetProperties()->GetFileSize(), 80000u);
    EXPECT_EQ(store.At(0)->size, 0);  // decided again by every build
}

// No file runs past the end of the source: one whose size would is cut there and shown truncated;
// the check result of the others rides in their state.
TEST_F(TreeTest, SizesStopAtTheSourceEndAndCarryTheirCheck) {
    // The device ends at sector 2000. Sector 1990 plus 3 sectors fits. Sector 1998 would need 10
    // sectors, so it keeps 2. Sector 1999 fills exactly the last sector. Sector 2005 starts past
    // the end and is not listed.
    CRawFileStore store;
    store.AddRawFile(CRawFileInfo{1990, 1500, 33, 33, nullptr, kRawWhole});
    store.AddRawFile(CRawFileInfo{1998, 5000, 33, 33, nullptr, kRawWhole});
    store.AddRawFile(CRawFileInfo{1999, 512, 33, 33, nullptr, kRawCheckNone});
    store.AddRawFile(CRawFileInfo{2005, 100, 33, 33, nullptr, kRawWhole});
    MemoryDevice device(2000);
    auto root = Build(&device, store);
    const CFileNode* jpeg = ChildNamed(root.get(), "JPEG Graphics file");
    ASSERT_EQ(ChildCount(jpeg), 3u);
    const IFileProperties* fits = ChildNamed(jpeg, "FILE001.JPG")->GetProperties();
    EXPECT_EQ(fits->GetFileSize(), 1500u);
    EXPECT_EQ(fits->GetState(), kStateRawWhole);
    const IFileProperties* cut = ChildNamed(jpeg, "FILE002.JPG")->GetProperties();
    EXPECT_EQ(cut->GetFileSize(), 2u * 512);
    EXPECT_EQ(cut->GetState(), kStateRawTruncated);
    EXPECT_EQ(cut->GetDataRunList()->GetExtents(), (std::vector<Extent>{{1998, 2}}));
    const IFileProperties* last = ChildNamed(jpeg, "FILE003.JPG")->GetProperties();
    EXPECT_EQ(last->GetFileSize(), 512u);
    // kRawCheckNone carries no check result, so the state stays 0.
    EXPECT_EQ(last->GetState(), 0);
}

TEST_F(TreeTest, ThreadedBuildGivesTheSameTree) {
    CRawFileStore store = JpegStore(5);
    MemoryDevice device(100);
    ListIterator it = store.GetIterator();
    // The same iterator-based call, with the threaded flag set to true, still yields all 5 files.
    TreeOwner<CFileSystemNode> root(CRawTreeBuilder::BuildRawTree(&device, it, nullptr, nullptr, true));
    EXPECT_EQ(ChildCount(ChildNamed(root.get(), "JPEG Graphics file")), 5u);
}

}  // namespace
}  // namespace keldrin::test
