#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/identify/FileSystemReader.h"
#include "engine/model/FileProperties.h"
#include "engine/model/FileTree.h"
#include "engine/model/TreeWalk.h"
#include "engine/ntfs/NTFSSearchController.h"
#include "engine/ntfs/NTFSTreeBuilder.h"
#include "engine/ntfs/NtfsCompleteBuilder.h"
#include "engine/ntfs/NtfsReader.h"
#include "engine/raw/RawFileStore.h"
#include "engine/raw/RawFileType.h"
#include "shared/ScanSettings.h"
#include "tests/ntfs/NtfsBuilders.h"

namespace keldrin::ntfs {
namespace {

using test::Bytes;
using test::FakeLayout;
using test::FakeVolume;
using test::UserRecord;

// The analyser after a scan of the whole device, and the candidates it handed over.
struct Scanned {
    CNTFSSearchController analyser;
    CandidateList candidates;

    explicit Scanned(IStorageDevice& device, CRawFileStore* store = nullptr) {
        analyser.SetDevice(&device);
        analyser.SetRawFileStore(store);
        analyser.BeginSearch();
        SearchCounters counters;
        const int64_t total = device.GetTotalSectors();
        for (int64_t first = 0; first < total; first += 1000)
            analyser.AnalyzeSectors(first, std::min<int64_t>(1000, total - first), counters);
        analyser.EndSearch();
        analyser.GetResults(candidates);
    }
    CSearchedNTFSPartitionInfo* At(int64_t start) const {
        for (const auto& c : candidates)
            if (c->partitionStartSector == start) return static_cast<CSearchedNTFSPartitionInfo*>(c.get());
        return nullptr;
    }
};

// "path size state" of every node below top, sorted; RAW branches are left out.
std::vector<std::string> Listing(CFileNode* top) {
    std::vector<std::string> lines;
    if (!top) return lines;
    std::vector<std::string> path;
    WalkSubtree(
        top,
        [&](CFileNode* node) {
            if (node == top) return true;
            if (node->IsFileSystemNode()) return false;
            const IFileProperties* p = node->GetProperties();
            path.emplace_back(p->GetName());
            std::string line;
            for (const std::string& part : path) line += "/" + part;
            lines.push_back(line + " " + std::to_string(p->GetFileSize()) + " " +
                            std::to_string(p->GetState()));
            return true;
        },
        [&](CFileNode* node) {
            if (node != top && !node->IsFileSystemNode()) path.pop_back();
        });
    std::sort(lines.begin(), lines.end());
    return lines;
}

CFileNode* Child(const CFileNode* folder, std::string_view name) {
    for (CFileNode* c = folder ? folder->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
        if (c->GetProperties() && c->GetProperties()->GetName() == name) return c;
    return nullptr;
}

// Folders, deleted files, a file in clusters and one whose parent is gone.
void PutFiles(FakeVolume& v) {
    const size_t size = v.RecordSize();
    v.Put(64, UserRecord(64, {.name = u"Docs", .folder = true}, size));
    v.Put(65, UserRecord(65, {.name = u"a.txt", .parent = 64, .residentBytes = 10}, size));
    v.Put(66, UserRecord(66, {.name = u"gone.txt", .parent = 64, .inUse = false}, size));
    v.Put(67, UserRecord(67, {.name = u"Old", .inUse = false, .folder = true}, size));
    v.Put(68, UserRecord(68, {.name = u"older.txt", .parent = 67, .inUse = false}, size));
    v.Put(69, UserRecord(69, {.name = u"big.bin"}, size).Add(test::DataAttribute({{300, 2}}, 8000)));
    v.Put(70, UserRecord(70, {.name = u"orphan.txt", .parent = 90, .residentBytes = 3}, size));
}

// $MFTMirr's record with its $DATA, so that the scan pairs $MFT with its copy.
void PutMftMirr(FakeVolume& v) {
    const int64_t clusters = std::max<int64_t>(4 * v.RecordSize() / 4096, 1);
    v.Put(1, test::SystemRecord(1, u"$MFTMirr", v.RecordSize())
                 .Add(test::DataAttribute({{v.layout().mirrCluster, clusters}}, clusters * 4096)));
}

TreeOwner<CFileSystemNode> Quick(FakeVolume& v) {
    CNTFSTreeBuilder builder(0);
    return builder.BuildTree(v.layout().firstSector, &v.device(), nullptr);
}

TEST(CutIntoBatches, CoversEveryRecordOnceInPiecesOf128Sectors) {
    struct Case {
        const char* what;
        std::vector<RecordRun> runs;
        int64_t start;
        int64_t end;
        std::vector<RecordBatch> batches;
    };
    const Case cases[] = {
        {"one run of 100 records", {{1000, 100, 2}}, 0, 100000, {{1000, 128}, {1128, 128}}},
        {"cut by the candidate's end", {{1000, 100, 2}}, 0, 1100, {{1000, 100}}},
        {"records before the start are not read", {{1000, 100, 2}}, 1101, 100000, {{1102, 128}}},
        {"4 KiB records", {{0, 20, 8}}, 0, 100000, {{0, 128}, {128, 128}}},
        {"a record inside an earlier piece is covered",
         {{1050, 1, 2}, {1000, 10, 2}, {5000, 1, 2}},
         0,
         100000,
         {{1000, 128}, {5000, 128}}},
        {"runs that overlap",
         {{0, 100, 2}, {10, 200, 2}},
         0,
         100000,
         {{0, 128}, {128, 128}, {256, 128}, {384, 128}}},
        {"empty and hostile runs", {{0, 0, 2}, {INT64_MAX - 4, INT64_MAX, 2}}, 0, 100, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CutIntoBatches(c.runs, c.start, c.end), c.batches) << c.what;
}

struct VolumeCase {
    const char* what;
    FakeLayout layout;
};
const VolumeCase kVolumes[] = {
    {"1 KiB records", FakeLayout{.mirrCluster = 200}},
    {"4 KiB records",
     FakeLayout{.clustersPerRecord = 1, .mirrCluster = 200, .mftRecords = 96, .deviceSectors = 8192}},
    {"a volume inside the device", FakeLayout{.firstSector = 600, .mirrCluster = 200, .deviceSectors = 8192}},
};

TEST(NtfsCompleteBuilder, IntactVolumeGivesWhatTheQuickBuildGives) {
    for (const VolumeCase& c : kVolumes) {
        FakeVolume v(c.layout);
        PutMftMirr(v);
        PutFiles(v);
        const std::vector<std::string> quick = Listing(Quick(v).get());
        ASSERT_FALSE(quick.empty()) << c.what;

        Scanned scan(v.device());
        CSearchedNTFSPartitionInfo* candidate = scan.At(c.layout.firstSector);
        ASSERT_NE(candidate, nullptr) << c.what;
        TreeOwner<CFileSystemNode> built(scan.analyser.BuildTree(candidate, &v.device(), 2, nullptr));
        ASSERT_TRUE(built) << c.what;
        EXPECT_EQ(Listing(built.get()), quick) << c.what;
        EXPECT_EQ(built->GetVolumeLocation(), (VolumeLocation{c.layout.firstSector, 8})) << c.what;
        EXPECT_STREQ(built->GetProperties()->GetName(), "3 NTFS") << c.what;
        EXPECT_STREQ(built->GetDisplayName(), "Fake Volume") << c.what;
    }
}

// The boot sector gone, or the first 16 $MFT records (then the copy in $MFTMirr's data places
// $MFT): every file keeps its folder.
TEST(NtfsCompleteBuilder, DamagedVolumeKeepsItsTree) {
    for (const VolumeCase& c : kVolumes) {
        for (const bool bootGone : {true, false}) {
            FakeVolume v(c.layout);
            PutMftMirr(v);
            PutFiles(v);
            const std::vector<std::string> quick = Listing(Quick(v).get());
            if (bootGone) {
                v.device().Write(c.layout.firstSector, Bytes(512));
            } else {
                for (int n = 0; n < 16; ++n) v.Overwrite(n, Bytes(v.RecordSize()));
            }
            const std::string what =
                std::string(c.what) + (bootGone ? ", no boot sector" : ", no records 0-15");
            Scanned scan(v.device());
            CSearchedNTFSPartitionInfo* candidate = scan.At(c.layout.firstSector);
            ASSERT_NE(candidate, nullptr) << what;
            TreeOwner<CFileSystemNode> built(scan.analyser.BuildTree(candidate, &v.device(), 0, nullptr));
            ASSERT_TRUE(built) << what;
            EXPECT_EQ(Listing(built.get()), quick) << what;
        }
    }
}

// A record outside $MFT (a copy left in free clusters) has no number to hang from: it joins the
// records no path reaches in the lost-files folder, or is left out with "files of $MFT only".
TEST(NtfsCompleteBuilder, RecordsOutsideMftAndFilesOfMftOnly) {
    FakeVolume v(FakeLayout{.mirrCluster = 200});
    PutMftMirr(v);
    PutFiles(v);
    v.device().Write(3000, UserRecord(400, {.name = u"stray.txt", .parent = 64, .residentBytes = 5}).Build());
    // A lost folder of $MFT adopts a record that lies outside it.
    v.Put(80, UserRecord(80, {.name = u"Away", .parent = 90, .folder = true}));
    v.device().Write(3010, UserRecord(401, {.name = u"far.txt", .parent = 80, .residentBytes = 7}).Build());
    Scanned scan(v.device());
    CSearchedNTFSPartitionInfo* candidate = scan.At(0);
    ASSERT_NE(candidate, nullptr);
    ASSERT_EQ(candidate->filesOfMftOnly, 0u);
    TreeOwner<CFileSystemNode> built(scan.analyser.BuildTree(candidate, &v.device(), 0, nullptr));
    ASSERT_TRUE(built);
    const std::vector<std::string> all = Listing(built.get());
    for (const char* line : {"/LostFiles1/stray.txt 5 0", "/LostFiles1/orphan.txt 3 0",
                             "/LostFiles1/Away/far.txt 7 0", "/Docs/a.txt 10 0"})
        EXPECT_NE(std::find(all.begin(), all.end(), line), all.end()) << line;

    candidate->filesOfMftOnly = 1;
    TreeOwner<CFileSystemNode> only(scan.analyser.BuildTree(candidate, &v.device(), 0, nullptr));
    ASSERT_TRUE(only);
    std::vector<std::string> inMft = all;
    std::erase(inMft, "/LostFiles1/stray.txt 5 0");
    std::erase(inMft, "/LostFiles1/Away/far.txt 7 0");
    EXPECT_EQ(Listing(only.get()), inMft);

    // With use $MFT off no record belongs to a $MFT: all of them are lost files.
    candidate->filesOfMftOnly = 0;
    candidate->useMft = 0;
    TreeOwner<CFileSystemNode> loose(scan.analyser.BuildTree(candidate, &v.device(), 0, nullptr));
    ASSERT_TRUE(loose);
    EXPECT_EQ(Child(loose.get(), "Docs"), nullptr);
    EXPECT_NE(Child(loose.get(), "LostFiles1"), nullptr);
}

// RAW files in clusters a listed file uses are that file; the others hang under "Raw Files".
TEST(NtfsCompleteBuilder, RawFilesOfUnusedClusters) {
    const int jpg = RawFileType::FindByExtension("jpg");
    ASSERT_GT(jpg, 0);
    FakeVolume v(FakeLayout{.mirrCluster = 200});
    PutMftMirr(v);
    PutFiles(v);
    CRawFileStore store;
    store.AddRawFile({.startSector = 300 * 8 + 15, .size = 3000, .type = jpg});  // big.bin's last sector
    store.AddRawFile({.startSector = 302 * 8, .size = 4000, .type = jpg});       // the cluster after it
    store.AddRawFile({.startSector = 400 * 8, .size = 5000, .type = jpg});
    Scanned scan(v.device(), &store);
    CSearchedNTFSPartitionInfo* candidate = scan.At(0);
    ASSERT_NE(candidate, nullptr);
    TreeOwner<CFileSystemNode> built(scan.analyser.BuildTree(candidate, &v.device(), 0, nullptr));
    ASSERT_TRUE(built);
    CFileNode* raw = Child(built.get(), "Raw Files");
    ASSERT_NE(raw, nullptr);
    ASSERT_TRUE(raw->IsFileSystemNode());
    const CFileNode* type = raw->GetFirstChild();
    ASSERT_NE(type, nullptr);
    std::vector<uint64_t> sizes;
    for (const CFileNode* f = type->GetFirstChild(); f; f = f->GetNextSibling())
        sizes.push_back(f->GetProperties()->GetFileSize());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<uint64_t>{4000, 5000})) << "the one inside big.bin is left out";
}

// The registry builds a candidate from what it carries, after its analyser is gone.
TEST(NtfsCompleteBuilder, RegistryBuildsACandidateWithoutItsAnalyser) {
    FakeVolume v(FakeLayout{.mirrCluster = 200});
    PutMftMirr(v);
    PutFiles(v);
    CandidateList candidates;
    {
        Scanned scan(v.device());
        candidates = std::move(scan.candidates);
    }
    ASSERT_FALSE(candidates.empty());
    ASSERT_NE(NtfsReader().buildCompleteTree, nullptr);
    TreeOwner<CFileSystemNode> built =
        NtfsReader().buildCompleteTree(*candidates[0], &v.device(), 0, nullptr);
    ASSERT_TRUE(built);
    EXPECT_EQ(Listing(built.get()), Listing(Quick(v).get()));

    CSearchedNTFSPartitionInfo loaded;  // read back from a file: no records came with it
    std::vector<uint8_t> bytes;
    static_cast<CSearchedNTFSPartitionInfo&>(*candidates[0]).Save(bytes);
    ASSERT_TRUE(loaded.Load(bytes));
    EXPECT_FALSE(NtfsReader().buildCompleteTree(loaded, &v.device(), 0, nullptr));
    EXPECT_FALSE(NtfsReader().buildCompleteTree(loaded, nullptr, 0, nullptr));
}

// Cancels once a phase has seen enough steps.
class CancelIn final : public IDIRBuildCallback {
  public:
    CancelIn(std::string phase, int64_t after) : phase_(std::move(phase)), after_(after) {}
    std::vector<std::string> phases;
    int BeginPhase(const char* text, int64_t) override {
        phases.emplace_back(text);
        done_ = 0;
        return IsCancelled();
    }
    int Step(int64_t count) override {
        done_ += count;
        return IsCancelled();
    }
    int SetPosition(int64_t position) override {
        done_ = position;
        return IsCancelled();
    }
    int Finish() override { return IsCancelled(); }
    int IsCancelled() override {
        return !phases.empty() && phases.back() == phase_ && done_ >= after_ ? kCancelled : kGoOn;
    }

