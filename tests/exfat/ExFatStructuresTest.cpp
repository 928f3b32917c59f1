// The exFAT structures on a small volume built in memory: the boot region and its sum, entry sets
// live and deleted, chains, and the tree the quick build makes of them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/exfat/ExFatBootRegion.h"
#include "engine/exfat/ExFatCompleteBuilder.h"
#include "engine/exfat/ExFatEntrySet.h"
#include "engine/exfat/ExFatFileSystem.h"
#include "engine/exfat/ExFatSearchController.h"
#include "engine/exfat/ExFatVolumeEntry.h"
#include "engine/fat/FATFileProperties.h"
#include "engine/model/FileProperties.h"
#include "engine/model/FileTime.h"
#include "engine/partitions/PartitionExFatSearchController.h"
#include "tests/exfat/ExFatTestImage.h"
#include "tests/support/MemoryDevice.h"

namespace keldrin::exfat {
namespace {

using keldrin::test::MemoryDevice;
using test::TinyExFat;

// Builds tiny exFAT volumes in memory with TinyExFat and checks them through the engine's readers:
// boot-region parsing and its sum, entry-set parsing, timestamp conversion, the quick tree build,
// volume properties, the scanning analyser with its checkpoints, the lost-partition recogniser,
// and the complete build with its Lost Files folder. Tree runs a volume image through
// BuildExFatVolumeTree, and Collect flattens the resulting node tree into a path-keyed map of
// Listed records that the tests compare against. With one sector per cluster of 512 bytes, listed
// runs start two below the cluster number, because the heap begins at cluster 2: cluster 11 is run
// {9, 1}.
struct Listed {
    bool deleted = false;
    uint64_t size = 0;
    uint8_t state = 0;
    std::vector<Extent> runs;
};

// Walks depth-first through each child and its siblings, keying each node by its slash-joined path
// from the root, so "dir/olddir/old.txt" names a file two folders down. A node without a data-run
// list keeps empty runs. Two siblings with the same name share one map entry, and the later one
// overwrites the earlier.
void Collect(const CFileNode* node, const std::string& prefix, std::map<std::string, Listed>& out) {
    for (const CFileNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
        const IFileProperties* p = child->GetProperties();
        const std::string path = prefix + p->GetName();
        Listed& l = out[path];
        l.deleted = (p->GetState() & kStateDeleted) != 0;
        l.size = p->GetFileSize();
        l.state = p->GetState();
        if (auto runs = p->GetDataRunList()) l.runs = runs->GetExtents();
        Collect(child, path + "/", out);
    }
}

// Returns an empty map when the quick build yields no root, so a test's at() call then throws
// rather than reading a missing tree.
std::map<std::string, Listed> Tree(const std::vector<uint8_t>& bytes) {
    MemoryDevice device(bytes);
    TreeOwner<CFileSystemNode> root = BuildExFatVolumeTree(&device, 0, nullptr);
    std::map<std::string, Listed> out;
    if (root) Collect(root.get(), "", out);
    return out;
}

TEST(ExFatBootRegion, AcceptsTheBuiltRegionAndRefusesEachBrokenField) {
    TinyExFat volume;
    const std::vector<uint8_t> good = volume.Finish();
    {
        MemoryDevice device(good);
        const auto g = ReadBootRegion(device, 0);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->rootCluster, TinyExFat::kRootCluster);
        // Each test volume's heap has 64 clusters, numbered 2 to 65, which bounds every chain and
        // contiguous run in the later tests.
        EXPECT_EQ(g->clusterCount, 64u);
        EXPECT_EQ(g->sectorsPerCluster, 1u);
    }
    struct Fault {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    // Each case changes one byte of an otherwise good copy. The sector shift of 8 gives 256-byte
    // sectors, below the 512-byte minimum. A cluster shift of 17 on 512-byte sectors gives 2^26
    // bytes, 64 MiB. Writing 0x10 into the top byte of the cluster count pushes it past the
    // volume's sectors. Cluster 200 lies beyond the heap's last cluster, 65.
    for (const Fault& f :
         {Fault{"name", kBsName, 'X'}, Fault{"must-be-zero area", kBsMustBeZero + 5, 1},
          Fault{"sector shift too small", kBsBytesPerSectorShift, 8},
          Fault{"cluster larger than 32 MiB", kBsSectorsPerClusterShift, 17},
          Fault{"three FATs", kBsNumberOfFats, 3},
          Fault{"more clusters than the volume holds", kBsClusterCount + 3, 0x10},
          Fault{"root cluster past the heap", kBsRootCluster, 200}, Fault{"signature", kBsSignature, 0}}) {
        SCOPED_TRACE(f.what);
        std::vector<uint8_t> bad = good;
        bad[f.offset] = f.value;
        EXPECT_FALSE(ParseBootSector(bad));
    }
}

TEST(ExFatBootRegion, WrongSumFallsBackToTheBackupAndBothBrokenGiveNoVolume) {
    TinyExFat volume;
    std::vector<uint8_t> bytes = volume.Finish();
    // A byte the sum covers, changed in the main region only: the boot sector still parses.
    bytes[5 * 512 + 7] ^= 0x40;
    MemoryDevice device(bytes);
    // The main region is the first 12 sectors: eleven that are summed and the sum sector itself.
    EXPECT_FALSE(CheckBootRegion(std::span(bytes).first(12 * 512), *ParseBootSector(bytes)));
    bool fromBackup = false;
    ASSERT_TRUE(ReadBootRegion(device, 0, &fromBackup));
    EXPECT_TRUE(fromBackup);
    // The flags and percent-in-use bytes are outside the sum: changing them breaks nothing.
    std::vector<uint8_t> flags = volume.Finish();
    flags[kBsVolumeFlags] = 0x02;
    flags[kBsPercentInUse] = 50;
    EXPECT_TRUE(CheckBootRegion(std::span(flags).first(12 * 512), *ParseBootSector(flags)));

    // The same byte in the backup region, which starts at sector 12, so neither copy's sum holds
    // any longer.
    bytes[12 * 512 + 5 * 512 + 7] ^= 0x40;
    MemoryDevice broken(bytes);
    EXPECT_FALSE(ReadBootRegion(broken, 0));
    // The analyser still returns a volume object, but with an unknown type, so callers test the
    // type and not a null pointer.
    EXPECT_EQ(AnalyzeExFatVolume(&broken, 0)->GetFileSystemType(), kFsUnknown);
}

TEST(ExFatEntrySet, LiveAndDeletedSetsAndTheirChecks) {
    const CExFatUpcase upcase;
    const std::string longName = "a-name-of-more-than-thirty-units.txt";
    {
        // The 36-unit name needs three name entries of 15 units each, plus the file and stream
        // entries, giving five. The fifth argument sets the contiguous flag, which is why
        // noFatChain is true.
        const auto set = ParseEntrySet(TinyExFat::EntrySet(longName, 0x20, 9, 1000, true), upcase);
        ASSERT_TRUE(set);
        EXPECT_FALSE(set->deleted);
        EXPECT_TRUE(set->checksumOk);
        EXPECT_TRUE(set->nameHashOk);
        EXPECT_EQ(set->name, longName);
        EXPECT_EQ(set->entryCount, 5u);
        EXPECT_EQ(set->firstCluster, 9u);
        EXPECT_EQ(set->dataLength, 1000u);
        EXPECT_TRUE(set->noFatChain);
    }
    {
        // A deleted set was summed with its in-use bits set.
        const auto set = ParseEntrySet(TinyExFat::EntrySet("gone.bin", 0x20, 7, 10, true, true), upcase);
        ASSERT_TRUE(set);
        EXPECT_TRUE(set->deleted);
        EXPECT_TRUE(set->checksumOk);
    }
    struct Broken {
        const char* what;
        bool deleted;
        size_t offset;
        uint8_t value;
        bool parses;
    };
    // Offsets are bytes within the set: 0 is the file entry, 32 the stream extension, 64 the first
    // name entry. Byte 2 starts the file entry's set checksum, byte 1 is its secondary count, and
    // 32+3 is the stream's name length. 0xC1 is a live name-entry type. 64+4 is the second name
    // unit, so 'Z' changes the name itself.
    for (const Broken& b : {
             Broken{"live set with a wrong sum is still listed", false, 2, 0x00, true},
             Broken{"deleted set with a wrong sum but its name hash", true, 2, 0x00, true},
             Broken{"deleted set whose name no longer matches sum nor hash", true, 64 + 4, 'Z', false},
             Broken{"no stream extension", false, 32, 0xC1, false},
             Broken{"secondary count of one", false, 1, 1, false},
             Broken{"name entry marked live in a deleted set", true, 64, 0xC1, false},
             Broken{"zero name length", false, 32 + 3, 0, false},
         }) {
        SCOPED_TRACE(b.what);
        std::vector<uint8_t> set = TinyExFat::EntrySet("name.txt", 0x20, 5, 10, true, b.deleted);
        set[b.offset] = b.value;
        EXPECT_EQ(ParseEntrySet(set, upcase).has_value(), b.parses);
    }
}

TEST(ExFatEntrySet, HostileNamesStayInsideTheirFolder) {
    const CExFatUpcase upcase;
    for (const auto& [stored, listed] :
         std::map<std::string, std::string>{{"../../etc", ".._.._etc"}, {"..", "_."}, {"a/b", "a_b"}}) {
        const auto set = ParseEntrySet(TinyExFat::EntrySet(stored, 0x20, 5, 10, true), upcase);
        ASSERT_TRUE(set);
        EXPECT_EQ(set->name, listed);
    }
}

TEST(ExFatEntrySet, TimestampsTakeTheirTenMillisecondsAndUtcOffset) {
    uint64_t base = 0;
    ASSERT_TRUE(CivilToFileTime(2024, 3, 5, 10, 20, 30, base));
    // Year 44 counts from 1980, giving 2024. The seconds field holds 2-second units, so 15 is 30
    // seconds and matches base.
    const uint32_t stamp = (44u << 25) | (3u << 21) | (5u << 16) | (10u << 11) | (20u << 5) | 15u;
    EXPECT_EQ(ExFatTimeToFileTime(stamp, 0, 0), base);
    // 150 units of ten milliseconds is 1.5 s, which is 15000000 ticks of 100 ns.
    EXPECT_EQ(ExFatTimeToFileTime(stamp, 150, 0), base + 15000000);
    // +01:00 (four quarters east): UTC is an hour earlier; -00:30 is half an hour later.
    EXPECT_EQ(ExFatTimeToFileTime(stamp, 0, 0x80 | 4), base - 3600 * kFileTimeTicksPerSecond);
    // Bit 7 marks the offset as valid. The low seven bits, 0x7E, read as a signed count of quarter
    // hours, are -2, which is -30 minutes.
    EXPECT_EQ(ExFatTimeToFileTime(stamp, 0, 0x80 | 0x7E), base + 1800 * kFileTimeTicksPerSecond);
    // An impossible month yields 0 rather than a shifted date.
    EXPECT_EQ(ExFatTimeToFileTime((44u << 25) | (13u << 21) | (5u << 16), 0, 0), 0u);  // month 13
}

TEST(ExFatQuickBuild, ListsLiveAndDeletedFilesWithTheirClusters) {
    TinyExFat v;
    // Root slots 0-2 hold bitmap, up-case and label; a folder cluster has 16 slots.
    v.PutEntries(4, 3, TinyExFat::EntrySet("dir", kAttrFolder, 10, 512, true));
    v.Chain({10});
    v.PutEntries(10, 0, TinyExFat::EntrySet("inner.txt", 0x20, 11, 300, true));
    v.Chain({11});
    // Chained: 20 -> 25 -> 21.
    v.PutEntries(4, 6, TinyExFat::EntrySet("chained.bin", 0x20, 20, 1300, false));
    // 1300 bytes need three 512-byte clusters, so the chain of three gives runs {18,1}, {23,1} and
    // {19,1}.
    v.Chain({20, 25, 21});
    // Deleted contiguous: clusters 30-33 free, the whole length back.
    v.PutEntries(4, 9, TinyExFat::EntrySet("gone.bin", 0x20, 30, 2000, true, true));
    // Deleted chain 40 -> 41 -> 12: cluster 12 is another file's now, so the chain stops there.
    v.PutEntries(4, 12, TinyExFat::EntrySet("gonechain.bin", 0x20, 40, 1536, false, true));
    v.SetFat(40, 41);
    // gonechain.bin's 1536 bytes need three clusters, but cluster 12 is marked used, so only 40
    // and 41 remain. That gives run {38,2}, a size cut to 1024 and the size-capped state.
    v.SetFat(41, 12);
    v.SetUsed(12, true);
    // A deleted folder, contiguous, with a deleted file in it.
    v.PutEntries(10, 3, TinyExFat::EntrySet("olddir", kAttrFolder, 50, 512, true, true));
    v.PutEntries(50, 0, TinyExFat::EntrySet("old.txt", 0x20, 51, 100, true, true));
    const auto tree = Tree(v.Finish());

    std::string paths;
    for (const auto& [path, listed] : tree) paths += path + " ";
    // Seven paths: dir, dir/inner.txt, chained.bin, gone.bin, gonechain.bin, dir/olddir and
    // dir/olddir/old.txt. The joined paths print on failure to show what was listed.
    ASSERT_EQ(tree.size(), 7u) << paths;
    EXPECT_FALSE(tree.at("dir").deleted);
    EXPECT_EQ(tree.at("dir/inner.txt").runs, (std::vector<Extent>{{9, 1}}));
    EXPECT_EQ(tree.at("chained.bin").runs, (std::vector<Extent>{{18, 1}, {23, 1}, {19, 1}}));
    EXPECT_EQ(tree.at("chained.bin").size, 1300u);
    EXPECT_TRUE(tree.at("gone.bin").deleted);
    // A deleted contiguous file keeps its recorded length: 2000 bytes round up to four clusters,
    // 30 to 33, which is run {28,4}.
    EXPECT_EQ(tree.at("gone.bin").runs, (std::vector<Extent>{{28, 4}}));
    EXPECT_EQ(tree.at("gone.bin").size, 2000u);
    EXPECT_EQ(tree.at("gonechain.bin").runs, (std::vector<Extent>{{38, 2}}));
    EXPECT_EQ(tree.at("gonechain.bin").size, 1024u);
    EXPECT_TRUE(tree.at("gonechain.bin").state & kStateSizeCapped);
    EXPECT_TRUE(tree.at("dir/olddir").deleted);
    EXPECT_TRUE(tree.at("dir/olddir/old.txt").deleted);
}

TEST(ExFatQuickBuild, DamagedChainsAndFoldersEndWithoutLoopsOrDuplicates) {
    TinyExFat v;
    // A chain that comes back on itself: cut at the clusters its length needs.
    v.PutEntries(4, 3, TinyExFat::EntrySet("loop.bin", 0x20, 20, 4096, false));
    v.SetFat(20, 21);
    // loop.bin's 4096 bytes would need eight clusters, but the chain alternates 20 and 21, so only
    // two distinct clusters are listed, as run {18,2}.
    v.SetFat(21, 20);
    // A chain that leaves the volume after one cluster.
    v.PutEntries(4, 6, TinyExFat::EntrySet("leaves.bin", 0x20, 22, 2048, false));
    // 0x00FFFFFF is far past cluster 65, so leaves.bin keeps only cluster 22, one cluster of 512
    // bytes.
    v.SetFat(22, 0x00FFFFFF);
    // Two folders on one cluster, the second a child of the first: read once.
    v.PutEntries(4, 9, TinyExFat::EntrySet("a", kAttrFolder, 30, 512, true));
    v.PutEntries(30, 0, TinyExFat::EntrySet("self", kAttrFolder, 30, 512, true));
    // A contiguous file longer than the heap.
    v.PutEntries(4, 12, TinyExFat::EntrySet("huge.bin", 0x20, 60, 1u << 30, true));
    const auto tree = Tree(v.Finish());

    EXPECT_EQ(tree.at("loop.bin").runs, (std::vector<Extent>{{18, 2}}));
    EXPECT_TRUE(tree.at("loop.bin").state & kStateSizeCapped);
    EXPECT_EQ(tree.at("leaves.bin").size, 512u);
    EXPECT_TRUE(tree.at("leaves.bin").state & kStateSizeCapped);
    EXPECT_TRUE(tree.count("a/self"));
    // "self" points back at cluster 30, its parent's own cluster. It is listed once, and that
    // cluster is not read again below it.
    EXPECT_FALSE(tree.count("a/self/self"));
    // Cluster 60 up to the heap's last cluster, 65, is six clusters, so the 1 GiB length is cut to
    // run {58,6}.
    EXPECT_EQ(tree.at("huge.bin").runs, (std::vector<Extent>{{58, 6}}));
    EXPECT_TRUE(tree.at("huge.bin").state & kStateSizeCapped);
}

TEST(ExFatVolume, TypeSizeAndLabel) {
    TinyExFat v;
    MemoryDevice device(v.Finish());
    const std::unique_ptr<IVolume> volume = AnalyzeExFatVolume(&device, 0);
    EXPECT_EQ(volume->GetFileSystemType(), kFsExFat);
    EXPECT_EQ(volume->GetTotalSectors(), static_cast<int64_t>(device.bytes.size() / 512));
    char label[16];
    volume->GetVolumeLabel(label, sizeof label);
    EXPECT_STREQ(label, "TINY");
    // With a 3-byte buffer the label is cut to two characters and still ends with a terminator.
    volume->GetVolumeLabel(label, 3);
    EXPECT_STREQ(label, "TI");
}

// The analyser over a whole device, as the scan driver feeds it (one block), and its candidates.
CandidateList Scan(IStorageDevice& device) {
    // Drives the analyser the way the scan driver does: begin, one AnalyzeSectors call over every
    // sector, end, then collect the candidates. Each step's return is checked inside the calling
    // test.
    CExFatSearchController analyser;
    analyser.SetDevice(&device);
    EXPECT_TRUE(analyser.BeginSearch());
    SearchCounters counters;
    EXPECT_TRUE(analyser.AnalyzeSectors(0, device.GetTotalSectors(), counters));
    EXPECT_TRUE(analyser.EndSearch());
    CandidateList out;
    analyser.GetResults(out);
    return out;
}

TEST(ExFatScan, FindsTheVolumeOnceByItsMainOrBackupRegion) {
    TinyExFat v;
    v.PutEntries(4, 3, TinyExFat::EntrySet("file.txt", 0x20, 9, 100, true));
    std::vector<uint8_t> volume = v.Finish();
    // The volume 100 sectors into a disk, with room behind it.
    std::vector<uint8_t> disk(100 * 512, 0);
    disk.insert(disk.end(), volume.begin(), volume.end());
    // The 50 trailing sectors let the scan read past the volume's end without running off the
    // device.
    disk.resize(disk.size() + 50 * 512, 0);
    struct Case {
        const char* what;
        bool destroyFirst;
        bool fromBackup;
    };
    for (const Case& c : {Case{"intact", false, false}, Case{"first sector destroyed", true, true}}) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = disk;
        // Destroying sector 100 leaves only the backup region at sector 112, which must still
        // report its start as sector 100.
        if (c.destroyFirst) std::fill_n(bytes.begin() + 100 * 512, 512, 0xEE);
        MemoryDevice device(std::move(bytes));
        const CandidateList found = Scan(device);
        // The backup region is a whole copy; it must not stand for a second volume 12 sectors on.
        ASSERT_EQ(found.size(), 1u);
        const auto& c0 = static_cast<const CExFatSearchedPartitionInfo&>(*found[0]);
        EXPECT_EQ(c0.fileSystemType, kFsExFat);
        EXPECT_EQ(c0.partitionStartSector, 100);
        EXPECT_EQ(c0.partitionSectorsCount, static_cast<int64_t>(volume.size() / 512));
        EXPECT_EQ(c0.fromBackup, c.fromBackup);
        // Only cluster 4 holds summed sets here, so one folder matches. The checkpoint test adds
        // cluster 30 and gets two.
        EXPECT_EQ(c0.foldersMatch, 1);  // the root's cluster: its sets' sums hold
    }
}

TEST(ExFatScan, StoppedAtACheckpointEndsAsAScanThatNeverStopped) {
    TinyExFat v;
    v.PutEntries(4, 3, TinyExFat::EntrySet("file.txt", 0x20, 9, 100, true));
    v.PutEntries(30, 0, TinyExFat::EntrySet("lost.txt", 0x20, 31, 100, true));
    MemoryDevice device(v.Finish());
    // The scan is split at the device's midpoint. The first analyser saves its state there, and a
    // second loads that state and finishes the rest.
    const int64_t half = device.GetTotalSectors() / 2;
    SearchCounters counters;
    CExFatSearchController first;
    first.SetDevice(&device);
    first.BeginSearch();
    first.AnalyzeSectors(0, half, counters);
    std::vector<uint8_t> checkpoint;
    ASSERT_TRUE(first.SaveCheckpoint(checkpoint));

    CExFatSearchController resumed;
    resumed.SetDevice(&device);
    resumed.BeginSearch();
    ASSERT_TRUE(resumed.LoadCheckpoint(checkpoint));
    resumed.AnalyzeSectors(half, device.GetTotalSectors() - half, counters);
    resumed.EndSearch();
    CandidateList found;
    resumed.GetResults(found);
    const CandidateList whole = Scan(device);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(whole.size(), 1u);
    // The resumed scan must have gathered the same entry-set sectors as one unbroken scan of the
    // whole device.
    EXPECT_EQ(static_cast<const CExFatSearchedPartitionInfo&>(*found[0]).entrySetSectors,
              static_cast<const CExFatSearchedPartitionInfo&>(*whole[0]).entrySetSectors);
    EXPECT_EQ(found[0]->foldersMatch, 2);

    // Cut, or a count that promises more than the bytes hold: refused.
    CExFatSearchController damaged;
    std::vector<uint8_t> cut(checkpoint.begin(), checkpoint.end() - 1);
    EXPECT_FALSE(damaged.LoadCheckpoint(cut));
    std::vector<uint8_t> inflated = checkpoint;
    // The first checkpoint byte is raised to 0xFF, a count larger than the remaining bytes can
    // hold.
    inflated[0] = 0xFF;
    EXPECT_FALSE(damaged.LoadCheckpoint(inflated));
}

TEST(ExFatLostPartition, RecognisesTheStartByMainOrBackupRegionButNotTheBackupItself) {
    const std::vector<uint8_t> volume = TinyExFat().Finish();
    std::vector<uint8_t> disk(100 * 512, 0);
    disk.insert(disk.end(), volume.begin(), volume.end());
    struct Case {
        const char* what;
        bool destroyFirst;
        int64_t probed;
        const char* how;  // null: not recognised
    };
    for (const Case& c : {Case{"intact", false, 100, "exFAT boot region"},
                          Case{"first sector destroyed", true, 100, "exFAT backup boot region"},
                          Case{"the backup region probed as a start", false, 112, nullptr}}) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = disk;
        if (c.destroyFirst) std::fill_n(bytes.begin() + 100 * 512, 512, 0xEE);
        MemoryDevice device(bytes);
        CPartitionExFatSearchController recogniser;
        recogniser.SetDevice(&device);
        FoundPartition found;
        const bool recognised = recogniser.AnalyseSector(
            std::span(bytes).subspan(static_cast<size_t>(c.probed) * 512, 512), c.probed, found);
        ASSERT_EQ(recognised, c.how != nullptr);
        if (!c.how) continue;
        EXPECT_EQ(found.startSector, 100);
        EXPECT_EQ(found.sectorCount, static_cast<int64_t>(volume.size() / 512));
        EXPECT_EQ(found.fileSystemType, kFsExFat);
        EXPECT_EQ(found.label, "TINY");
        EXPECT_EQ(found.how, c.how);
    }
}

