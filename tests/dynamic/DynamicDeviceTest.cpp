// The five volume devices over disks in memory: where each volume position lies on its members
// (64-bit rows and columns), the RAID-5 rebuild, the mirror's fallbacks, reads running past the
// end, and members that are missing or fail, which give counted zeros and never pass for data.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/devices/MirrorVolumeDevice.h"
#include "engine/devices/Raid5VolumeDevice.h"
#include "engine/devices/SimpleVolumeDevice.h"
#include "engine/devices/SpannedVolumeDevice.h"
#include "engine/devices/StripedVolumeDevice.h"
#include "tests/dynamic/DynamicFixtures.h"

namespace keldrin {
namespace {

using test::PatternAt;
using test::PatternOf;
using test::SparseDisk;

DynamicExtent Extent(SparseDisk* disk, int64_t start, int64_t volumeOffset, int64_t count,
                     int32_t column = 0) {
    DynamicExtent e;
    e.column = column;
    e.diskId = disk ? "disk-" + std::to_string(reinterpret_cast<uintptr_t>(disk)) : "gone";
    e.disk = disk;
    e.start = disk ? start : 0;
    e.volumeOffset = volumeOffset;
    e.sectorCount = count;
    return e;
}

struct Disks {
    // Tag 1, 2, 3, ... for disk 0, 1, 2, ...
    explicit Disks(int count, int64_t sectors) {
        for (int i = 0; i < count; ++i) list.push_back(std::make_unique<SparseDisk>(sectors, i + 1));
    }
    SparseDisk* operator[](size_t i) { return list[i].get(); }
    std::vector<std::unique_ptr<SparseDisk>> list;
};

// Which disk (by tag) and sector one volume sector came from.
std::pair<uint32_t, int64_t> Where(IStorageDevice& device, int64_t position) {
    std::vector<uint8_t> sector(kSectorSize);
    if (!device.ReadSectors(sector.data(), position, 1)) return {0, -1};
    return PatternOf(sector.data());
}

TEST(StripedVolume, PositionsLieOnTheirColumnInSixtyFourBits) {
    constexpr int64_t kHuge = int64_t{1} << 33;  // sectors per column: rows past 2^31 sectors
    Disks disks(3, kHuge + 1000);
    auto device =
        CStripedVolumeDevice::Create(kDynamicStriped, {},
                                     {Extent(disks[0], 100, 0, kHuge, 0), Extent(disks[1], 200, 0, kHuge, 1),
                                      Extent(disks[2], 300, 0, kHuge, 2)});
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetTotalSectors(), 3 * kHuge);
    struct Case {
        int64_t position;
        uint32_t tag;
        int64_t diskSector;
    } cases[] = {
        {0, 1, 100},
        {300, 3, 300 + 44},   // row 0, column 2
        {384, 1, 100 + 128},  // row 1, column 0
        // Past 2^32 sectors: its low 32 bits alone would say row 0, column 0.
        {(int64_t{1} << 32) + 5, 3, 300 + ((int64_t{1} << 32) / 384) * 128 + 5},
        {3 * kHuge - 1, 3, 300 + kHuge - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // The expected sector follows from the layout: row, column and place in the stripe.
        const int64_t row = c.position / 384;
        const int64_t column = (c.position / 128) % 3;
        EXPECT_EQ(static_cast<int64_t>(c.tag), column + 1);
        EXPECT_EQ(Where(*device, c.position),
                  (std::pair<uint32_t, int64_t>{c.tag, (column + 1) * 100 + row * 128 + c.position % 128}));
        EXPECT_EQ(Where(*device, c.position).second, c.diskSector);
    }
}

// Three columns of 1000 sectors; the expected places are those of the left-symmetric rotation.
TEST(Raid5Volume, RowsColumnsAndSizeInSixtyFourBits) {
    Disks disks(3, 5000);
    auto device =
        CRaid5VolumeDevice::Create(kDynamicRaid5, {},
                                   {Extent(disks[0], 10, 0, 1000, 0), Extent(disks[1], 20, 0, 1000, 1),
                                    Extent(disks[2], 30, 0, 1000, 2)});
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetTotalSectors(), 2000);
    struct Case {
        int64_t position;
        uint32_t tag;
        int64_t diskSector;
    } cases[] = {
        {0, 1, 10},          // row 0: parity in column 2, data in 0 and 1
        {130, 2, 20 + 2},    // row 0, data column 1
        {260, 3, 30 + 132},  // row 1: parity in column 1, data in 2 then 0
        {400, 1, 10 + 128 + 16},
        {520, 2, 20 + 256 + 8},  // row 2: parity in column 0, data in 1 then 2
        {1999, 1, 10 + 975},     // row 7: parity in column 1, data in 2 then 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(Where(*device, c.position), (std::pair<uint32_t, int64_t>{c.tag, c.diskSector}));
    }

