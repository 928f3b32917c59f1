// The lost-partition search over small disks built in memory: where it looks, what each recogniser
// accepts, the backups it falls back to, and what it reads.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/bytes/LeReader.h"
#include "engine/devices/PartitionLayout.h"
#include "engine/ext2/Ext2Layout.h"
#include "engine/fat/FatLayout.h"
#include "engine/partitions/LostPartitionSearcher.h"
#include "engine/partitions/PartitionNTFSSearchController.h"
#include "engine/partitions/SearchLostPartitions.h"
#include "tests/fat/FatTestImage.h"
#include "tests/ntfs/NtfsBuilders.h"
#include "tests/partitions/SparseDisk.h"

namespace keldrin {
namespace {

using test::SparseDisk;

constexpr int64_t kCylinder255 = 255 * 63;
constexpr int64_t kCylinder240 = 240 * 63;

void PutLe(SparseDisk& disk, int64_t sector, size_t offset, uint64_t value, int bytes) {
    std::array<uint8_t, kSectorSize> s = disk.Sector(sector);
    for (int i = 0; i < bytes; ++i) s[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    disk.Write(sector, s);
}

// A FAT16 volume of 2065 sectors at start.
int64_t PutFat16(SparseDisk& disk, int64_t start) {
    const fat::test::FatImage image = fat::test::FatImage::Fat16();
    disk.Write(start, image.bytes);
    return image.totalSectors;
}

// A FAT32 volume of 2544 sectors at start, its backup boot sector six sectors on.
int64_t PutFat32(SparseDisk& disk, int64_t start) {
    const fat::test::FatImage image = fat::test::FatImage::Fat32();
    disk.Write(start, image.bytes);
    return image.totalSectors;
}

// An NTFS volume in a partition of sectors at start: the volume is one of its sectors (512 bytes,
// or 4096 with unit 8) shorter, its backup boot sector in the partition's last sector. Only the
// first 4096 sectors hold anything; the clusters are 4096 bytes either way.
void PutNtfs(SparseDisk& disk, int64_t start, int64_t sectors, int64_t unit = 1) {
    ntfs::test::FakeVolume volume({.deviceSectors = 4096});
    disk.CopyFrom(volume.device(), start);
    const ntfs::test::Bytes boot =
        ntfs::test::BootSector({.bytesPerSector = static_cast<uint16_t>(512 * unit),
                                .sectorsPerCluster = static_cast<uint8_t>(8 / unit),
                                .totalSectors = static_cast<uint64_t>(sectors / unit - 1),
                                .mftCluster = 16,
                                .mftMirrCluster = 8});
    disk.Write(start, boot);
    disk.Write(start + sectors - unit, boot);
}

// An Ext2 superblock and descriptor table of one group of 8192 1 KiB blocks, labelled.
void PutExt2(SparseDisk& disk, int64_t start) {
    namespace e = ext2;
    std::vector<uint8_t> v(4096, 0);
    const auto put32 = [&v](size_t at, uint32_t x) { std::memcpy(&v[at], &x, 4); };
    const size_t sb = e::kSuperBlockOffset;
    put32(sb + e::kSbInodesCount, 256);
    put32(sb + e::kSbBlocksCount, 8192);
    put32(sb + e::kSbFirstDataBlock, 1);
    put32(sb + e::kSbBlocksPerGroup, 8192);
    put32(sb + e::kSbInodesPerGroup, 256);
    put32(sb + e::kSbRevLevel, 1);
    put32(sb + e::kSbFirstIno, 11);
    const uint16_t magic = e::kExt2Magic, inodeSize = 128;
    std::memcpy(&v[sb + e::kSbMagic], &magic, 2);
    std::memcpy(&v[sb + e::kSbInodeSize], &inodeSize, 2);
    std::memcpy(&v[sb + e::kSbVolumeName], "lost_ext2", 9);
    const size_t table = 2048;  // block 2
    put32(table + e::kBgBlockBitmap, 3);
    put32(table + e::kBgInodeBitmap, 4);
    put32(table + e::kBgInodeTable, 5);
    disk.Write(start, v);
}

std::vector<FoundPartition> Search(IStorageDevice& disk, int heads = 255) {
    CLostPartitionSearcher searcher;
    searcher.SetDevice(&disk);
    searcher.AddOwnControllers();
    searcher.AddAlgorithms(heads);
    EXPECT_TRUE(searcher.Run(nullptr));
    return searcher.GetFoundPartitions();
}

TEST(PartitionSearchAlgorithm, EachPassGivesItsPositions) {
    struct Case {
        const char* name;
        std::unique_ptr<IPartitionSearchAlgorithm> pass;
        int64_t steps;
        std::vector<int64_t> first;
        int64_t trackOffset;
    };
    const int64_t disk = 10 * kCylinder255 + 5;
    Case cases[] = {
        {"255 heads", std::make_unique<CPartitionSearchAccordingTo255Head>(disk), 10, {0, 16065, 32130}, 63},
        {"240 heads",
         std::make_unique<CPartitionSearchAccordingTo240Head>(disk),
         disk / kCylinder240,
         {0, 15120, 30240},
         63},
        {"1 MiB", std::make_unique<AlignedPartitionSearch>(disk), (disk + 2047) / 2048, {0, 2048, 4096}, 0},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.pass->GetStepCount(), c.steps) << c.name;
        EXPECT_EQ(c.pass->GetTrackOffset(), c.trackOffset) << c.name;
        for (const int64_t expected : c.first) EXPECT_EQ(c.pass->GetNextSector(), expected) << c.name;
    }
}

TEST(LostPartitionSearch, FindsVolumesWhereThePartitioningToolsPutThem) {
    struct Case {
        const char* name;
        int64_t start;
        int heads;
        bool found;
    };
    const Case cases[] = {
        {"first partition of a track-aligned disk", 63, 255, true},
        {"1 MiB-aligned partition", 2048, 255, true},
        {"logical partition one track after its EBR", 2 * kCylinder255 + 63, 255, true},
        {"logical partition 1 MiB after its EBR", 2 * kCylinder255 + 2048 * 3, 255, false},
        {"1 MiB-aligned logical partition", 2048 * 50, 255, true},
        {"cylinder of a 240-head disk", kCylinder240, 240, true},
        {"240-head cylinder on a 255-head disk", kCylinder240, 255, false},
        {"nowhere a tool puts one", 1000, 255, false},
    };
    for (const Case& c : cases) {
        SparseDisk disk(20 * kCylinder255);
        PutFat16(disk, c.start);
        const std::vector<FoundPartition> found = Search(disk, c.heads);
        if (!c.found) {
            EXPECT_TRUE(found.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].startSector, c.start) << c.name;
        EXPECT_EQ(found[0].sectorCount, 2065) << c.name;
        EXPECT_EQ(found[0].fileSystemType, kFsFat16) << c.name;
        EXPECT_EQ(found[0].how, "FAT boot sector") << c.name;
        ASSERT_TRUE(found[0].device) << c.name;
        EXPECT_EQ(found[0].device->GetFirstSector(), c.start) << c.name;
    }
}

// Which positions a search read: each window starts 4096 bytes before its position.
constexpr int64_t kBefore = 8;
std::set<int64_t> ProbedPositions(const SparseDisk& disk) {
    std::set<int64_t> positions;
    for (const test::SectorRead& r : disk.reads) positions.insert(r.first == 0 ? 0 : r.first + kBefore);
    return positions;
}

TEST(LostPartitionSearch, SecondPassLeavesOutWhatTheFirstReaches) {
    // 15120 × 17 = 257040 = 16 × 16065: both passes reach it, and the 240-head pass leaves it out.
    SparseDisk disk(20 * kCylinder255);
    disk.Write(0, std::vector<uint8_t>(kSectorSize, 0xEE));  // not all zeros, so every window is read
    CLostPartitionSearcher alone;
    alone.SetDevice(&disk);
    alone.AddOwnControllers();
    alone.AddAlgorithm(std::make_unique<CPartitionSearchAccordingTo240Head>(disk.GetTotalSectors()));
    alone.Run(nullptr);
    const std::set<int64_t> probed = ProbedPositions(disk);
    for (const int64_t i : {1, 16, 18}) {
        EXPECT_TRUE(probed.count(i * kCylinder240)) << i;
        EXPECT_TRUE(probed.count(i * kCylinder240 + 63)) << i;
    }
    EXPECT_FALSE(probed.count(17 * kCylinder240));
    EXPECT_FALSE(probed.count(17 * kCylinder240 + 63));

    disk.reads.clear();
    Search(disk, 240);
    EXPECT_EQ(std::count_if(disk.reads.begin(), disk.reads.end(),
                            [](const test::SectorRead& r) { return r.first == 17 * kCylinder240 - kBefore; }),
              1);
}

TEST(LostPartitionSearch, NtfsIsFoundOnceAndFromItsBackupWhenItsFirstSectorIsGone) {
    struct Case {
        const char* name;
        int64_t start;
        int64_t sectors;
        int64_t diskSectors;
        bool destroyPrimary;
        int64_t unit = 1;  // 8: a volume of 4096-byte sectors
    };
    const Case cases[] = {
        {"intact, ends on a 1 MiB boundary", 2048, 20480, 100000, false},
        {"first sector zeroed, ends on a 1 MiB boundary", 2048, 20480, 100000, true},
        {"first sector zeroed, ends on a cylinder", 63, 3 * kCylinder255 - 63, 100000, true},
        {"first sector zeroed, ends with the disk", 4096, 100000 - 4096, 100000, true},
        {"4 KiB sectors, intact", 2048, 20480, 100000, false, 8},
        {"4 KiB sectors, first sector zeroed, ends on a 1 MiB boundary", 2048, 20480, 100000, true, 8},
        {"4 KiB sectors, first sector zeroed, ends with the disk", 4096, 100000 - 4096, 100000, true, 8},
    };
    for (const Case& c : cases) {
        SparseDisk disk(c.diskSectors);
        PutNtfs(disk, c.start, c.sectors, c.unit);
        if (c.destroyPrimary) disk.Zero(c.start);
        const std::vector<FoundPartition> found = Search(disk);
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].startSector, c.start) << c.name;
        EXPECT_EQ(found[0].sectorCount, c.sectors) << c.name;
        EXPECT_EQ(found[0].fileSystemType, kFsNtfs) << c.name;
        EXPECT_EQ(found[0].label, "Fake Volume") << c.name;
        const std::string backup =
            "NTFS backup boot sector at " + std::to_string(c.start + c.sectors - c.unit);
        EXPECT_EQ(found[0].how, c.destroyPrimary ? backup : "NTFS boot sector") << c.name;
    }
}

