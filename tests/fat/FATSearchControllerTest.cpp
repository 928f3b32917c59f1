/*
 * Tests how the FAT search controller finds FAT12, FAT16 and FAT32 volumes on a raw device from
 * boot records, the FAT32 backup boot record, the first sector of each FAT copy and folder
 * sectors. Layout derives a volume's sector positions from a few numbers and writes its structures
 * into a MemoryDevice. Scan drives a CFATSearchController through BeginSearch, AnalyzeSectors over
 * consecutive blocks and, optionally, EndSearch, in that order. The tests then check the
 * candidates, their flags and scores, and the search counters. Further tests cover saving and
 * loading a candidate and the controller's folder state, a candidate's property rows, the
 * per-sector folder classifier, and cancellation through RunSectorScan.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/fat/FATBootRecord.h"
#include "engine/fat/FATSearchController.h"
#include "engine/fat/FatLayout.h"
#include "engine/search/SectorScan.h"
#include "shared/ScanSettings.h"
#include "tests/fat/FatTestImage.h"

namespace keldrin::fat {
namespace {

using test::EntrySpec;
using test::MemoryDevice;
using test::WriteDotEntries;
using test::WriteEntry;

// Little-endian, low byte first, as the on-disk FAT structures store their fields.
void Put16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A FAT volume described by its numbers, written into a device: boot sector (and the FAT32 backup),
// the first sector of both FAT copies, and folders.
struct Layout {
    int type = kFsFat32;
    int64_t start = 0;
    uint16_t reserved = 32;
    uint32_t sectorsPerFAT = 520;
    uint8_t sectorsPerCluster = 1;
    uint16_t rootEntries = 0;
    uint32_t clusters = 66000;

    // FAT copy n starts n whole FATs after the reserved sectors; FatStart(2) is the sector just
    // past both copies.
    int64_t FatStart(int copy) const { return start + reserved + int64_t{copy} * sectorsPerFAT; }
    // FAT12/16 keep a fixed root folder of rootEntries 32-byte entries before the data area; for
    // FAT32 rootEntries is 0 and the data area follows the FATs. Example: start 99, reserved 1, 20
    // sectors per FAT and 512 entries give 99 + 1 + 40 + 32 = 172.
    int64_t DataStart() const { return FatStart(2) + int64_t{rootEntries} * 32 / 512; }
    // Sectors from the volume start to the end of the last cluster; the default FAT32 layout gives
    // 1072 + 66000 = 67072.
    int64_t Total() const { return DataStart() - start + int64_t{clusters} * sectorsPerCluster; }
    // Clusters are numbered from 2, so cluster 2 is the first sector of the data area.
    int64_t ClusterSector(uint32_t c) const { return DataStart() + int64_t{c - 2} * sectorsPerCluster; }

    // Builds only the fields the controller reads; everything else in the 512-byte sector stays
    // zero.
    std::vector<uint8_t> Boot() const {
        std::vector<uint8_t> b(512, 0);
        b[0] = 0xEB;
        b[bpb::kSectorsPerCluster] = sectorsPerCluster;
        Put16(&b[bpb::kReservedSectors], reserved);
        b[bpb::kNumberOfFats] = 2;
        b[bpb::kSignature] = bpb::kSignature0;
        b[bpb::kSignature + 1] = bpb::kSignature1;
        Put32(&b[bpb::kTotalSectors32], static_cast<uint32_t>(Total()));
        if (type == kFsFat32) {
            Put32(&b[bpb32::kFatSize32], sectorsPerFAT);
            Put32(&b[bpb32::kRootCluster], 2);
            std::memcpy(&b[bpb32::kFileSystemType], kFat32TypeText.data(), kFileSystemTypeSize);
        } else {
            Put16(&b[bpb::kRootEntries], rootEntries);
            // The 16-bit total is set only when it fits; the 32-bit total at kTotalSectors32 is
            // always written above.
            if (Total() < 0x10000) Put16(&b[bpb::kTotalSectors16], static_cast<uint16_t>(Total()));
            Put16(&b[bpb::kFatSize16], static_cast<uint16_t>(sectorsPerFAT));
            const auto text = type == kFsFat16 ? kFat16TypeText : kFat12TypeText;
            std::memcpy(&b[bpb16::kFileSystemType], text.data(), kFileSystemTypeSize);
        }
        return b;
    }
    void Write(MemoryDevice& device, bool boot = true, bool backup = true) const {
        const auto b = Boot();
        // The flags let a test leave out the main boot record or the FAT32 backup, to mimic a
        // damaged volume.
        if (boot) device.Write(start, b);
        if (backup && type == kFsFat32) device.Write(start + kBackupBootOffset, b);
        std::vector<uint8_t> fat(512, 0);
        // Each type's FAT starts with its own fixed value in the first entries; only that first
        // sector of each copy is written, which is what the controller looks for at the expected
        // FAT starts.
        Put32(fat.data(), type == kFsFat32 ? 0x0FFFFFF8 : (type == kFsFat16 ? 0xFFFFFFF8 : 0x00FFFFF8));
        device.Write(FatStart(0), fat);
        device.Write(FatStart(1), fat);
    }
    // A folder at cluster c (its first sector) with two files.
    void Folder(MemoryDevice& device, uint32_t c, uint32_t parent) const {
        // The dot entries take the first two 32-byte slots, so the two files go at offsets 64 and
        // 96, on clusters c + 100 and c + 101.
        std::vector<uint8_t> s(512, 0);
        WriteDotEntries(s.data(), c, parent);
        WriteEntry(s.data() + 64, {"A       JPG", kEntryAttrArchive, c + 100, 1000});
        WriteEntry(s.data() + 96, {"B       TXT", kEntryAttrArchive, c + 101, 10});
        device.Write(ClusterSector(c), s);
    }
};

// Feeds the device in blocks as the driver would; EndSearch is left to the test.
struct Scan {
    CFATSearchController analyser;
    SearchCounters counters;
    // The last block is cut to what is left of the device; with 67072 sectors and blocks of 1000
    // that is 68 calls, the last of 72 sectors. Pass end = false to look at the candidates before
    // EndSearch drops or merges them.
    Scan(MemoryDevice& device, int64_t blockSize = 1000, bool end = true) {
        analyser.SetDevice(&device);
        analyser.SetBlockSize(blockSize);
        analyser.BeginSearch();
        const int64_t total = device.GetTotalSectors();
        for (int64_t first = 0; first < total; first += blockSize)
            analyser.AnalyzeSectors(first, std::min(blockSize, total - first), counters);
        if (end) analyser.EndSearch();
    }
};

TEST(CFATSearchedPartitionInfo, SaveAndLoadKeepEveryFieldWith64BitSizes) {
    CFATSearchedPartitionInfo c;
    c.fileSystemType = kFsFat32;
    c.sectorsPerCluster = 64;
    c.dataAreaStartSector = 0x1'2345'6789;
    c.partitionStartSector = 0x1'0000'0001;
    c.filesMatch = 7;
    c.foldersMatch = 9;
    c.reserved = 3;
    // A value above 32 bits shows that the saved form does not truncate sizes.
    c.partitionSectorsCount = 5'000'000'000;  // beyond 32 bits
    c.baseScore = 95;
    c.rank = 0.75;
    c.selected = 1;
    c.reservedSectors = 32;
    c.sectorsPerFAT = 0x12345;
    c.clusterCount = 0x0FFFFFF0;
    c.rootDirectory = 2;
    c.flags = kFromFAT32DBR | kFoundFAT1 | kUseFAT1;
    std::vector<uint8_t> bytes;
    c.Save(bytes);
    ASSERT_EQ(bytes.size(), CFATSearchedPartitionInfo::kSavedSize);
    CFATSearchedPartitionInfo back;
    size_t used = 0;
    ASSERT_TRUE(back.Load(bytes, &used));
    EXPECT_EQ(used, bytes.size());
    // Saving the loaded copy must give the same bytes, so no field is lost or changed on the way.
    std::vector<uint8_t> again;
    back.Save(again);
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(back.partitionSectorsCount, 5'000'000'000);
    EXPECT_EQ(back.GetInfoKind(), kInfoFat);
    CFATSearchedPartitionInfo untouched;
    // One byte short must fail and leave the target as it was: its size stays 0.
    EXPECT_FALSE(untouched.Load(std::span(bytes).first(bytes.size() - 1)));
    EXPECT_EQ(untouched.partitionSectorsCount, 0);
}

// The candidate's property list: every row in order, the flags as "Yes", "-" or "No", and the
// rank as it really is (a candidate ranked 42% must not show 100%).
TEST(CFATSearchedPartitionInfo, PropertyRowsInOrder) {
    CFATSearchedPartitionInfo c;
    c.fileSystemType = kFsFat32;
    c.rank = 0.42;
    // Boot-record and analysis sources show "Yes" or "-", while each FAT copy shows "Yes" or "No";
    // this mix drives both kinds of row.
    c.flags = kFromFAT32BackupDBR | kFromFoldersAnalysis | kFoundFAT2;
    c.partitionStartSector = 5'000'000'000;
    c.reservedSectors = 32;
    c.sectorsPerFAT = 1008;
    c.dataAreaStartSector = 5'000'002'048;
    c.sectorsPerCluster = 8;
    c.partitionSectorsCount = 6'000'000'000;
    using Rows = std::vector<CSearchedPartitionInfo::PropertyRow>;
    // The row named "Reversed Sector" is spelled as the controller gives it and holds
    // reservedSectors.
    EXPECT_EQ(c.PropertyRows(), (Rows{{"Rank", "42%"},
                                      {"File System", "FAT32"},
                                      {"From FAT32 DBR", "-"},
                                      {"From FAT32 Backup DBR", "Yes"},
                                      {"From FAT16 DBR", "-"},
                                      {"From FAT12 DBR", "-"},
                                      {"From folders analysis", "Yes"},
                                      {"From files analysis", "-"},
                                      {"Partition Start Sector", "5000000000"},
                                      {"Reversed Sector", "32"},
                                      {"Found FAT1", "No"},
                                      {"Found FAT2", "Yes"},
                                      {"Sectors Per FAT", "1008"},
                                      {"Data Area Start Sector", "5000002048"},
                                      {"Sectors Per Cluster", "8"},
                                      {"Partition Sectors Count", "6000000000"}}));
    c.fileSystemType = kFsUnknown;
    EXPECT_EQ(c.PropertyRows()[1].second, "UNKNOWN");
}

TEST(FATSearchController, BootSectorAndBackupGiveOneCandidate) {
    const Layout v;
    MemoryDevice device(v.Total());
    v.Write(device);
    Scan scan(device);
    // The main and backup boot records describe the same volume, so they merge into one candidate
    // carrying both sources.
    const auto found = scan.analyser.Candidates();
    ASSERT_EQ(found.size(), 1u);
    const CFATSearchedPartitionInfo& c = *found[0];
    EXPECT_EQ(c.partitionStartSector, 0);
    EXPECT_EQ(c.dataAreaStartSector, v.DataStart());
    EXPECT_EQ(c.partitionSectorsCount, v.Total());
    EXPECT_EQ(c.clusterCount, v.clusters);
    // Only the low ten flag bits are compared, the source and FAT bits this test sets up.
    EXPECT_EQ(c.flags & 0x3FF,
              kFromFAT32DBR | kFromFAT32BackupDBR | kFoundFAT1 | kUseFAT1 | kFoundFAT2 | kUseFAT2);
    EXPECT_EQ(c.baseScore, 100);
    // Both records are counted although only one candidate results.
    EXPECT_EQ(scan.counters.value[kCounterFatBootRecords], 2);
}

// Where the boot records are gone, what is left still places the volume.
TEST(FATSearchController, DamagedFat32VolumeIsStillFound) {
    struct Case {
        const char* what;
        bool backup;
        uint32_t flags;  // besides those of the folders
        // Expected baseScore: 95 when the backup boot record and both FATs remain, 20 when only
        // folders support the volume.
        int64_t score;
    };
    const Case cases[] = {
        {"backup boot record and FATs", true, kFromFAT32BackupDBR | kFoundFAT1 | kFoundFAT2, 95},
        {"folders alone", false, 0, 20},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const Layout v;
        MemoryDevice device(v.Total());
        // The main boot record is never written; the backup only in the first case.
        v.Write(device, false, k.backup);
        v.Folder(device, 10, 0);
        // Folders 20 and 30 name cluster 10 as parent, giving folder 10 support from two children;
        // a parent of 0 stands for the FAT32 root.
        v.Folder(device, 20, 10);
        v.Folder(device, 30, 10);
        Scan scan(device);
        const CFATSearchedPartitionInfo* at = nullptr;
        // Folder analysis also guesses other cluster sizes, so the candidate is picked by data
        // start and one sector per cluster.
        for (const auto* c : scan.analyser.Candidates())
            if (c->dataAreaStartSector == v.DataStart() && c->sectorsPerCluster == 1) at = c;
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(at->flags & k.flags, k.flags);
        EXPECT_EQ(at->fileSystemType, kFsFat32);
        EXPECT_GE(at->foldersMatch, 2);
        EXPECT_EQ(at->baseScore, k.score);
        if (k.backup) {
            EXPECT_EQ(at->partitionStartSector, 0);
        }
        EXPECT_EQ(scan.counters.value[kCounterFatFolders], 3);
        // Three folder starts with two files each give 6.
        EXPECT_EQ(scan.counters.value[kCounterTotalFilesFound], 6);
    }
}

// The boot record ends one block and its FATs lie in the next ones: whatever the block size, the
// expected FAT starts are met.
TEST(FATSearchController, EvidenceAcrossBlockBoundaries) {
    Layout v;
    v.type = kFsFat16;
    v.start = 99;
    v.reserved = 1;
    v.sectorsPerFAT = 20;
    // With 512 root entries the data area starts at 172, 73 sectors into the volume at 99; block
    // sizes of 1, 7, 100 and so on split the boot record and the FATs across block edges in
    // different places.
    v.rootEntries = 512;
    v.clusters = 5000;
    for (int64_t block : {1, 7, 100, 1000, 100000}) {
        SCOPED_TRACE(block);
        // Ten spare sectors after the volume keep the device larger than it, so the end of the
        // device is not its end.
        MemoryDevice device(v.start + v.Total() + 10);
        v.Write(device);
        Scan scan(device, block);
        const auto found = scan.analyser.Candidates();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->partitionStartSector, 99);
        EXPECT_EQ(found[0]->flags & (kFoundFAT1 | kFoundFAT2), kFoundFAT1 | kFoundFAT2);
        EXPECT_EQ(found[0]->baseScore, 100);
    }
}

// An image that ends before its volume does: the boot record still gives the volume with its own
// type (the clusters that are there would count as FAT12), only the readable part as its size.
TEST(FATSearchController, VolumeCutShortKeepsItsType) {
    Layout v;
    v.type = kFsFat16;
    v.reserved = 4;
    v.sectorsPerFAT = 64;
    v.rootEntries = 512;
    v.sectorsPerCluster = 4;
    v.clusters = 16000;
    // DataStart is 164; 2000 sectors at 4 per cluster leave 500 clusters, below the 4085 a FAT16
    // needs, yet the boot record's type and cluster count are kept.
    const int64_t cut = v.DataStart() + 2000;  // 500 clusters left
    MemoryDevice device(cut);
    v.Write(device);
    Scan scan(device);
    const auto found = scan.analyser.Candidates();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->fileSystemType, kFsFat16);
    EXPECT_EQ(found[0]->partitionStartSector, 0);
    EXPECT_EQ(found[0]->dataAreaStartSector, v.DataStart());
    EXPECT_EQ(found[0]->partitionSectorsCount, cut);
    EXPECT_EQ(found[0]->clusterCount, v.clusters);
    EXPECT_NE(found[0]->flags & kFromFAT16DBR, 0u);
}

TEST(FATSearchController, BootRecordWithoutSupportIsDropped) {
    Layout v;
    v.type = kFsFat16;
    v.reserved = 1;
    v.sectorsPerFAT = 20;
    v.rootEntries = 512;
    v.clusters = 5000;
    MemoryDevice device(v.Total());
    // Only the boot sector: with no FAT at either expected start the record has no support and
    // gives no candidate, though it is still counted.
    device.Write(0, v.Boot());
    Scan scan(device);
    EXPECT_TRUE(scan.analyser.Candidates().empty());
    EXPECT_EQ(scan.counters.value[kCounterFatBootRecords], 1);
}

TEST(FATSearchController, SecondCopySettingOffKeepsFoundButNotUse) {
    Layout v;
    v.type = kFsFat16;
    v.reserved = 1;
    v.sectorsPerFAT = 20;
    v.rootEntries = 512;
    v.clusters = 5000;
    MemoryDevice device(v.Total());
    v.Write(device);
    // The global setting is restored right after the scan, before any assertion can end the test
    // and leave it off for later tests.
    GetScanSettings().fatUseSecondCopy = false;
    Scan scan(device);
    GetScanSettings().fatUseSecondCopy = true;
    ASSERT_EQ(scan.analyser.Candidates().size(), 1u);
    const uint32_t flags = scan.analyser.Candidates()[0]->flags;
    // The second copy is still found, but only the first is marked for use; the score stays 100.
    EXPECT_EQ(flags & (kFoundFAT1 | kUseFAT1 | kFoundFAT2 | kUseFAT2), kFoundFAT1 | kUseFAT1 | kFoundFAT2);
    EXPECT_EQ(scan.analyser.Candidates()[0]->baseScore, 100);
}

TEST(FATSearchController, ClusterCountLimitsOfEachType) {
    struct Case {
        int type;
        uint32_t clusters;
        uint32_t sectorsPerFAT;
        bool made;
    };
    // 4084 is the most clusters FAT12 accepts, 4085 the fewest for FAT16, 65524 the fewest for
    // FAT32. The last case fails on FAT size: 300 sectors of 128 four-byte entries give 38400
    // entries, fewer than 66000 clusters need; 512 sectors give 65536, enough for 65524.
    const Case cases[] = {
        {kFsFat12, 4084, 12, true},    {kFsFat12, 4085, 12, false},   {kFsFat16, 4085, 20, true},
        {kFsFat16, 65523, 256, true},  {kFsFat16, 65524, 256, false}, {kFsFat32, 65524, 512, true},
        {kFsFat32, 65523, 512, false}, {kFsFat32, 66000, 300, false},  // FAT too small
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.clusters);
        Layout v;
        v.type = k.type;
        v.reserved = k.type == kFsFat32 ? 32 : 1;
        v.rootEntries = k.type == kFsFat32 ? 0 : 512;
        v.sectorsPerFAT = k.sectorsPerFAT;
        v.clusters = k.clusters;
        // Built straight from the boot sector with no device, so only the boot record's own
        // numbers decide.
        const auto c = CandidateFromBootRecord(v.Boot(), 0, false, v.Total());
        EXPECT_EQ(c != nullptr, k.made);
        if (c) {
            EXPECT_EQ(c->fileSystemType, k.type);
            EXPECT_EQ(c->clusterCount, k.clusters);
        }
    }
}

TEST(FATSearchController, UnmatchedFolderStartMakesACandidatePerClusterSize) {
    MemoryDevice device(200000);
    const Layout v;
    std::vector<uint8_t> s(512, 0);
    // A folder start at sector 50000 that names itself cluster 3 and the root as parent, with no
    // boot record anywhere.
    WriteDotEntries(s.data(), 3, 0);
    device.Write(50000, s);
    Scan scan(device, 1000, false);
    const auto found = scan.analyser.Candidates();
    // d = 50000 - k for k = 1 .. 128, each guessed FAT32 on this device.
    ASSERT_EQ(found.size(), 8u);
    for (const auto* c : found) {
        EXPECT_EQ(c->dataAreaStartSector, 50000 - c->sectorsPerCluster);
        EXPECT_EQ(c->flags, kFromFoldersAnalysis);
        EXPECT_EQ(c->foldersMatch, 0);
    }
    scan.analyser.EndSearch();
    // After EndSearch a folder that no other folder supports is dropped.
    EXPECT_TRUE(scan.analyser.Candidates().empty());  // one folder alone is no support
}

TEST(FATDirSectorAnalyser, FolderSectorTest) {
    // With dots, the sector opens with "." and ".." for cluster 5 under parent 2 and the files
    // follow in slot 2; WriteEntry returns how many 32-byte slots it took.
    auto entries = [](std::initializer_list<EntrySpec> list, bool dots) {
        std::vector<uint8_t> s(512, 0);
        size_t at = 0;
        if (dots) {
            WriteDotEntries(s.data(), 5, 2);
            at = 2;
        }
        for (const EntrySpec& e : list) at += WriteEntry(s.data() + at * 32, e);
        return s;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> sector;
        int kind;
        int count;
    };
    // kind is 2 for a folder start (dot entries first), 1 for a folder part (at least two
    // plausible files) and 0 otherwise; count is the number of files accepted.
    std::vector<Case> cases = {
        {"dots and two files", entries({{"A       TXT", 0x20, 7, 5}, {"B       TXT", 0x20, 8, 5}}, true), 2,
         2},
        {"dots alone", entries({}, true), 2, 0},
        {"two files", entries({{"A       TXT", 0x20, 7, 5}, {"B       TXT", 0x20, 8, 5}}, false), 1, 2},
        {"one file", entries({{"A       TXT", 0x20, 7, 5}}, false), 0, 0},
        {"two live files on one cluster",
         entries({{"A       TXT", 0x20, 0, 0}, {"B       TXT", 0x20, 0, 0}, {"C       TXT", 0x20, 9, 5}},
                 false),
         0, 0},
        {"a deleted file may share",
         entries({{"\xE5       TXT", 0x20, 7, 5}, {"B       TXT", 0x20, 7, 5}}, false), 1, 2},
        {"size without cluster", entries({{"A       TXT", 0x20, 7, 5}, {"B       TXT", 0x20, 0, 5}}, false),
         0, 0},
        {"zero first byte", std::vector<uint8_t>(512, 0), 0, 0},
    };
    // Garbage after the dots: still a folder start.
    auto garbage = entries({}, true);
    // Fills every slot after the dots with bytes that form no valid entry.
    std::memset(garbage.data() + 64, 0x01, 448);
    cases.push_back({"dots then garbage", garbage, 2, 0});
    // Garbage after two files spoils a folder part.
    auto spoilt = entries({{"A       TXT", 0x20, 7, 5}, {"B       TXT", 0x20, 8, 5}}, false);
    // Only the slot after the two files is spoilt, and that alone rejects the sector.
    std::memset(spoilt.data() + 64, 0x01, 32);
    cases.push_back({"files then garbage", spoilt, 0, 0});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CFATDirSectorAnalyser a;
        a.Analyse(k.sector);
        EXPECT_EQ(a.kind, k.kind);
        EXPECT_EQ(a.count, k.count);
        if (k.kind == CFATDirSectorAnalyser::kFolderStart) {
            EXPECT_EQ(a.ownCluster, 5u);
            EXPECT_EQ(a.parentCluster, 2u);
        }
    }
}

TEST(FATSearchController, StateRoundTrip) {
    const Layout v;
    MemoryDevice device(v.Total());
    v.Write(device);
    v.Folder(device, 10, 0);
    std::vector<uint8_t> part(512, 0);
    WriteEntry(part.data(), {"X       TXT", 0x20, 40, 5});
    WriteEntry(part.data() + 32, {"Y       TXT", 0x20, 41, 5});
    // Cluster 11 holds two files but no dot entries, so it is recorded as a folder part.
    device.Write(v.ClusterSector(11), part);
    Scan scan(device);
    std::vector<uint8_t> bytes;
    scan.analyser.SaveState(bytes);
    // A 4-byte header and one fixed-size record per folder sector, here the folder start at
    // cluster 10 and the part at cluster 11.
    ASSERT_EQ(bytes.size(), 4 + 2 * kFolderRecordSize);
    CFATSearchController back;
    ASSERT_TRUE(back.LoadState(bytes));
    const auto& records = back.FolderRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records.at(v.ClusterSector(10)).ownCluster, 10);
    EXPECT_EQ(records.at(v.ClusterSector(10)).parentCluster, 0);
    // Records are keyed by sector; a part has no own cluster of its own to report, shown as -1.
    EXPECT_EQ(records.at(v.ClusterSector(11)).ownCluster, -1);
    // A truncated state fails and leaves no records.
    EXPECT_FALSE(back.LoadState(std::span(bytes).first(bytes.size() - 1)));
    EXPECT_TRUE(back.FolderRecords().empty());
}

// Cancel during the scan: the analyser still ends its search and hands over what it found.
class CancelAfter final : public IIntelligentSearchCallback {
  public:
    explicit CancelAfter(int64_t block) : block_(block) {}
    void SetPosition(int64_t blockIndex) override { position_ = blockIndex; }
    void SetRange(int64_t, int64_t) override {}
    // Reports cancel from the first block whose index reaches block_; before any SetPosition the
    // position is -1.
    int IsCancelled() override { return position_ >= block_ ? 1 : 0; }
    void BlockDone() override {}
    void GetCounters(SearchCounters&) override {}
    void SetCounters(const SearchCounters&) override {}

  private:
    int64_t block_;
    int64_t position_ = -1;
};

TEST(FATSearchController, CancelledScanStillGivesWhatWasFound) {
    Layout v;
    v.type = kFsFat16;
    v.reserved = 1;
    v.sectorsPerFAT = 20;
    v.rootEntries = 512;
    v.clusters = 5000;
    Layout late = v;
    // A second volume at sector 40000, far past block 1, so the cancel comes before the scan
    // reaches it.
    late.start = 40000;
    MemoryDevice device(late.start + late.Total());
    v.Write(device);
    late.Write(device);
    CFATSearchController analyser;
    CandidateList results;
    CancelAfter cancel(1);
    ASSERT_TRUE(RunSectorScan(&device, {&analyser}, results, &cancel));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->partitionStartSector, 0);
    EXPECT_EQ(results[0]->GetInfoKind(), kInfoFat);
    // The one candidate found before the cancel is still handed over and selected.
    EXPECT_EQ(results[0]->selected, 1);
}

}  // namespace
}  // namespace keldrin::fat