    // Columns of 2^40 sectors: rows past 2^32 still land where they lie.
    constexpr int64_t kHuge = int64_t{1} << 40;
    Disks big(3, kHuge);
    auto large = CRaid5VolumeDevice::Create(
        kDynamicRaid5, {},
        {Extent(big[0], 0, 0, kHuge, 0), Extent(big[1], 0, 0, kHuge, 1), Extent(big[2], 0, 0, kHuge, 2)});
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->GetTotalSectors(), 2 * kHuge);
    const int64_t row = (int64_t{1} << 32) + 1;    // parity in column 2 - (row mod 3) = column 0
    const int64_t position = row * 256 + 128 + 7;  // the second data stripe of the row: column 2
    EXPECT_EQ(Where(*large, position), (std::pair<uint32_t, int64_t>{3, row * 128 + 7}));
}

// A RAID-5 set laid out from known volume bytes, with parity, so that a rebuilt read can be compared.
struct Raid5Set {
    static constexpr int64_t kColumn = 1024;
    std::vector<uint8_t> volume;
    std::vector<std::unique_ptr<SparseDisk>> disks;

    explicit Raid5Set(int n) : volume(static_cast<size_t>((n - 1) * kColumn) * kSectorSize) {
        std::mt19937 random(7);
        for (uint8_t& b : volume) b = static_cast<uint8_t>(random());
        std::vector<std::vector<uint8_t>> columns(n, std::vector<uint8_t>(kColumn * kSectorSize, 0));
        const size_t stripe = 128 * kSectorSize;
        for (int64_t row = 0; row < kColumn / 128; ++row) {
            const int parity = static_cast<int>(n - 1 - row % n);
            for (int k = 0; k < n - 1; ++k) {
                const int column = (parity + 1 + k) % n;
                const uint8_t* from = volume.data() + (row * (n - 1) + k) * stripe;
                std::memcpy(columns[column].data() + row * stripe, from, stripe);
                for (size_t i = 0; i < stripe; ++i) columns[parity][row * stripe + i] ^= from[i];
            }
        }
        for (int c = 0; c < n; ++c) {
            disks.push_back(std::make_unique<SparseDisk>(kColumn + 64, c + 1));
            disks.back()->Write(64, columns[c].data(), columns[c].size());
        }
    }

    std::unique_ptr<CRaid5VolumeDevice> Device(std::vector<int> missing = {}) {
        std::vector<DynamicExtent> extents;
        for (size_t c = 0; c < disks.size(); ++c) {
            const bool gone = std::find(missing.begin(), missing.end(), static_cast<int>(c)) != missing.end();
            extents.push_back(
                Extent(gone ? nullptr : disks[c].get(), 64, 0, kColumn, static_cast<int32_t>(c)));
        }
        return CRaid5VolumeDevice::Create(kDynamicRaid5, {}, extents);
    }
};