TEST(PartitionNTFSSearchController, BackupBootSectorOfferedAsAPositionGivesNoSecondEntry) {
    // The walk never probes inside a volume it found; offered anyway, the backup must not give a
    // volume of its own, and gives the one it belongs to only when that one's first sector is gone.
    constexpr int64_t kStart = 2048, kSectors = 20480, kBackup = kStart + kSectors - 1;
    for (const bool destroyPrimary : {false, true}) {
        SparseDisk disk(100000);
        PutNtfs(disk, kStart, kSectors);
        if (destroyPrimary) disk.Zero(kStart);
        CPartitionNTFSSearchController recogniser;
        recogniser.SetDevice(&disk);
        const std::array<uint8_t, kSectorSize> backup = disk.Sector(kBackup);
        for (const bool asLastSector : {false, true}) {
            FoundPartition found;
            const bool ok = asLastSector ? recogniser.AnalyseLastSector(backup, kBackup, found)
                                         : recogniser.AnalyseSector(backup, kBackup, found);
            EXPECT_EQ(ok, destroyPrimary) << asLastSector;
            if (ok) {
                EXPECT_EQ(found.startSector, kStart);
            }
        }
    }
}

TEST(LostPartitionSearch, FatNeedsItsTableAndFallsBackToTheFat32Backup) {
    constexpr int64_t kStart = 2048;
    struct Case {
        const char* name;
        bool fat32;
        std::vector<int64_t> zeroed;  // sectors from the volume start
        const char* how;              // null: not found
    };
    const fat::test::FatImage fat16 = fat::test::FatImage::Fat16();
    const fat::test::FatImage fat32 = fat::test::FatImage::Fat32();
    const Case cases[] = {
        {"FAT16 intact", false, {}, "FAT boot sector"},
        {"FAT16, first FAT overwritten", false, {fat16.FatStart(0)}, "FAT boot sector"},
        {"FAT16, both FATs overwritten", false, {fat16.FatStart(0), fat16.FatStart(1)}, nullptr},
        {"FAT16, boot sector zeroed (no backup)", false, {0}, nullptr},
        {"FAT32, boot sector zeroed", true, {0}, "FAT32 backup boot sector at 2054"},
        {"FAT32, boot sector and backup zeroed", true, {0, 6}, nullptr},
        {"FAT32, boot sector zeroed and both FATs overwritten",
         true,
         {0, fat32.FatStart(0), fat32.FatStart(1)},
         nullptr},
    };
    for (const Case& c : cases) {
        SparseDisk disk(40000);
        const int64_t total = c.fat32 ? PutFat32(disk, kStart) : PutFat16(disk, kStart);
        // Overwritten, not zeroed: a zero window would not even be read.
        for (const int64_t s : c.zeroed) disk.Write(kStart + s, std::vector<uint8_t>(kSectorSize, 0x5A));
        const std::vector<FoundPartition> found = Search(disk);
        if (!c.how) {
            EXPECT_TRUE(found.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].startSector, kStart) << c.name;
        EXPECT_EQ(found[0].sectorCount, total) << c.name;
        EXPECT_EQ(found[0].fileSystemType, c.fat32 ? kFsFat32 : kFsFat16) << c.name;
        EXPECT_EQ(found[0].how, c.how) << c.name;
    }
}