  private:
    std::string phase_;
    int64_t after_;
    int64_t done_ = 0;
};

TEST(NtfsCompleteBuilder, CancelGivesNull) {
    FakeVolume v(FakeLayout{.mirrCluster = 200, .mftRecords = 512, .deviceSectors = 8192});
    PutMftMirr(v);
    v.Put(64, UserRecord(64, {.name = u"Docs", .folder = true}));
    for (uint32_t n = 65; n < 500; ++n)
        v.Put(n, UserRecord(n, {.name = u"f.txt", .parent = n % 2 ? 64u : 5u}));
    Scanned scan(v.device());
    CSearchedNTFSPartitionInfo* candidate = scan.At(0);
    ASSERT_NE(candidate, nullptr);
    const struct {
        const char* phase;
        int64_t after;
    } cases[] = {{"NTFS:Reading files", 0},
                 {"NTFS:Reading files", 3},
                 {"NTFS:Building directory tree", 0},
                 {"NTFS:Building directory tree", 200}};
    for (const auto& c : cases) {
        CancelIn cancel(c.phase, c.after);
        EXPECT_FALSE(scan.analyser.BuildTree(candidate, &v.device(), 0, &cancel))
            << c.phase << " " << c.after;
        EXPECT_EQ(cancel.phases.back(), c.phase);
    }
    CancelIn never("none", 0);
    TreeOwner<CFileSystemNode> built(scan.analyser.BuildTree(candidate, &v.device(), 0, &never));
    ASSERT_TRUE(built);
    EXPECT_EQ(never.phases.size(), 2u);
}

TEST(NtfsCompleteBuilder, OtherCandidatesAndNothingFoundGiveNull) {
    CNTFSSearchController analyser;
    CSearchedPartitionInfo fat;
    fat.fileSystemType = kFsFat32;
    test::MemoryDevice device(4096);
    EXPECT_EQ(analyser.BuildTree(&fat, &device, 0, nullptr), nullptr);
    CSearchedNTFSPartitionInfo empty;
    empty.sectorsPerCluster = 8;
    empty.partitionSectorsCount = 4096;
    EXPECT_EQ(analyser.BuildTree(&empty, &device, 0, nullptr), nullptr) << "no records remembered";
    empty.partitionSectorsCount = 0;
    EXPECT_EQ(analyser.BuildTree(&empty, &device, 0, nullptr), nullptr);
}

}  // namespace
}  // namespace keldrin::ntfs