TEST(ExFatScan, CompleteBuildHangsUnreachedEntrySetsUnderLostFiles) {
    TinyExFat v;
    v.PutEntries(4, 3, TinyExFat::EntrySet("kept.txt", 0x20, 9, 100, true));
    // A folder whose own entry set is gone: its cluster is reached by no folder.
    v.PutEntries(20, 0, TinyExFat::EntrySet("orphan.txt", 0x20, 21, 700, true));
    v.PutEntries(20, 3, TinyExFat::EntrySet("sub", kAttrFolder, 22, 512, true));
    v.PutEntries(22, 0, TinyExFat::EntrySet("below.txt", 0x20, 23, 5, true));
    MemoryDevice device(v.Finish());
    CandidateList found = Scan(device);
    ASSERT_EQ(found.size(), 1u);
    // Passing 1 here gives the root the name "2 EXFAT".
    TreeOwner<CFileSystemNode> root = BuildCompleteExFatTree(*found[0], &device, 1, nullptr);
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->GetProperties()->GetName(), "2 EXFAT");
    std::map<std::string, Listed> tree;
    Collect(root.get(), "", tree);
    EXPECT_TRUE(tree.count("kept.txt"));
    // orphan.txt's 700 bytes take two clusters from 21, which is run {19,2}.
    EXPECT_EQ(tree.at("Lost Files/orphan.txt").runs, (std::vector<Extent>{{19, 2}}));
    EXPECT_TRUE(tree.count("Lost Files/sub/below.txt"));
    // The sub-folder's cluster holds summed sets too: listed once, in its folder.
    EXPECT_FALSE(tree.count("Lost Files/below.txt"));
    EXPECT_TRUE(tree.at("Lost Files").state & kStateLost);

    // Read back from a scan-state file the candidate is a plain one: the tree, no lost sets.
    CSearchedPartitionInfo plain;
    plain.fileSystemType = kFsExFat;
    plain.partitionStartSector = 0;
    root = BuildCompleteExFatTree(plain, &device, 0, nullptr);
    ASSERT_TRUE(root);
    tree.clear();
    Collect(root.get(), "", tree);
    EXPECT_EQ(tree.size(), 1u);
}

}  // namespace
}  // namespace keldrin::exfat