// A FAT32 volume of 4096-byte sectors whose boot sector is overwritten: its backup lies six of its
// sectors (48 of 512 bytes) on, and its FSInfo sector, 4096 bytes on, says where to look.
TEST(LostPartitionSearch, Fat32Of4KiBSectorsFallsBackToItsBackupWhereItsFsInfoSays) {
    constexpr int64_t kStart = 2048, kReserved = 32, kFatSectors = 64, kTotal = 70000;
    const fat::test::FatImage image = fat::test::FatImage::Fat32();
    std::vector<uint8_t> boot(image.bytes.begin(), image.bytes.begin() + kSectorSize);
    const auto put = [&boot](size_t at, uint32_t value, int width) {
        for (int i = 0; i < width; ++i) boot[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(fat::bpb::kBytesPerSector, 4096, 2);
    put(fat::bpb::kReservedSectors, kReserved, 2);
    put(fat::bpb::kTotalSectors32, kTotal, 4);
    put(fat::bpb32::kFatSize32, kFatSectors, 4);
    std::vector<uint8_t> fsInfo(kSectorSize, 0), fatStart(kSectorSize, 0);
    std::memcpy(fsInfo.data(), "RRaA", 4);
    std::memcpy(fsInfo.data() + 484, "rrAa", 4);
    const uint32_t media[] = {0x0FFFFFF8, 0x0FFFFFFF};
    std::memcpy(fatStart.data(), media, sizeof media);
    for (const bool withFsInfo : {true, false}) {
        SparseDisk disk(1200000);
        disk.Write(kStart, std::vector<uint8_t>(kSectorSize, 0x5A));  // the boot sector overwritten
        if (withFsInfo) disk.Write(kStart + 8, fsInfo);
        disk.Write(kStart + 48, boot);
        disk.Write(kStart + kReserved * 8, fatStart);
        const std::vector<FoundPartition> found = Search(disk);
        if (!withFsInfo) {
            EXPECT_TRUE(found.empty()) << "no FSInfo sector, no search 48 sectors on";
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].startSector, kStart);
        EXPECT_EQ(found[0].sectorCount, kTotal * 8);
        EXPECT_EQ(found[0].fileSystemType, kFsFat32);
        EXPECT_EQ(found[0].how, "FAT32 backup boot sector at " + std::to_string(kStart + 48));
    }
}

TEST(LostPartitionSearch, Ext2VolumeIsFoundByItsSuperblock) {
    SparseDisk disk(60000);
    PutExt2(disk, 4096);
    const std::vector<FoundPartition> found = Search(disk);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].startSector, 4096);
    EXPECT_EQ(found[0].sectorCount, 16384);
    EXPECT_EQ(found[0].fileSystemType, kFsExt2);
    EXPECT_EQ(found[0].label, "lost_ext2");
}