std::vector<uint8_t> ReadAll(IStorageDevice& device, bool* ok = nullptr) {
    std::vector<uint8_t> out(static_cast<size_t>(device.GetTotalSectors()) * kSectorSize);
    const bool read = device.ReadSectors(out.data(), 0, device.GetTotalSectors());
    if (ok) *ok = read;
    return out;
}

TEST(Raid5Volume, AMissingOrFailingColumnIsRebuiltFromParity) {
    Raid5Set set(3);
    for (int missing = -1; missing < 3; ++missing) {
        SCOPED_TRACE(missing);
        auto device = missing < 0 ? set.Device() : set.Device({missing});
        ASSERT_NE(device, nullptr);
        bool ok = false;
        EXPECT_EQ(ReadAll(*device, &ok), set.volume);
        EXPECT_TRUE(ok);
        EXPECT_EQ(device->SectorsGivenAsZeros(), 0);
    }
    // A read error of one member, in the middle of a stripe, is rebuilt too.
    set.disks[1]->Fail(64 + 300, 5);
    auto device = set.Device();
    bool ok = false;
    EXPECT_EQ(ReadAll(*device, &ok), set.volume);
    EXPECT_TRUE(ok);
}

TEST(Raid5Volume, TwoMissingDisksRefuseTheVolumeAndTwoFailuresFailTheRead) {
    Raid5Set set(4);
    EXPECT_EQ(set.Device({0, 2}), nullptr);
    EXPECT_NE(set.Device({3}), nullptr);
    // One disk gone and another failing on a piece: that piece cannot be had.
    auto device = set.Device({0});
    set.disks[1]->Fail(64 + 130, 1);
    std::vector<uint8_t> buffer(kSectorSize * 1024);
    EXPECT_FALSE(device->ReadSectors(buffer.data(), 0, 1024));
}

TEST(MirrorVolume, FallsBackToTheOtherPlexThenSectorBySector) {
    Disks disks(2, 2000);
    // Both halves hold the same sectors, as a mirror's do.
    std::vector<uint8_t> data(1000 * kSectorSize);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + i / kSectorSize);
    disks[0]->Write(100, data.data(), data.size());
    disks[1]->Write(500, data.data(), data.size());
    auto plex = [&](int i, int64_t start) {
        return CSimpleVolumeDevice::Create(kDynamicMirror, {}, {Extent(disks[i], start, 0, 1000)});
    };
    auto mirror = CMirrorVolumeDevice::Create(kDynamicMirror, {}, plex(0, 100), plex(1, 500));
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->GetTotalSectors(), 1000);

    disks[0]->Fail(100 + 70, 3);   // a chunk the first plex cannot give whole
    disks[0]->Fail(100 + 600, 1);  // a sector neither plex gives
    disks[1]->Fail(500 + 600, 1);
    std::vector<uint8_t> expected = data;
    std::memset(expected.data() + 600 * kSectorSize, 0, kSectorSize);
    bool ok = false;
    EXPECT_EQ(ReadAll(*mirror, &ok), expected);
    EXPECT_TRUE(ok);
    EXPECT_EQ(mirror->SectorsGivenAsZeros(), 1);
    EXPECT_EQ(mirror->GetBadSectorMap().GetRanges(), (std::vector<BadSectorRange>{{600, 600}}));

    // One plex alone is a mirror too.
    auto half = CMirrorVolumeDevice::Create(kDynamicMirror, {}, nullptr, plex(1, 500));
    ASSERT_NE(half, nullptr);
    std::vector<uint8_t> first(kSectorSize);
    ASSERT_TRUE(half->ReadSectors(first.data(), 0, 1));
    EXPECT_EQ(0, std::memcmp(first.data(), data.data(), kSectorSize));
    EXPECT_EQ(CMirrorVolumeDevice::Create(kDynamicMirror, {}, nullptr, nullptr), nullptr);
}

