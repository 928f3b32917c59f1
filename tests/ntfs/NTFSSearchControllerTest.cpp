#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>

#include "engine/ntfs/IndexRecord.h"
#include "engine/ntfs/NTFSSearchController.h"
#include "engine/ntfs/NtfsLayout.h"
#include "engine/ntfs/NtfsStandardContent.h"
#include "engine/raw/RawFileStore.h"
#include "engine/raw/RawFileType.h"
#include "engine/search/SectorScan.h"
#include "shared/ScanSettings.h"
#include "tests/ntfs/NtfsBuilders.h"

namespace keldrin::ntfs {
namespace {

using test::Bytes;
using test::FakeLayout;
using test::FakeVolume;
using test::MemoryDevice;

// Feeds the device to a fresh analyser in blocks of blockSize sectors, as the driver would.
struct Scan {
    CNTFSSearchController analyser;
    SearchCounters counters;

    Scan(MemoryDevice& device, int64_t blockSize = 1000, CRawFileStore* store = nullptr) {
        analyser.SetDevice(&device);
        analyser.SetBlockSize(blockSize);
        analyser.SetRawFileStore(store);
        analyser.BeginSearch();
        const int64_t total = device.GetTotalSectors();
        for (int64_t first = 0; first < total; first += blockSize)
            analyser.AnalyzeSectors(first, std::min(blockSize, total - first), counters);
        analyser.EndSearch();
    }
    // start -> flags of the candidates at start, or'd.
    std::map<int64_t, uint32_t> Flags() const {
        std::map<int64_t, uint32_t> flags;
        for (const auto* c : analyser.Candidates()) flags[c->dataAreaStartSector] |= c->sourceFlags;
        return flags;
    }
    const CSearchedNTFSPartitionInfo* At(int64_t start) const {
        for (const auto* c : analyser.Candidates())
            if (c->dataAreaStartSector == start) return c;
        return nullptr;
    }
};

TEST(SearchedNTFSPartitionInfo, SaveAndLoadKeepEveryFieldWith64BitSizes) {
    CSearchedNTFSPartitionInfo c;
    c.sectorsPerCluster = 8;
    c.dataAreaStartSector = 2048;
    c.partitionStartSector = 2048;
    c.filesMatch = 3;
    c.foldersMatch = 4;
    c.partitionSectorsCount = int64_t{6} << 32;  // 12 TiB: past what 32 bits hold
    c.baseScore = 40;
    c.rank = 0.75;
    c.selected = 1;
    c.volumeSerial = 0x1122334455667788;
    c.sectorsPerMftRecord = 8;
    c.sourceFlags = kFromFirstBootRecord | kFromMftFilesPair;
    c.useMft = 1;
    c.totalClusters = int64_t{6} << 29;
    c.upCaseMatch = 256;
    c.mftSector = 2048 + 32;
    c.sectorsFromSystemFiles = 99;
    std::vector<uint8_t> bytes;
    c.Save(bytes);
    ASSERT_EQ(bytes.size(), CSearchedNTFSPartitionInfo::kSavedSize);
    CSearchedNTFSPartitionInfo back;
    size_t used = 0;
    ASSERT_TRUE(back.Load(bytes, &used));
    EXPECT_EQ(used, bytes.size());
    std::vector<uint8_t> again;
    back.Save(again);
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(back.partitionSectorsCount, int64_t{6} << 32);
    EXPECT_EQ(back.logFileMatch, kUnknownNtfsValue);
    EXPECT_EQ(back.SourceLabels(),
              (std::vector<std::string>{"From first boot record", "From mft files pair"}));
    // The property list: the nine sources, then the numbers, unknown ones as "-".
    const auto rows = back.PropertyRows();
    ASSERT_EQ(rows.size(), 26u);
    EXPECT_EQ(rows[0], (CSearchedPartitionInfo::PropertyRow{"  From first boot record", "Yes"}));
    EXPECT_EQ(rows[1], (CSearchedPartitionInfo::PropertyRow{"  From last boot record", "-"}));
    EXPECT_EQ(rows[9], (CSearchedPartitionInfo::PropertyRow{"partition sectors count", "25769803776"}));
    EXPECT_EQ(rows[12], (CSearchedPartitionInfo::PropertyRow{"Total Clusters", "3221225472"}));
    EXPECT_EQ(rows[13], (CSearchedPartitionInfo::PropertyRow{"Use$MFT", "Yes"}));
    EXPECT_EQ(rows[18], (CSearchedPartitionInfo::PropertyRow{"$LogFileMatch", "-"}));
    EXPECT_EQ(rows[20], (CSearchedPartitionInfo::PropertyRow{"$UpcaseMatch", "256"}));
    EXPECT_EQ(rows[25], (CSearchedPartitionInfo::PropertyRow{"SectorsCountfromSystemFiles", "99"}));

    bytes.pop_back();
    CSearchedNTFSPartitionInfo untouched;
    EXPECT_FALSE(untouched.Load(bytes));
    EXPECT_EQ(untouched.dataAreaStartSector, 0);
}

TEST(NtfsStandardContent, TablesHoldWhatFormattingWrites) {
    const auto up = StandardUpCase();
    auto entry = [&](size_t c) { return uint16_t(up[2 * c] | up[2 * c + 1] << 8); };
    EXPECT_EQ(entry('a'), 'A');
    EXPECT_EQ(entry('Z'), 'Z');
    EXPECT_EQ(entry(0xFF), 0x178);
    // Sector 1 begins 0x100, 0x100, 0x102, 0x102.
    EXPECT_EQ(entry(0x100), 0x100);
    EXPECT_EQ(entry(0x101), 0x100);
    EXPECT_EQ(entry(0x103), 0x102);
    const auto def = StandardAttrDef();
    EXPECT_EQ(def[0], '$');
    EXPECT_EQ(def[2], 'S');
    EXPECT_EQ(def[128], 0x10);            // $STANDARD_INFORMATION's type
    EXPECT_EQ(def[160 * 7 + 128], 0x80);  // $DATA, the eighth entry
}

Bytes Boot(uint64_t totalSectors, uint64_t serial = 0x1122334455667788, uint8_t spc = 8) {
    return test::BootSector({.sectorsPerCluster = spc, .totalSectors = totalSectors, .serial = serial});
}

TEST(NTFSSearchController, BothBootSectorsGiveOneCandidate) {
    MemoryDevice device(4000);
    device.Write(500, Boot(1000));
    device.Write(1500, Boot(1000));
    Scan scan(device);
    EXPECT_EQ(scan.Flags(), (std::map<int64_t, uint32_t>{{500, kFromFirstBootRecord | kFromLastBootRecord}}));
    EXPECT_GE(scan.At(500)->baseScore, 20);
    EXPECT_EQ(scan.At(500)->partitionSectorsCount, 1000);
    EXPECT_EQ(scan.counters.value[kCounterNtfsBootRecords], 2);
}

TEST(NTFSSearchController, BackupOfNothingGivesTwoCandidates) {
    MemoryDevice device(4000);
    device.Write(2500, Boot(1000));
    Scan scan(device);
    EXPECT_EQ(scan.Flags(),
              (std::map<int64_t, uint32_t>{{1500, kFromLastBootRecord}, {2500, kFromFirstBootRecord}}));
}

TEST(NTFSSearchController, BootSectorsOf4KiBSectorVolumesCountInTheirUnit) {
    // A volume of 125 sectors of 4096 bytes at 500: its backup lies 1000 device sectors on, and a
    // backup in the last 4096 bytes of a device is no volume of its own.
    const Bytes boot =
        test::BootSector({.bytesPerSector = 4096, .sectorsPerCluster = 1, .totalSectors = 125});
    struct Case {
        const char* what;
        int64_t deviceSectors;
        std::vector<int64_t> written;
        std::map<int64_t, uint32_t> flags;
    } cases[] = {
        {"both boot sectors", 4000, {500, 1500}, {{500, kFromFirstBootRecord | kFromLastBootRecord}}},
        {"the backup alone, at the device's end", 1508, {1500}, {{500, kFromLastBootRecord}}},
    };
    for (const Case& c : cases) {
        MemoryDevice device(c.deviceSectors);
        for (const int64_t at : c.written) device.Write(at, boot);
        Scan scan(device);
        EXPECT_EQ(scan.Flags(), c.flags) << c.what;
        const CSearchedNTFSPartitionInfo* found = scan.At(500);
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(found->partitionSectorsCount, 1000) << c.what;
        EXPECT_EQ(found->sectorsPerCluster, 8) << c.what;
    }
}

TEST(NTFSSearchController, BootRecordsSettingOffIgnoresThem) {
    MemoryDevice device(4000);
    device.Write(500, Boot(1000));
    GetScanSettings().useBootRecords = false;
    Scan scan(device);
    GetScanSettings().useBootRecords = true;
    EXPECT_TRUE(scan.Flags().empty());
}

// $MFTMirr's record with its $DATA: the pair needs where the copy lies.
void PutMftMirr(FakeVolume& volume) {
    const int64_t clusters = std::max<int64_t>(4 * volume.RecordSize() / 4096, 1);
    volume.Put(1, test::SystemRecord(1, u"$MFTMirr", volume.RecordSize())
                      .Add(test::DataAttribute({{volume.layout().mirrCluster, clusters}}, clusters * 4096)));
}

// A volume at sector 0 with 4 KiB clusters: $MFT at cluster 16, $MFTMirr wherever the case says.
struct MftCase {
    const char* what;
    int64_t mirrCluster;
    bool boot;
    uint32_t flags;
};

TEST(NTFSSearchController, MftAndItsCopyInMftMirr) {
    const MftCase cases[] = {
        {"copy after $MFT", 200, true, kFromFirstBootRecord | kFromMftFilesPair},
        {"copy after $MFT, no boot sector", 200, false, kFromMftFilesPair},
        {"copy before $MFT", 8, true, kFromFirstBootRecord | kFromMftMirr | kFromSingleMft},
    };
    for (const MftCase& c : cases) {
        FakeVolume volume(FakeLayout{.mirrCluster = c.mirrCluster});
        PutMftMirr(volume);
        if (!c.boot) volume.device().Write(0, Bytes(512));
        Scan scan(volume.device());
        EXPECT_EQ(scan.Flags()[0], c.flags) << c.what;
        ASSERT_NE(scan.At(0), nullptr) << c.what;
        EXPECT_EQ(scan.At(0)->sectorsPerCluster, 8) << c.what;
        EXPECT_GE(scan.At(0)->mftSector, 0) << c.what;
    }
}

// The first 64 KiB gone with $MFT inside them: only the copy in $MFTMirr's data and the backup
// boot sector at the end are left, and the pair, seen long before that boot sector, still joins
// its candidate, so its tree can use $MFT.
TEST(NTFSSearchController, PairSeenBeforeTheBackupBootSectorJoinsItsCandidate) {
    FakeVolume volume(FakeLayout{.mftCluster = 4, .mirrCluster = 200});
    PutMftMirr(volume);
    MemoryDevice& device = volume.device();
    Bytes boot(512);
    device.ReadSectors(boot.data(), 0, 1);
    device.Write(0, Bytes(65536));
    const int64_t backup = volume.layout().deviceSectors - 1;
    device.Write(backup, boot);
    Scan scan(device);
    const CSearchedNTFSPartitionInfo* c = scan.At(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->sourceFlags, kFromLastBootRecord | kFromMftMirr);
    EXPECT_EQ(c->mftSector, volume.ClusterSector(200));
    EXPECT_EQ(c->useMft, 1u);
    EXPECT_EQ(c->baseScore, 20);
}

// Records of 4 KiB: record k of $MFT lies 8k sectors after record 0, and the pair still forms.
TEST(NTFSSearchController, FourKilobyteRecordsFollowTheirSize) {
    FakeVolume volume(
        FakeLayout{.clustersPerRecord = 1, .mirrCluster = 300, .mftRecords = 16, .deviceSectors = 8192});
    PutMftMirr(volume);
    volume.device().Write(0, Bytes(512));
    Scan scan(volume.device());
    EXPECT_EQ(scan.Flags()[0], kFromMftFilesPair);
    EXPECT_EQ(scan.At(0)->sectorsPerMftRecord, 8u);
    ASSERT_FALSE(scan.analyser.RecordRuns().empty());
    EXPECT_EQ(scan.analyser.RecordRuns()[0].sectorsPerRecord, 8);
}

// A folder (record 40) whose index lies at cluster lcn, and an INDX record of it.
Bytes FolderRecord(uint32_t number, int64_t lcn) {
    Bytes allocation = test::DataAttribute({{lcn, 1}}, 4096);
    test::Put32(allocation, attribute_header::kType, 0xA0);
    return test::UserRecord(number, {.name = u"docs", .folder = true}).Add(allocation).Build();
}

Bytes Indx(int64_t folder, int64_t vcn) {
    Bytes key = test::FileNameValue({.parent = test::Ref(folder), .name = u"a.txt"});
    Bytes entry((index_entry::kKey + key.size() + 7) & ~size_t{7});
    test::Put64(entry, index_entry::kFileReference, test::Ref(64));
    test::Put16(entry, index_entry::kLength, static_cast<uint16_t>(entry.size()));
    test::Put16(entry, index_entry::kKeyLength, static_cast<uint16_t>(key.size()));
    std::copy(key.begin(), key.end(), entry.begin() + index_entry::kKey);
    Bytes last(index_entry::kHeaderSize);
    test::Put16(last, index_entry::kLength, index_entry::kHeaderSize);
    test::Put16(last, index_entry::kFlags, kIndexEntryLast);
    entry.insert(entry.end(), last.begin(), last.end());

    constexpr size_t kNode = index_record::kNodeHeader;
    constexpr size_t kEntries = 40;
    Bytes r(4096);
    test::Put32(r, multi_sector::kSignature, index_record::kIndxSignature);
    test::Put16(r, multi_sector::kArrayOffset, index_record::kArrayOffset);
    test::Put16(r, multi_sector::kArrayCount, 9);
    test::Put64(r, index_record::kVcn, static_cast<uint64_t>(vcn));
    std::copy(entry.begin(), entry.end(), r.begin() + kNode + kEntries);
    test::Put32(r, kNode + index_node::kEntriesOffset, kEntries);
    test::Put32(r, kNode + index_node::kIndexLength, static_cast<uint32_t>(kEntries + entry.size()));
    test::Put32(r, kNode + index_node::kAllocatedSize, 4096 - kNode);
    test::ProtectStrides(r, index_record::kArrayOffset, 8, 0x0707);
    return r;
}

TEST(NTFSSearchController, FolderAndIndexRecordPlaceTheVolume) {
    // The folder's index at cluster 100 of a volume at sector 64: the INDX record at 64 + 800.
    struct Case {
        const char* what;
        int64_t folderSector, indxSector, folder;
        bool proposes;
    } cases[] = {
        {"folder before INDX", 300, 864, 40, true},
        {"INDX before folder", 1200, 864, 40, true},
        {"root folder INDX", 300, 864, 5, false},
    };
    for (const Case& c : cases) {
        MemoryDevice device(4000);
        device.Write(c.folderSector, FolderRecord(static_cast<uint32_t>(c.folder), 100));
        device.Write(c.indxSector, Indx(c.folder, 0));
        Scan scan(device);
        if (c.proposes) {
            EXPECT_EQ(scan.Flags(), (std::map<int64_t, uint32_t>{{64, kFromIndexFolderPair}})) << c.what;
        } else {
            EXPECT_TRUE(scan.Flags().empty()) << c.what;
        }
    }
}

Bytes RestartPage() {
    Bytes p(kLogPageSize);
    test::Put32(p, multi_sector::kSignature, restart_page::kRstrSignature);
    test::Put16(p, multi_sector::kArrayOffset, restart_page::kArrayOffset);
    test::Put16(p, multi_sector::kArrayCount, 9);
    const char16_t* name = u"NTFS";
    for (int i = 0; i < 4; ++i) test::Put16(p, restart_page::kFirstClientName + 2 * i, name[i]);
    test::ProtectStrides(p, restart_page::kArrayOffset, 8, 0x0003);
    return p;
}

// $LogFile at cluster L = 50 of 8 sectors (64 clusters); restart pages at r - 8 and r.
TEST(NTFSSearchController, RestartPagePairs) {
    constexpr int64_t kL = 50, kC = 8, kR = 1208;
    const Bytes log =
        test::SystemRecord(2, u"$LogFile").Add(test::DataAttribute({{kL, 64}}, 64 * 4096)).Build();
    struct Case {
        const char* what;
        int64_t logSector;
        std::map<int64_t, uint32_t> flags;
    } cases[] = {
        {"$LogFile first",
         100,
         {{kR - 8 - kL * kC, kFromFirstRestartPage | kFromSecondRestartPage},
          {kR - 16 - kL * kC, kFromSecondRestartPage}}},
        {"$LogFile after both pages",
         2000,
         {{kR - 8 - kL * kC, kFromFirstRestartPage | kFromSecondRestartPage}}},
    };
    for (const Case& c : cases) {
        MemoryDevice device(4000);
        device.Write(c.logSector, log);
        device.Write(kR - 8, RestartPage());
        device.Write(kR, RestartPage());
        Scan scan(device);
        EXPECT_EQ(scan.Flags(), c.flags) << c.what;
    }
}

// Where the volume sits so that the $MFT record straddles the block boundary at 1000.
TEST(NTFSSearchController, StructuresCutByABlockEndAreSeenWhole) {
    FakeVolume volume(FakeLayout{.firstSector = 999 - 128, .mirrCluster = 200, .deviceSectors = 4096});
    PutMftMirr(volume);
    MemoryDevice& device = volume.device();
    device.Write(volume.layout().firstSector, Bytes(512));
    // An INDX record straddling the boundary at 2000 too, with its folder.
    device.Write(1500, FolderRecord(40, 100));
    device.Write(1996, Indx(40, 0));
    std::map<int64_t, uint32_t> whole;
    {
        Scan one(device, 4096);
        whole = one.Flags();
    }
    EXPECT_EQ(whole[871], kFromMftFilesPair);
    EXPECT_EQ(whole[1996 - 800], kFromIndexFolderPair);
    for (int64_t block : {1000, 7, 13}) {
        Scan scan(device, block);
        EXPECT_EQ(scan.Flags(), whole) << block;
    }
}

TEST(NTFSSearchController, EndSearchCutsTheCandidates) {
    // 1200 boot sectors that are backups of nothing ahead of them: 1200 candidates of 10 points.
    MemoryDevice device(1300 + 4000);
    for (int64_t s = 0; s < 1200; ++s) device.Write(s, Boot(100000));
    Scan scan(device);
    const auto kept = scan.analyser.Candidates();
    ASSERT_EQ(kept.size(), 1000u);
    EXPECT_EQ(kept.front()->dataAreaStartSector, 0);
    EXPECT_EQ(kept.back()->dataAreaStartSector, 999);
}

TEST(NTFSSearchController, FolderOnlyCandidatesGoWhenMoreThan49) {
    // 60 folders, each with its INDX record, place 60 volumes backed by a pairing alone, and 10
    // boot sectors 10 more; the pairings go. With 30 pairings (40 candidates) they stay.
    for (int pairs : {60, 30}) {
        MemoryDevice device(pairs * 16 + 200 + 10000);
        for (int i = 0; i < pairs; ++i) {
            device.Write(1000 + 16 * i, FolderRecord(static_cast<uint32_t>(100 + i), 100));
            device.Write(1000 + 16 * i + 8, Indx(100 + i, 0));
        }
        for (int i = 0; i < 10; ++i) device.Write(5000 + i, Boot(1000000));
        Scan scan(device);
        int folderOnly = 0;
        for (const auto& [start, flags] : scan.Flags()) folderOnly += flags == kFromIndexFolderPair;
        EXPECT_EQ(folderOnly, pairs == 60 ? 0 : pairs) << pairs;
    }
}

TEST(NTFSSearchController, TypedFileMatchesARawFileAtItsFirstCluster) {
    FakeVolume volume(FakeLayout{.mirrCluster = 200});
    const int jpg = RawFileType::FindByExtension("jpg");
    ASSERT_GT(jpg, 0);
    volume.Put(64, test::UserRecord(64, {.name = u"photo.JPG"}).Add(test::DataAttribute({{300, 2}}, 8000)));
    CRawFileStore store;
    store.AddRawFile({.startSector = 300 * 8, .size = 8000, .type = jpg});
    Scan scan(volume.device(), 1000, &store);
    ASSERT_NE(scan.At(0), nullptr);
    EXPECT_EQ(scan.At(0)->filesMatch, 1);
}

TEST(NTFSSearchController, StateRoundTrip) {
    FakeVolume volume(FakeLayout{.mirrCluster = 200});
    Scan scan(volume.device());
    std::vector<uint8_t> bytes;
    scan.analyser.SaveState(bytes);
    CNTFSSearchController loaded;
    ASSERT_TRUE(loaded.LoadState(bytes));
    ASSERT_EQ(loaded.MftRecords().size(), scan.analyser.MftRecords().size());
    EXPECT_EQ(loaded.MftRecords()[0].runs, scan.analyser.MftRecords()[0].runs);
    EXPECT_EQ(loaded.RecordRuns(), scan.analyser.RecordRuns());
    std::vector<uint8_t> again;
    loaded.SaveState(again);
    EXPECT_EQ(again, bytes);
    // A count beyond the bytes is refused without appending.
    bytes[0] = 0xFF;
    CNTFSSearchController damaged;
    EXPECT_FALSE(damaged.LoadState(bytes));
    EXPECT_TRUE(damaged.MftRecords().empty());
}

// Cancel during the scan: the analyser still ends its search and hands over what it found.
class CancelAfter final : public IIntelligentSearchCallback {
  public:
    explicit CancelAfter(int64_t block) : block_(block) {}
    void SetPosition(int64_t blockIndex) override { position_ = blockIndex; }
    void SetRange(int64_t, int64_t) override {}
    int IsCancelled() override { return position_ >= block_ ? 1 : 0; }
    void BlockDone() override {}
    void GetCounters(SearchCounters&) override {}
    void SetCounters(const SearchCounters&) override {}

  private:
    int64_t block_;
    int64_t position_ = -1;
};

TEST(NTFSSearchController, CancelledScanStillGivesWhatWasFound) {
    MemoryDevice device(6000);
    device.Write(500, Boot(1000));
    device.Write(1500, Boot(1000));
    device.Write(4500, Boot(1000));
    CNTFSSearchController analyser;
    CandidateList results;
    CancelAfter cancel(1);
    ASSERT_TRUE(RunSectorScan(&device, {&analyser}, results, &cancel));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->partitionStartSector, 500);
    EXPECT_EQ(results[0]->selected, 1);
}

}  // namespace
}  // namespace keldrin::ntfs