TEST(LostPartitionSearch, BackupSuperblockOfALaterGroupIsNoVolumeStart) {
    // With 1 KiB blocks the copy of group 1 lies 16384 sectors + 2 into the volume: two sectors after
    // a 1 MiB boundary when the volume starts on one, where a volume's own superblock would be.
    SparseDisk disk(60000);
    PutExt2(disk, 2048);
    const std::array<uint8_t, kSectorSize> first = disk.Sector(2048 + 2), second = disk.Sector(2048 + 3);
    disk.Write(2048 + 16384 + 2, first);
    disk.Write(2048 + 16384 + 3, second);
    PutLe(disk, 2048 + 16384 + 2 + ext2::kSbBlockGroupNr / kSectorSize, ext2::kSbBlockGroupNr % kSectorSize,
          1, 2);
    disk.Zero(2048 + 2);
    EXPECT_TRUE(Search(disk).empty());
}

TEST(LostPartitionSearch, VolumeLargerThanTheDiskIsCutAtTheDiskEnd) {
    SparseDisk disk(2048 + 1500);
    const int64_t claimed = PutFat16(disk, 2048);
    const std::vector<FoundPartition> found = Search(disk);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].sectorCount, 1500);
    EXPECT_EQ(found[0].claimedSectors, claimed);
    EXPECT_EQ(found[0].device->GetTotalSectors(), claimed);
}