// Each kind over members that fail or are missing: the sectors they cannot give are zeros, the read
// still succeeds, and the zeros are counted and mapped in volume sectors.
TEST(DynamicVolume, UnreadableMembersGiveCountedZerosNotData) {
    Disks disks(2, 4000);
    disks[1]->Fail(1000 + 10, 4);
    struct Case {
        const char* what;
        std::unique_ptr<DynamicVolumeDevice> device;
        std::vector<BadSectorRange> bad;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"spanned, second member failing",
         CSpannedVolumeDevice::Create(kDynamicSpanned, {},
                                      {Extent(disks[0], 0, 0, 512), Extent(disks[1], 1000, 512, 512)}),
         {{522, 525}}});
    cases.push_back({"spanned, second member missing",
                     CSpannedVolumeDevice::Create(
                         kDynamicSpanned, {}, {Extent(disks[0], 0, 0, 512), Extent(nullptr, 0, 512, 512)}),
                     {{512, 1023}}});
    // Column 1 is failing at its sectors 10 to 13: row 0, volume sectors 138 to 141.
    cases.push_back(
        {"striped, second column failing",
         CStripedVolumeDevice::Create(kDynamicStriped, {},
                                      {Extent(disks[0], 0, 0, 512, 0), Extent(disks[1], 1000, 0, 512, 1)}),
         {{138, 141}}});
    cases.push_back(
        {"striped, second column missing",
         CStripedVolumeDevice::Create(kDynamicStriped, {},
                                      {Extent(disks[0], 0, 0, 256, 0), Extent(nullptr, 0, 0, 256, 1)}),
         {{128, 255}, {384, 511}}});
    cases.push_back({"simple, failing",
                     CSimpleVolumeDevice::Create(kDynamicSimple, {}, {Extent(disks[1], 1000, 0, 512)}),
                     {{10, 13}}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.device, nullptr);
        bool ok = false;
        const std::vector<uint8_t> bytes = ReadAll(*c.device, &ok);
        EXPECT_TRUE(ok);
        int64_t zeros = 0;
        for (const BadSectorRange& r : c.bad) {
            zeros += r.end - r.first + 1;
            for (int64_t s = r.first; s <= r.end; ++s)
                EXPECT_EQ(PatternOf(bytes.data() + s * kSectorSize), (std::pair<uint32_t, int64_t>{0, 0}))
                    << s;
        }
        EXPECT_EQ(c.device->SectorsGivenAsZeros(), zeros);
        EXPECT_EQ(c.device->GetBadSectorMap().GetRanges(), c.bad);
        // The sectors around them are the members' own.
        const int64_t before = c.bad.front().first - 1;
        if (before >= 0) {
            EXPECT_NE(PatternOf(bytes.data() + before * kSectorSize).first, 0u);
        }
    }
}

// A read of 10 sectors from 4 before the end gives the last 4 and zeros; one from the end fails.
TEST(DynamicVolume, ReadsRunningPastTheEnd) {
    Disks disks(3, 4000);
    Raid5Set raid(3);
    auto plex = [&](int i) {
        return CSimpleVolumeDevice::Create(kDynamicMirror, {}, {Extent(disks[i], 0, 0, 1024)});
    };
    struct Case {
        const char* what;
        std::unique_ptr<IDynamicDevice> device;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"simple", CSimpleVolumeDevice::Create(kDynamicSimple, {}, {Extent(disks[0], 0, 0, 1024)})});
    cases.push_back(
        {"spanned", CSpannedVolumeDevice::Create(
                        kDynamicSpanned, {}, {Extent(disks[0], 0, 0, 512), Extent(disks[1], 0, 512, 512)})});
    cases.push_back({"striped", CStripedVolumeDevice::Create(
                                    kDynamicStriped, {},
                                    {Extent(disks[0], 0, 0, 512, 0), Extent(disks[1], 0, 0, 512, 1)})});
    cases.push_back({"mirror", CMirrorVolumeDevice::Create(kDynamicMirror, {}, plex(0), plex(1))});
    cases.push_back({"raid-5", raid.Device()});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.device, nullptr);
        const int64_t size = c.device->GetTotalSectors();
        ASSERT_EQ(size, 1024 * (c.device->GetVolumeKind() == kDynamicRaid5 ? 2 : 1));
        std::vector<uint8_t> whole(static_cast<size_t>(size) * kSectorSize);
        ASSERT_TRUE(c.device->ReadSectors(whole.data(), 0, size));
        std::vector<uint8_t> tail(10 * kSectorSize, 0xEE);
        EXPECT_TRUE(c.device->ReadSectors(tail.data(), size - 4, 10));
        EXPECT_EQ(0, std::memcmp(tail.data(), whole.data() + (size - 4) * kSectorSize, 4 * kSectorSize));
        EXPECT_TRUE(
            std::all_of(tail.begin() + 4 * kSectorSize, tail.end(), [](uint8_t b) { return b == 0; }));
        std::vector<uint8_t> after(4 * kSectorSize, 0xEE);
        EXPECT_FALSE(c.device->ReadSectors(after.data(), size, 4));
        EXPECT_FALSE(c.device->ReadSectors(after.data(), -1, 4));
        EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(c.device->SectorsGivenAsZeros(), 0);
    }
}

