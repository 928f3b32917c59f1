// The NTFS analyser of the sector scan over real volumes of the corpus: the intact volume is the
// best candidate, and the volume is still found where its boot sector and first 64 KiB are gone.
// The complete build of the candidate lists what the quick build lists, and keeps every file of a
// damaged volume whose record survived, byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/FileProperties.h"
#include "engine/model/FileTree.h"
#include "engine/model/TreeWalk.h"
#include "engine/ntfs/MftLocator.h"
#include "engine/ntfs/NTFSDBR.h"
#include "engine/ntfs/NTFSFileProperties.h"
#include "engine/ntfs/NTFSSearchController.h"
#include "engine/ntfs/NTFSTreeBuilder.h"
#include "engine/ntfs/NtfsGeometry.h"
#include "engine/output/RecoverJobs.h"
#include "engine/raw/RAWSearchController.h"
#include "engine/raw/RawFileStore.h"
#include "engine/search/SectorScan.h"
#include "tests/support/ImageTools.h"
#include "tests/support/MemoryDevice.h"
#include "tests/support/TestFiles.h"

namespace keldrin::ntfs {
namespace {

namespace fs = std::filesystem;
using keldrin::test::MemoryDevice;

std::vector<uint8_t> ReadImage(const fs::path& path) {
    return keldrin::testing::ReadImageBytes(path);
}

struct Found {
    CandidateList results;
};

Found ScanImage(std::vector<uint8_t> bytes) {
    MemoryDevice device(std::move(bytes));
    CNTFSSearchController analyser;
    Found found;
    EXPECT_TRUE(RunSectorScan(&device, {&analyser}, found.results, nullptr));
    return found;
}

// Each image's volume: its first sector and its size in sectors (0: the whole image).
struct Image {
    const char* name;
    int64_t start;
    int64_t sectors;
};
const Image kImages[] = {{"colinfinck-ntfs/testfs1", 0, 0},
                         {"dfir_ntfs/ntfs3.raw.gz", 0, 0},
                         {"dfir_ntfs/ntfs_index.raw.gz", 128, 59392},
                         {"dfvfs/windows_volume.raw.gz", 0, 0}};

TEST(NtfsScanCorpus, IntactVolumeIsTheBestSelectedCandidate) {
    int seen = 0;
    for (const auto& [name, start, sectors] : kImages) {
        std::vector<uint8_t> bytes = ReadImage(fs::path(KELDRIN_CORPUS_DIR) / name);
        if (bytes.empty()) continue;
        ++seen;
        const int64_t total = sectors ? sectors : static_cast<int64_t>(bytes.size() / kSectorSize);
        Found found = ScanImage(std::move(bytes));
        ASSERT_FALSE(found.results.empty()) << name;
        const CSearchedPartitionInfo& best = *found.results.front();
        EXPECT_EQ(best.partitionStartSector, start) << name;
        EXPECT_EQ(best.selected, 1) << name;
        EXPECT_GE(best.partitionSectorsCount, total - 8) << name;
        const auto& ntfs = dynamic_cast<const CSearchedNTFSPartitionInfo&>(best);
        EXPECT_NE(ntfs.sourceFlags & kFromFirstBootRecord, 0u) << name;
        EXPECT_EQ(ntfs.upCaseMatch, 256) << name;
        EXPECT_EQ(ntfs.attrDefMatch, 5) << name;
        std::printf(
            "%s: %zu candidates, best flags 0x%03x base %lld folders %lld upcase %lld attrdef %lld log "
            "%lld\n",
            name, found.results.size(), ntfs.sourceFlags, static_cast<long long>(ntfs.baseScore),
            static_cast<long long>(ntfs.foldersMatch), static_cast<long long>(ntfs.upCaseMatch),
            static_cast<long long>(ntfs.attrDefMatch), static_cast<long long>(ntfs.logFileMatch));
    }
    if (seen == 0) GTEST_SKIP() << "no NTFS image in the corpus";
}

TEST(NtfsScanCorpus, VolumeWithoutItsFirst64KiBIsStillFoundAtItsStart) {
    int seen = 0;
    for (const auto& [name, start, sectors] : kImages) {
        std::vector<uint8_t> bytes = ReadImage(fs::path(KELDRIN_CORPUS_DIR) / name);
        if (bytes.empty()) continue;
        ++seen;
        const size_t from = static_cast<size_t>(start) * kSectorSize;
        std::fill(bytes.begin() + from, bytes.begin() + std::min(bytes.size(), from + 65536), 0);
        Found found = ScanImage(std::move(bytes));
        bool atStart = false;
        for (const auto& c : found.results) atStart = atStart || c->partitionStartSector == start;
        EXPECT_TRUE(atStart) << name;
    }
    if (seen == 0) GTEST_SKIP() << "no NTFS image in the corpus";
}

// ---- The complete build against the quick build ----

struct Node {
    CFileNode* node;
    std::string path;
};

// Every node below top with its path, parents first; nested file-system nodes ("Raw Files") and
// what lies below them are left out.
std::vector<Node> NodesOf(CFileNode* top) {
    std::vector<Node> nodes;
    std::vector<std::string> path;
    WalkSubtree(
        top,
        [&](CFileNode* node) {
            if (node == top) return true;
            if (node->IsFileSystemNode()) return false;
            path.emplace_back(node->GetProperties()->GetName());
            std::string text;
            for (const std::string& part : path) text += (text.empty() ? "" : "/") + part;
            nodes.push_back({node, text});
            return true;
        },
        [&](CFileNode* node) {
            if (node != top && !node->IsFileSystemNode()) path.pop_back();
        });
    return nodes;
}

std::vector<std::string> ListingOf(CFileNode* top) {
    std::vector<std::string> lines;
    for (const Node& n : NodesOf(top)) {
        const IFileProperties* p = n.node->GetProperties();
        lines.push_back(n.path + " " + std::to_string(p->GetFileSize()) + " " +
                        std::to_string(p->GetState()));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool IsFolder(const CFileNode* node) {
    return (node->GetProperties()->GetAttributes() & kAttrFolder) != 0;
}

class QuietRecover final : public IFileRecoverCallback {
  public:
    int Begin(uint32_t, uint64_t) override { return kGoOn; }
    int AddFiles(uint32_t) override { return kGoOn; }
    int AddBytes(uint64_t) override { return kGoOn; }
    int SubtractBytes(uint32_t) override { return kGoOn; }
    int SetCurrentFile(const char*) override { return kGoOn; }
    int IsCancelled() override { return kGoOn; }
};

// A file's contents as the recovery writes them; nullopt when it writes none.
std::optional<std::string> Contents(IStorageDevice& device, CFileNode* node, const fs::path& scratch) {
    QuietRecover quiet;
    std::error_code error;
    fs::remove(scratch, error);
    if (!output::RecoverSingleFile(&quiet, &device, node, scratch.string(), false)) return std::nullopt;
    std::ifstream in(scratch, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TreeOwner<CFileSystemNode> QuickTree(IStorageDevice& device, int64_t start) {
    CNTFSTreeBuilder builder(0);
    return builder.BuildTree(start, &device, nullptr);
}

// The scan of device, and the tree of its first candidate at start; null when there is none.
struct ScanBuild {
    CNTFSSearchController analyser;
    CandidateList results;
    TreeOwner<CFileSystemNode> tree;
    const CSearchedPartitionInfo* candidate = nullptr;
};
void ScanAndBuild(IStorageDevice& device, int64_t start, ScanBuild& out) {
    EXPECT_TRUE(RunSectorScan(&device, {&out.analyser}, out.results, nullptr));
    for (auto& c : out.results) {
        if (c->partitionStartSector != start) continue;
        out.candidate = c.get();
        out.tree.reset(BuildTreeForCandidate({&out.analyser}, c.get(), &device, 0, nullptr));
        return;
    }
}

// The intact volume: the tree of its best candidate lists what the quick build lists.
void CheckIntact(const std::string& name, std::vector<uint8_t> bytes, int64_t start) {
    MemoryDevice device(std::move(bytes));
    TreeOwner<CFileSystemNode> quick = QuickTree(device, start);
    ASSERT_TRUE(quick) << name;
    ScanBuild scan;
    ScanAndBuild(device, start, scan);
    ASSERT_FALSE(scan.results.empty()) << name;
    EXPECT_EQ(scan.results.front()->partitionStartSector, start) << name;
    ASSERT_TRUE(scan.tree) << name;
    const std::vector<std::string> listed = ListingOf(quick.get());
    EXPECT_EQ(ListingOf(scan.tree.get()), listed) << name;
    std::printf("%s: the scan's tree lists the quick build's %zu entries\n", name.c_str(), listed.size());
}

// A damaged copy: the sectors [from, from + count) zeroed. Every file the quick build lists on the
// intact copy whose record lies outside them is in the tree of a candidate at start, at its path
// (or, unless atPaths, in a lost-files folder), and its contents are those of the intact copy
// unless its data lay in the zeroed sectors.
void CheckDamaged(const std::string& name, const std::vector<uint8_t>& intactBytes, int64_t start,
                  int64_t from, int64_t count, bool atPaths) {
    MemoryDevice intact{std::vector<uint8_t>(intactBytes)};
    std::vector<uint8_t> damagedBytes = intactBytes;
    std::fill(damagedBytes.begin() + from * kSectorSize, damagedBytes.begin() + (from + count) * kSectorSize,
              0);
    MemoryDevice damaged(std::move(damagedBytes));
    TreeOwner<CFileSystemNode> quick = QuickTree(intact, start);
    ASSERT_TRUE(quick) << name;
    int kept = 0;
    for (const Node& n : NodesOf(quick.get())) {
        const auto* p = static_cast<const CNTFSFileProperties*>(n.node->GetProperties());
        kept += !IsFolder(n.node) && (p->GetRecordSector() < from || p->GetRecordSector() >= from + count);
    }
    ScanBuild scan;
    ScanAndBuild(damaged, start, scan);
    if (kept == 0 && !scan.tree) {
        std::printf("%s: no file kept its record, and there is no tree\n", name.c_str());
        return;
    }
    ASSERT_TRUE(scan.tree) << name << ": no tree of a candidate at " << start;

    std::map<std::string, CFileNode*> byPath;
    std::multimap<std::string, CFileNode*> byName;  // name and size
    for (const Node& n : NodesOf(scan.tree.get())) {
        byPath[n.path] = n.node;
        const IFileProperties* p = n.node->GetProperties();
        byName.emplace(std::string(p->GetName()) + "|" + std::to_string(p->GetFileSize()), n.node);
    }
    const testing::ScopedTempDir dir;
    int files = 0, atPath = 0, elsewhere = 0, lostRecord = 0, exact = 0, dataGone = 0;
    for (const Node& n : NodesOf(quick.get())) {
        if (IsFolder(n.node)) continue;
        const auto* p = static_cast<const CNTFSFileProperties*>(n.node->GetProperties());
        if (p->GetRecordSector() >= from && p->GetRecordSector() < from + count) {
            ++lostRecord;
            continue;
        }
        ++files;
        std::vector<CFileNode*> found;
        if (auto it = byPath.find(n.path); it != byPath.end()) {
            found.push_back(it->second);
            ++atPath;
        } else {
            auto [b, e] =
                byName.equal_range(std::string(p->GetName()) + "|" + std::to_string(p->GetFileSize()));
            for (auto i = b; i != e; ++i) found.push_back(i->second);
            if (!found.empty()) ++elsewhere;
        }
        EXPECT_FALSE(found.empty()) << name << ": " << n.path << " is not in the tree";
        if (found.empty()) continue;
        const std::optional<std::string> expected = Contents(intact, n.node, dir.path() / "a");
        if (!expected) continue;
        // The intact copy's bytes read from the damaged device: equal unless the data was zeroed.
        const std::optional<std::string> onDamaged = Contents(damaged, n.node, dir.path() / "b");
        bool same = false;
        for (CFileNode* candidate : found)
            same = same || Contents(damaged, candidate, dir.path() / "c") == expected;
        if (onDamaged != expected) {
            ++dataGone;
        } else {
            EXPECT_TRUE(same) << name << ": " << n.path << " differs";
            exact += same;
        }
    }
    std::printf(
        "%s: %d files with their records left: %d at their path, %d in lost files, %d byte-exact, %d with "
        "data in the zeroed sectors; %d records were zeroed\n",
        name.c_str(), files, atPath, elsewhere, exact, dataGone, lostRecord);
    if (atPaths) {
        EXPECT_EQ(elsewhere, 0) << name << ": files away from their folders";
    }
}

// Where the first 16 records of the volume's $MFT lie.
bool FirstMftRecords(const std::vector<uint8_t>& bytes, int64_t start, int64_t& first, int64_t& count) {
    MemoryDevice device{std::vector<uint8_t>(bytes)};
    CNTFSDBR boot;
    NtfsGeometry geometry;
    CMFTInfo info;
    if (!ReadBootSector(device, start, boot) || !GeometryFromBootSector(boot, start, geometry) ||
        !LocateMft(device, boot, geometry, device.GetTotalSectors(), info))
        return false;
    first = info.recordSector;
    count = 16 * int64_t{geometry.SectorsPerRecord()};
    return true;
}

void CheckVolume(const std::string& name, const std::vector<uint8_t>& bytes, int64_t start) {
    CheckIntact(name, bytes, start);
    // The backup boot sector and the copy of $MFT's first records in $MFTMirr's data still give
    // the volume its $MFT, so its files keep their folders.
    CheckDamaged(name + " without its first 64 KiB", bytes, start, start, 128, true);
    int64_t first = 0;
    int64_t count = 0;
    ASSERT_TRUE(FirstMftRecords(bytes, start, first, count)) << name;
    CheckDamaged(name + " without $MFT records 0-15", bytes, start, first, count, false);
}

TEST(NtfsCompleteCorpus, ScannedVolumesGiveTheQuickBuildsFiles) {
    int seen = 0;
    for (const auto& [name, start, sectors] : kImages) {
        std::vector<uint8_t> bytes = ReadImage(fs::path(KELDRIN_CORPUS_DIR) / name);
        if (bytes.empty()) continue;
        ++seen;
        CheckVolume(name, bytes, start);
    }
    if (seen == 0) GTEST_SKIP() << "no NTFS image in the corpus";
}

// ---- The images of the image tools ----

// The re-formatted volume: how many of the files the format lost come back under their names,
// byte-exact, next to what fls lists of them.
void CheckFormatted(const fs::path& image, const fs::path& work) {
    std::vector<uint8_t> bytes = ReadImage(image);
    ASSERT_FALSE(bytes.empty());
    MemoryDevice device(std::move(bytes));
    CNTFSSearchController analyser;
    CRAWSearchController raw;
    CRawFileStore store;
    const AnalyserList analysers = {&analyser, &raw};
    ShareRawFileStore(analysers, &store);
    CandidateList results;
    ASSERT_TRUE(RunSectorScan(&device, analysers, results, nullptr));
    ASSERT_FALSE(results.empty());
    TreeOwner<CFileSystemNode> tree(
        BuildTreeForCandidate(analysers, results.front().get(), &device, 0, nullptr));
    ASSERT_TRUE(tree);
    tree->ToggleCheck(tree.get(), false);
    QuietRecover quiet;
    output::RecoverTreeResult result;
    ASSERT_TRUE(output::RecoverTree(&quiet, &device, tree.get(), (work / "out").string(), &result));
    const auto written = testing::WrittenFiles(work / "out");
    const std::set<std::string> flsNames = testing::FlsNames(image);
    int back = 0;
    int inFls = 0;
    size_t lost = 0;
    for (const testing::ManifestFile& file : testing::ReadManifest(image.string() + ".manifest.tsv")) {
        if (file.note.find("lost by quick re-format") == std::string::npos) continue;
        ++lost;
        back += written.count({file.sha256, file.Name()}) > 0;
        inFls += flsNames.count(file.Name()) > 0;
    }
    std::printf(
        "%s: %d of %zu files lost by the format come back under their names, byte-exact; fls names %d of "
        "them\n",
        image.filename().c_str(), back, lost, inFls);
    EXPECT_GT(back, 0);
    EXPECT_GE(back, inFls);
}

TEST(NtfsCompleteCorpus, ImagesOfTheImageTools) {
    const testing::ScopedTempDir work;
    if (!testing::MakeToolImages(work.path(), "ntfs,ntfs-formatted,disk-mbr"))
        GTEST_SKIP() << "the image tools cannot run here (they need root)";

    CheckVolume("ntfs.img", ReadImage(work.path() / "ntfs.img"), 0);

    // The disk without its partition table: the NTFS partition is found at its start, whole.
    std::vector<uint8_t> disk = ReadImage(work.path() / "disk-mbr.img");
    ASSERT_FALSE(disk.empty());
    const int64_t ntfsStart =
        testing::LayoutStart(work.path() / "disk-mbr.img.layout.tsv", "NTFS").value_or(-1);
    ASSERT_GT(ntfsStart, 0);
    std::fill(disk.begin(), disk.begin() + kSectorSize, 0);
    CheckIntact("disk-mbr.img without sector 0", disk, ntfsStart);

    CheckFormatted(work.path() / "ntfs-formatted.img", work.path());
}

}  // namespace
}  // namespace keldrin::ntfs