TEST(LostPartitionSearch, StartsAndSizesPastThirtyTwoBitsAndFewReads) {
    // A 4 TiB disk with two NTFS partitions of 2 TiB each: once a volume is found its sectors are not
    // probed, so the whole search takes a handful of reads.
    constexpr int64_t kTwoTiB = int64_t{1} << 32;
    SparseDisk disk(2 * kTwoTiB + 4096);
    PutNtfs(disk, 2048, kTwoTiB);
    PutNtfs(disk, kTwoTiB + 2048, kTwoTiB);
    const std::vector<FoundPartition> found = Search(disk);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].startSector, 2048);
    EXPECT_EQ(found[0].sectorCount, kTwoTiB);
    EXPECT_EQ(found[1].startSector, kTwoTiB + 2048);
    EXPECT_EQ(found[1].sectorCount, kTwoTiB);
    EXPECT_LT(disk.reads.size(), 100u);
}

TEST(LostPartitionSearch, EachPositionOfAnEmptyDiskCostsOneSmallRead) {
    // A disk that is not a file: nothing tells its empty sectors apart without reading them.
    constexpr int64_t kSectors = int64_t{1} << 24;  // 8 GiB
    SparseDisk disk(kSectors);
    std::vector<FoundPartition> found = Search(disk);
    EXPECT_TRUE(found.empty());
    std::set<int64_t> windows;
    for (const test::SectorRead& r : disk.reads) {
        EXPECT_LE(r.count, kBefore + 9);
        // The GPT headers, asked for before the probes: logical sector 1 and the last one, in 512-
        // and in 4096-byte sectors.
        if (r.count == 1 &&
            (r.first == 1 || r.first == 8 || r.first == kSectors - 1 || r.first == kSectors - 8))
            continue;
        EXPECT_TRUE(windows.insert(r.first).second) << "read twice from " << r.first;
    }
    for (int64_t p = 2048; p < kSectors; p += 2048) ASSERT_TRUE(windows.count(p - kBefore)) << p;
    for (int64_t p = kCylinder255; p + kCylinder255 <= kSectors; p += kCylinder255) {
        ASSERT_TRUE(windows.count(p - kBefore)) << p;
        ASSERT_TRUE(windows.count(p + 63 - kBefore)) << p;
    }
    const int64_t positions = kSectors / 2048 + 2 * (kSectors / kCylinder255) + 1;
    EXPECT_LE(static_cast<int64_t>(disk.reads.size()), positions + 4);
}