TEST(DynamicVolume, CreationRules) {
    Disks disks(2, 4000);
    using V = std::vector<DynamicExtent>;
    EXPECT_EQ(CSimpleVolumeDevice::Create(kDynamicSimple, {}, V{Extent(nullptr, 0, 0, 10)}), nullptr);
    EXPECT_EQ(CSimpleVolumeDevice::Create(kDynamicSimple, {}, V{}), nullptr);
    EXPECT_EQ(CSpannedVolumeDevice::Create(kDynamicSpanned, {},
                                           V{Extent(nullptr, 0, 0, 10), Extent(nullptr, 0, 10, 10)}),
              nullptr);
    EXPECT_EQ(CStripedVolumeDevice::Create(kDynamicStriped, {}, V{Extent(nullptr, 0, 0, 10)}), nullptr);
    EXPECT_EQ(CRaid5VolumeDevice::Create(kDynamicRaid5, {}, V{Extent(disks[0], 0, 0, 10)}), nullptr);
    // Counts and offsets that do not fit, or would overflow a sum, make no device.
    EXPECT_EQ(CSpannedVolumeDevice::Create(kDynamicSpanned, {}, V{Extent(disks[0], 0, 0, -1)}), nullptr);
    EXPECT_EQ(CSpannedVolumeDevice::Create(
                  kDynamicSpanned, {}, V{Extent(disks[0], 0, 0, INT64_MAX - 5), Extent(disks[1], 0, 0, 10)}),
              nullptr);
    EXPECT_EQ(CStripedVolumeDevice::Create(
                  kDynamicStriped, {},
                  V{Extent(disks[0], 0, 0, INT64_MAX / 2 + 1), Extent(disks[1], 0, 0, INT64_MAX / 2 + 1),
                    Extent(disks[1], 0, 0, INT64_MAX / 2 + 1)}),
              nullptr);
    // Same volume: same kind and extents; the column is not compared.
    auto a = CSpannedVolumeDevice::Create(kDynamicSpanned, {}, V{Extent(disks[0], 5, 0, 10, 0)});
    auto b = CSpannedVolumeDevice::Create(kDynamicSpanned, {}, V{Extent(disks[0], 5, 0, 10, 3)});
    auto c = CStripedVolumeDevice::Create(kDynamicStriped, {}, V{Extent(disks[0], 5, 0, 10, 0)});
    auto d = CSpannedVolumeDevice::Create(kDynamicSpanned, {}, V{Extent(disks[1], 5, 0, 10, 0)});
    EXPECT_TRUE(a->IsSameVolume(*b));
    EXPECT_FALSE(a->IsSameVolume(*c));
    EXPECT_FALSE(a->IsSameVolume(*d));
}

}  // namespace
}  // namespace keldrin
