// The Ext2/3 analyser of the sector scan over hand-made volumes: where a superblock copy places
// its volume, how copies are counted and scored, and what the analyser keeps between scans.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/ext2/EXT2SearchController.h"
#include "engine/ext2/Ext2Layout.h"
#include "engine/ext2/Ext2SuperBlock.h"
#include "tests/ext2/Ext2TestSupport.h"

namespace keldrin::ext2 {
namespace {

using test::Bytes;
using test::MemoryDevice;
using test::Put16;
using test::Put32;

// A volume in few groups: in every group the superblock copy (primary in group 0), then the
// descriptor table in the next block, the two bitmaps and the inode table.
struct Geometry {
    uint32_t blockSize = 1024;
    uint32_t blocksPerGroup = 1024;
    uint32_t groups = 2;
    uint32_t inodesPerGroup = 32;
    uint16_t inodeSize = 128;
    uint8_t id = 1;  // first byte of the volume identifier

    uint32_t FirstDataBlock() const { return blockSize == 1024 ? 1 : 0; }
    uint32_t BlocksCount() const { return FirstDataBlock() + groups * blocksPerGroup; }
    int64_t SectorsPerBlock() const { return blockSize / 512; }
    // The sector of group g's superblock copy, from the volume's first sector.
    int64_t CopySector(uint32_t g) const {
        if (g == 0) return 2;
        return int64_t{FirstDataBlock() + g * blocksPerGroup} * SectorsPerBlock();
    }
    int64_t Sectors() const { return int64_t{BlocksCount()} * SectorsPerBlock(); }
};

Bytes SuperBlockOf(const Geometry& g, uint16_t group) {
    Bytes sb(kSuperBlockSize, 0);
    Put32(sb, kSbInodesCount, g.inodesPerGroup * g.groups);
    Put32(sb, kSbBlocksCount, g.BlocksCount());
    Put32(sb, kSbFirstDataBlock, g.FirstDataBlock());
    Put32(sb, kSbLogBlockSize, g.blockSize == 1024 ? 0 : (g.blockSize == 4096 ? 2 : 6));
    Put32(sb, kSbBlocksPerGroup, g.blocksPerGroup);
    Put32(sb, kSbInodesPerGroup, g.inodesPerGroup);
    Put16(sb, kSbMagic, kExt2Magic);
    Put32(sb, kSbRevLevel, 1);
    Put32(sb, kSbFirstIno, kGoodOldFirstIno);
    Put16(sb, kSbInodeSize, g.inodeSize);
    Put16(sb, kSbBlockGroupNr, group);
    sb[kSbUuid] = g.id;
    return sb;
}

Bytes TableOf(const Geometry& g) {
    Bytes table(size_t{g.groups} * kGroupDescriptorSize, 0);
    for (uint32_t i = 0; i < g.groups; ++i) {
        const uint32_t base = g.FirstDataBlock() + i * g.blocksPerGroup;
        Put32(table, i * kGroupDescriptorSize + kBgBlockBitmap, base + 2);
        Put32(table, i * kGroupDescriptorSize + kBgInodeBitmap, base + 3);
        Put32(table, i * kGroupDescriptorSize + kBgInodeTable, base + 4);
    }
    return table;
}

// Writes the copies of the listed groups of a volume starting at sector start.
void PutVolume(Bytes& disk, int64_t start, const Geometry& g, std::vector<uint16_t> groups) {
    const Bytes table = TableOf(g);
    for (uint16_t group : groups) {
        const size_t at = static_cast<size_t>((start + g.CopySector(group)) * 512);
        const Bytes sb = SuperBlockOf(g, group);
        std::memcpy(disk.data() + at, sb.data(), sb.size());
        // The table begins at the block after the one holding the copy.
        const int64_t block = (g.CopySector(group) / g.SectorsPerBlock()) + 1;
        std::memcpy(disk.data() + (start + block * g.SectorsPerBlock()) * 512, table.data(), table.size());
    }
}

// What the scan driver does, in blocks of blockSectors.
CandidateList Scan(MemoryDevice& device, CEXT2SearchController& analyser, int64_t blockSectors = 1000) {
    SearchCounters counters;
    analyser.SetDevice(&device);
    analyser.BeginSearch();
    const int64_t total = device.GetTotalSectors();
    for (int64_t s = 0; s < total; s += blockSectors)
        analyser.AnalyzeSectors(s, std::min(blockSectors, total - s), counters);
    analyser.EndSearch();
    CandidateList results;
    analyser.GetResults(results);
    return results;
}

CandidateList Scan(MemoryDevice& device, int64_t blockSectors = 1000) {
    CEXT2SearchController analyser;
    return Scan(device, analyser, blockSectors);
}

const CExt2SearchedPartitionInfo& Ext2(const std::unique_ptr<CSearchedPartitionInfo>& c) {
    return dynamic_cast<const CExt2SearchedPartitionInfo&>(*c);
}

TEST(Ext2Scan, EachCopyPlacesTheVolumeAtItsStart) {
    struct Case {
        const char* what;
        Geometry geometry;
        int64_t start;
        std::vector<uint16_t> groups;  // the copies on disk
        int64_t feed;                  // sectors per AnalyzeSectors call
        int64_t tableSector;           // from start
        uint32_t hits;
        int64_t score;
    };
    Geometry four;
    four.blockSize = 4096;
    four.blocksPerGroup = 256;
    Geometry wide = four;
    wide.inodeSize = 256;
    Geometry single;
    single.groups = 1;
    Geometry many = four;
    many.groups = 4;
    const Case cases[] = {
        {"1 KiB blocks", {}, 0, {0, 1}, 1000, 4, 2, 100},
        {"4 KiB blocks", four, 63, {0, 1}, 1000, 8, 2, 100},
        {"256-byte inodes", wide, 2048, {0, 1}, 1000, 8, 2, 100},
        {"fed three sectors at a time", four, 63, {0, 1}, 3, 8, 2, 100},
        {"fed one sector at a time", {}, 1, {0, 1}, 1, 4, 2, 100},
        {"primary copy only", single, 100, {0}, 1000, 4, 1, 60},
        {"backup of group 1 only, 1 KiB blocks", {}, 10, {1}, 1000, 1024 * 2 + 4, 1, 45},
        {"backup of group 3 only, 4 KiB blocks", many, 8, {3}, 1000, (3 * 256 + 1) * 8, 1, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Geometry& g = c.geometry;
        Bytes disk(static_cast<size_t>((c.start + g.Sectors() + 10) * 512), 0);
        PutVolume(disk, c.start, g, c.groups);
        MemoryDevice device(std::move(disk));
        const CandidateList results = Scan(device, c.feed);
        ASSERT_EQ(results.size(), 1u);
        const CExt2SearchedPartitionInfo& found = Ext2(results[0]);
        EXPECT_EQ(found.GetInfoKind(), kInfoExt2);
        EXPECT_EQ(found.fileSystemType, kFsExt2);
        EXPECT_EQ(found.partitionStartSector, c.start);
        EXPECT_EQ(found.dataAreaStartSector, c.start + g.CopySector(c.groups[0]));
        EXPECT_EQ(found.descriptorTableSector, c.start + c.tableSector);
        EXPECT_EQ(found.sectorsPerCluster, g.SectorsPerBlock());
        EXPECT_EQ(found.partitionSectorsCount, g.Sectors());
        EXPECT_EQ(found.hitCount, c.hits);
        EXPECT_EQ(found.baseScore, c.score);
    }
}

// The analyser looks at the block the scan holds: one device read per block, never one per sector.
TEST(Ext2Scan, ReadsEachBlockOnce) {
    Bytes disk(3000 * 512, 0);
    PutVolume(disk, 990, Geometry{}, {0});
    MemoryDevice device(std::move(disk));
    const CandidateList results = Scan(device);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(device.reads, (std::vector<keldrin::test::SectorRead>{{0, 1000}, {1000, 1000}, {2000, 1000}}));
}

TEST(Ext2Scan, CopiesThatWouldPlaceTheVolumeBeforeSectorZeroAreIgnored) {
    const Geometry g;
    struct Case {
        const char* what;
        uint16_t group;
        int64_t sector;
    };
    const Case cases[] = {
        {"backup of group 1 at sector 100", 1, 100},
        {"backup of group 1 one sector short of its offset", 1, 2 * 1024 + 1},
        {"primary at sector 0", 0, 0},
        {"primary at sector 1", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes disk(6000 * 512, 0);
        const Bytes sb = SuperBlockOf(g, c.group);
        std::memcpy(disk.data() + c.sector * 512, sb.data(), sb.size());
        const Bytes table = TableOf(g);
        std::memcpy(disk.data() + (c.sector + 2) * 512, table.data(), table.size());
        MemoryDevice device(std::move(disk));
        EXPECT_TRUE(Scan(device).empty());
    }
}

// Twenty groups take two sectors of descriptors: a superblock in the second (of a volume two
// sectors further on) discards the first candidate and starts its own.
TEST(Ext2Scan, NewSuperblockInterruptingATableDiscardsItsCandidate) {
    Geometry g;
    g.blocksPerGroup = 64;
    g.inodesPerGroup = 8;
    g.groups = 20;
    Geometry other;
    other.groups = 1;
    other.id = 2;
    for (const bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted ? "interrupted" : "whole");
        Bytes disk(static_cast<size_t>((other.Sectors() + 8) * 512), 0);
        PutVolume(disk, 0, g, {0});
        if (interrupted) PutVolume(disk, 3, other, {0});
        MemoryDevice device(std::move(disk));
        std::vector<int64_t> starts;
        for (const auto& c : Scan(device)) starts.push_back(c->partitionStartSector);
        EXPECT_EQ(starts, interrupted ? std::vector<int64_t>{3} : std::vector<int64_t>{0});
    }
}

// Starts and sizes beyond 32 bits: a volume of 2^32 blocks of 64 KiB seen at sector 2^33.
TEST(Ext2Scan, StartsAndSizesAre64Bit) {
    Geometry g;
    g.blockSize = 65536;
    g.blocksPerGroup = 524288;
    g.groups = 8191;
    g.inodesPerGroup = 16;
    const int64_t start = int64_t{1} << 33;
    CEXT2SearchController analyser;
    Bytes window(1024, 0);
    const Bytes sb = SuperBlockOf(g, 0);
    std::memcpy(window.data(), sb.data(), sb.size());
    analyser.AnalyseWindow(start + 2, window);
    const Bytes table = TableOf(g);
    for (size_t at = 0; at < table.size(); at += 512) {
        std::fill(window.begin(), window.end(), 0);
        std::memcpy(window.data(), table.data() + at, std::min<size_t>(512, table.size() - at));
        analyser.AnalyseWindow(start + 128 + static_cast<int64_t>(at / 512), window);
    }
    ASSERT_EQ(analyser.Candidates().size(), 1u);
    const CExt2SearchedPartitionInfo& c = *analyser.Candidates()[0];
    EXPECT_EQ(c.partitionStartSector, start);
    EXPECT_EQ(c.descriptorTableSector, start + 128);
    EXPECT_EQ(c.partitionSectorsCount, int64_t{g.BlocksCount()} * 128);
}

TEST(Ext2Scan, ScoreTable) {
    Bytes valid = SuperBlockOf(Geometry{}, 0);
    Bytes damaged = valid;
    Put32(damaged, kSbInodesCount, 0);  // mended by normalising, so found, but the copy fails
    ASSERT_FALSE(CExt2SuperBlock(damaged).IsValidAsFound());
    ASSERT_TRUE(CExt2SuperBlock(valid).IsValidAsFound());
    struct Case {
        uint32_t hits;
        bool primary;
        bool earliestValid;
        bool copyValid;
        int64_t score;
    };
    const Case cases[] = {
        {1, true, true, true, 60},   {1, true, true, false, 30}, {1, false, true, true, 45},
        {1, false, true, false, 20}, {2, true, true, true, 100}, {3, true, true, false, 80},
        {2, true, false, true, 90},  {2, false, true, true, 90}, {2, false, true, false, 70},
    };
    for (const Case& c : cases) {
        CExt2SearchedPartitionInfo candidate;
        const Bytes& copy = c.copyValid ? valid : damaged;
        std::copy(copy.begin(), copy.end(), candidate.superBlockCopy.begin());
        candidate.hitCount = c.hits;
        candidate.partitionStartSector = 100;
        candidate.dataAreaStartSector = c.primary ? 102 : 2150;
        candidate.earliestCopyValid = c.earliestValid ? 1 : 0;
        EXPECT_EQ(ComputeExt2BaseScore(candidate), c.score)
            << c.hits << " hits, primary " << c.primary << ", earliest " << c.earliestValid << ", copy "
            << c.copyValid;
    }
}

// Copies of one volume count as hits; a copy of another volume, or of the same identifier
// somewhere else, is a candidate of its own, and the results come in volume-identifier order.
TEST(Ext2Scan, HitCountsAndGrouping) {
    Geometry a;
    a.groups = 4;
    a.id = 7;
    Geometry b = a;
    b.id = 3;
    Bytes disk(static_cast<size_t>((a.Sectors() * 2 + 100) * 512), 0);
    PutVolume(disk, 0, a, {0, 1, 3});
    PutVolume(disk, a.Sectors() + 50, b, {0});
    MemoryDevice device(std::move(disk));
    const CandidateList results = Scan(device);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(Ext2(results[0]).superBlockCopy[kSbUuid], 3);
    EXPECT_EQ(Ext2(results[0]).hitCount, 1u);
    EXPECT_EQ(Ext2(results[0]).baseScore, 60);
    EXPECT_EQ(Ext2(results[1]).superBlockCopy[kSbUuid], 7);
    EXPECT_EQ(Ext2(results[1]).hitCount, 3u);
    EXPECT_EQ(Ext2(results[1]).partitionStartSector, 0);
    EXPECT_EQ(Ext2(results[1]).baseScore, 100);
}

TEST(Ext2Scan, StateRoundTripAndDamagedCounts) {
    Geometry g;
    g.groups = 3;
    Bytes disk(static_cast<size_t>((g.Sectors() + 10) * 512), 0);
    PutVolume(disk, 0, g, {0, 1});
    MemoryDevice device(std::move(disk));
    CEXT2SearchController scanned;
    SearchCounters counters;
    scanned.SetDevice(&device);
    scanned.BeginSearch();
    scanned.AnalyzeSectors(0, device.GetTotalSectors(), counters);
    scanned.EndSearch();
    std::vector<uint8_t> state;
    scanned.SaveState(state);

    CEXT2SearchController restored;
    ASSERT_TRUE(restored.LoadState(state));
    ASSERT_EQ(restored.Candidates().size(), 1u);
    const CExt2SearchedPartitionInfo& a = *scanned.Candidates()[0];
    const CExt2SearchedPartitionInfo& b = *restored.Candidates()[0];
    EXPECT_EQ(b.superBlockCopy, a.superBlockCopy);
    EXPECT_EQ(b.descriptorTable, a.descriptorTable);
    EXPECT_EQ(b.hitCount, 2u);
    EXPECT_EQ(b.partitionStartSector, a.partitionStartSector);
    EXPECT_EQ(b.descriptorTableSector, a.descriptorTableSector);

    struct Damage {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> manyCandidates = state;
    Put32(manyCandidates, 0, 2);
    std::vector<uint8_t> longTable = state;
    const size_t tableLength = state.size() - a.descriptorTable.size() - 4;
    Put32(longTable, tableLength, 0xFFFFFFF0);
    const Damage damages[] = {
        {"empty", {}},
        {"more candidates than bytes", manyCandidates},
        {"a table longer than the bytes", longTable},
        {"cut in the superblock copy", std::vector<uint8_t>(state.begin(), state.begin() + 300)},
        {"cut in the table", std::vector<uint8_t>(state.begin(), state.end() - 1)},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        CEXT2SearchController loaded;
        ASSERT_TRUE(loaded.LoadState(state));
        EXPECT_FALSE(loaded.LoadState(d.bytes));
        EXPECT_TRUE(loaded.Candidates().empty());
    }

    // The candidate itself keeps only what a build needs to find its structures again.
    std::vector<uint8_t> saved;
    a.Save(saved);
    EXPECT_EQ(saved.size(), CExt2SearchedPartitionInfo::kSavedSize);
    CExt2SearchedPartitionInfo back;
    ASSERT_TRUE(back.Load(saved));
    EXPECT_EQ(back.dataAreaStartSector, a.dataAreaStartSector);
    EXPECT_EQ(back.descriptorTableSector, a.descriptorTableSector);
    EXPECT_EQ(back.earliestCopyValid, a.earliestCopyValid);
    EXPECT_FALSE(back.HasTable());
    EXPECT_FALSE(back.Load(std::span<const uint8_t>(saved).first(saved.size() - 1)));
}

}  // namespace
}  // namespace keldrin::ext2