// The backup GPT: the header at the disk's last sector, its array of 128 entries just before it.
void PutBackupGpt(SparseDisk& disk, const std::vector<std::pair<int64_t, int64_t>>& partitions,
                  bool breakArray) {
    namespace h = gpt::header;
    namespace e = gpt::entry;
    const int64_t last = disk.GetTotalSectors() - 1;
    const int64_t arraySector = last - 32;
    std::vector<uint8_t> array(128 * e::kSize, 0);
    for (size_t i = 0; i < partitions.size(); ++i) {
        uint8_t* entry = array.data() + i * e::kSize;
        std::memset(entry + e::kTypeGuid, static_cast<int>(0x11 * (i + 1)), gpt::guid::kSize);
        const uint64_t first = partitions[i].first, lastLba = partitions[i].first + partitions[i].second - 1;
        std::memcpy(entry + e::kFirstLba, &first, 8);
        std::memcpy(entry + e::kLastLba, &lastLba, 8);
    }
    const uint32_t arrayCrc = static_cast<uint32_t>(crc32(0, array.data(), static_cast<uInt>(array.size())));
    if (breakArray) array[e::kFirstLba] ^= 1;
    disk.Write(arraySector, array);
    std::vector<uint8_t> header(kSectorSize, 0);
    std::memcpy(&header[h::kSignature], h::kSignatureText, h::kSignatureSize);
    const auto put32 = [&header](size_t at, uint32_t x) { std::memcpy(&header[at], &x, 4); };
    const auto put64 = [&header](size_t at, uint64_t x) { std::memcpy(&header[at], &x, 8); };
    put32(h::kRevision, 0x00010000);
    put32(h::kHeaderSize, h::kSize);
    put64(h::kMyLba, static_cast<uint64_t>(last));
    put64(h::kAlternateLba, 1);
    put64(h::kEntryArrayLba, static_cast<uint64_t>(arraySector));
    put32(h::kEntryCount, 128);
    put32(h::kEntrySize, e::kSize);
    put32(h::kEntryArrayCrc, arrayCrc);
    put32(h::kHeaderCrc, static_cast<uint32_t>(crc32(0, header.data(), h::kSize)));
    disk.Write(last, header);
}

TEST(LostPartitionSearch, GptDiskWithoutItsPrimaryTableIsListedFromItsBackup) {
    for (const bool breakArray : {false, true}) {
        SparseDisk disk(100000);
        PutFat16(disk, 2048);
        // The second partition holds no file system the search knows.
        PutBackupGpt(disk, {{2048, 8192}, {10240, 20480}}, breakArray);
        const std::vector<FoundPartition> found = Search(disk);
        if (breakArray) {
            // The entries are not trusted; the probes still find the volume.
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].how, "FAT boot sector");
            EXPECT_EQ(found[0].sectorCount, 2065);
            continue;
        }
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[0].startSector, 2048);
        EXPECT_EQ(found[0].sectorCount, 8192);  // the table's extent, not the volume's
        EXPECT_EQ(found[0].fileSystemType, kFsFat16);
        EXPECT_EQ(found[0].how.rfind("backup GPT entry 1 (", 0), 0u) << found[0].how;
        EXPECT_NE(found[0].how.find("FAT boot sector"), std::string::npos) << found[0].how;
        EXPECT_EQ(found[1].startSector, 10240);
        EXPECT_EQ(found[1].sectorCount, 20480);
        EXPECT_EQ(found[1].fileSystemType, kFsUnknown);
        EXPECT_EQ(found[1].how.rfind("backup GPT entry 2 (", 0), 0u) << found[1].how;
    }
}

// An MBR at sector 0 listing one partition.
void PutMbr(SparseDisk& disk, uint8_t type, uint32_t start, uint32_t sectors) {
    std::vector<uint8_t> mbr(kSectorSize, 0);
    uint8_t* entry = &mbr[mbr::EntryOffset(0)];
    entry[mbr::entry::kType] = type;
    std::memcpy(entry + mbr::entry::kStartLba, &start, 4);
    std::memcpy(entry + mbr::entry::kSectorCount, &sectors, 4);
    mbr[mbr::kBootSignature] = mbr::kBootSignature0;
    mbr[mbr::kBootSignature + 1] = mbr::kBootSignature1;
    disk.Write(0, mbr);
}

TEST(SearchLostPartitions, DropsOrMarksWhatTheTableListsBySameStart) {
    SparseDisk disk(100000);
    PutFat16(disk, 2048);
    PutFat16(disk, 20480);
    PutMbr(disk, 0x06, 2048, 9999);  // the same start, another size: the same partition
    std::vector<FoundPartition> lost;
    ASSERT_TRUE(SearchLostPartitions(&disk, 255, nullptr, lost));
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].startSector, 20480);
    EXPECT_FALSE(lost[0].inTable);

    std::vector<FoundPartition> all;
    ASSERT_TRUE(SearchLostPartitions(&disk, 255, nullptr, all, ListedPartitions::kMark));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].startSector, 2048);
    EXPECT_TRUE(all[0].inTable);
    EXPECT_FALSE(all[1].inTable);
    EXPECT_FALSE(SearchLostPartitions(nullptr, 255, nullptr, all));
}

class RecordingCallback final : public IPartitionSearchCallback {
  public:
    explicit RecordingCallback(int64_t cancelAfter) : cancelAfter_(cancelAfter) {}
    void Yield() override {}
    void Step() override { ++steps; }
    int IsCancelled() override { return steps >= cancelAfter_ ? 1 : 0; }
    void SetStep(int64_t) override {}
    void StepOnce() override {}
    void SetRange(int64_t first, int64_t last) override { range = last - first; }
    void SetPosition(int64_t) override {}
    void AddFoundPartition(const FoundPartition& p) override { starts.push_back(p.startSector); }

    int64_t steps = 0;
    int64_t range = -1;
    std::vector<int64_t> starts;

  private:
    int64_t cancelAfter_;
};

TEST(LostPartitionSearch, CallbackSeesEveryStepAndPartitionAndCancels) {
    SparseDisk disk(20 * kCylinder255);
    PutFat16(disk, 63);
    PutFat16(disk, 10 * 2048);
    for (const int64_t cancelAfter : {int64_t{INT64_MAX}, int64_t{0}}) {
        CLostPartitionSearcher searcher;
        searcher.SetDevice(&disk);
        searcher.AddOwnControllers();
        searcher.AddAlgorithms(255);
        RecordingCallback callback(cancelAfter);
        ASSERT_TRUE(searcher.Run(&callback));
        if (cancelAfter == 0) {
            EXPECT_EQ(callback.steps, 0);
            EXPECT_TRUE(searcher.GetFoundPartitions().empty());
            continue;
        }
        EXPECT_EQ(callback.range, searcher.GetTotalSteps());
        EXPECT_EQ(callback.steps, callback.range);
        EXPECT_EQ(callback.starts, (std::vector<int64_t>{63, 10 * 2048}));
    }
}

}  // namespace
}  // namespace keldrin
