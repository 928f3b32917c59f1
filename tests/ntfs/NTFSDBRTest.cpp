#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "engine/ntfs/NTFSDBR.h"
#include "engine/ntfs/NtfsGeometry.h"
#include "tests/ntfs/NtfsBuilders.h"

namespace keldrin::ntfs {
namespace {

using test::BootSpec;
using test::Bytes;

TEST(BootSector, FieldsOfAValidSectorUseAll64Bits) {
    BootSpec spec;
    spec.totalSectors = 0x123456789ull;  // past 2 TiB: the high bits must survive
    spec.mftCluster = 0x100000004ull;
    spec.mftMirrCluster = 0x200000002ull;
    const Bytes bytes = test::BootSector(spec);
    ASSERT_TRUE(IsValidNtfsBootSector(bytes));
    const CNTFSDBR boot(bytes);
    EXPECT_TRUE(boot.IsValid());
    EXPECT_EQ(GetTotalSectors(boot), 0x123456789ll);
    EXPECT_EQ(GetMftCluster(boot), 0x100000004ll);
    EXPECT_EQ(GetMftMirrCluster(boot), 0x200000002ll);
    EXPECT_EQ(GetSectorsPerCluster(boot), 8u);
    EXPECT_EQ(GetVolumeSerial(boot), 0x1122334455667788ull);
    EXPECT_EQ(GetOemId(boot), "NTFS    ");
}

TEST(BootSector, CountsComeIn512ByteSectorsWhateverTheVolumesSectorSize) {
    // A 4 KiB-sector volume with one sector per cluster has 8 device sectors per cluster, its
    // size is 8 times its own count, and a record of one cluster is 4096 bytes.
    struct Case {
        uint16_t bytesPerSector;
        uint8_t sectorsPerCluster;
        int8_t clustersPerRecord;
        uint32_t deviceSectorsPerCluster;
        uint32_t recordSize;
    } cases[] = {
        {512, 8, -10, 8, 1024}, {1024, 2, -10, 4, 1024},    {2048, 4, -12, 16, 4096},
        {4096, 1, 1, 8, 4096},  {4096, 16, -12, 128, 4096},
    };
    for (const Case& c : cases) {
        BootSpec spec;
        spec.bytesPerSector = c.bytesPerSector;
        spec.sectorsPerCluster = c.sectorsPerCluster;
        spec.clustersPerRecord = c.clustersPerRecord;
        spec.totalSectors = 1000;
        const CNTFSDBR boot(test::BootSector(spec));
        ASSERT_TRUE(boot.IsValid()) << c.bytesPerSector;
        EXPECT_EQ(GetSectorsPerCluster(boot), c.deviceSectorsPerCluster) << c.bytesPerSector;
        EXPECT_EQ(GetTotalSectors(boot), 1000 * (c.bytesPerSector / 512)) << c.bytesPerSector;
        EXPECT_EQ(GetFileRecordSize(boot), c.recordSize) << c.bytesPerSector;
        NtfsGeometry g;
        ASSERT_TRUE(GeometryFromBootSector(boot, 2048, g)) << c.bytesPerSector;
        int64_t sector = 0;
        ASSERT_TRUE(ClusterToSector(g, 3, sector));
        EXPECT_EQ(sector, 2048 + 3 * int64_t{c.deviceSectorsPerCluster}) << c.bytesPerSector;
    }
    BootSpec huge;
    huge.bytesPerSector = 4096;
    huge.totalSectors = uint64_t{1} << 61;  // times 8 no longer fits a signed count
    EXPECT_EQ(GetTotalSectors(CNTFSDBR(test::BootSector(huge))), 0);
}

TEST(BootSector, EachRuleRejectsOnItsOwn) {
    // Without the OEM or whole the sector is another format's; with it, a broken rule is damage
    // and names its field.
    constexpr size_t kOther = SIZE_MAX;
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
        size_t field;
    } cases[] = {
        {"8192 bytes per sector", [](Bytes& b) { test::Put16(b, boot_sector::kBytesPerSector, 8192); },
         boot_sector::kBytesPerSector},
        {"768 bytes per sector", [](Bytes& b) { test::Put16(b, boot_sector::kBytesPerSector, 768); },
         boot_sector::kBytesPerSector},
        {"128 KiB cluster",
         [](Bytes& b) {
             test::Put16(b, boot_sector::kBytesPerSector, 4096);
             b[boot_sector::kSectorsPerCluster] = 32;
         },
         boot_sector::kSectorsPerCluster},
        {"3 sectors per cluster", [](Bytes& b) { b[boot_sector::kSectorsPerCluster] = 3; },
         boot_sector::kSectorsPerCluster},
        {"0 sectors per cluster", [](Bytes& b) { b[boot_sector::kSectorsPerCluster] = 0; },
         boot_sector::kSectorsPerCluster},
        {"reserved sectors", [](Bytes& b) { test::Put16(b, boot_sector::kReservedSectors, 1); },
         boot_sector::kReservedSectors},
        {"number of FATs", [](Bytes& b) { b[boot_sector::kFatCount] = 2; }, boot_sector::kFatCount},
        {"root entries", [](Bytes& b) { test::Put16(b, boot_sector::kRootEntries, 512); },
         boot_sector::kRootEntries},
        {"16-bit total", [](Bytes& b) { test::Put16(b, boot_sector::kSectors16, 100); },
         boot_sector::kSectors16},
        {"sectors per FAT", [](Bytes& b) { test::Put16(b, boot_sector::kSectorsPerFat, 9); },
         boot_sector::kSectorsPerFat},
        {"32-bit total", [](Bytes& b) { test::Put32(b, boot_sector::kSectors32, 100); },
         boot_sector::kSectors32},
        {"signature", [](Bytes& b) { b[boot_sector::kSignature + 1] = 0xAB; }, boot_sector::kSignature},
        {"OEM", [](Bytes& b) { std::copy_n("MSDOS5.0", 8, b.begin() + boot_sector::kOemId); }, kOther},
        {"short buffer", [](Bytes& b) { b.resize(511); }, kOther},
    };
    for (const Case& c : cases) {
        Bytes b = test::BootSector({});
        c.spoil(b);
        EXPECT_FALSE(IsValidNtfsBootSector(b)) << c.what;
        Rejection why;
        const Verdict verdict = CheckNtfsBootSector(b, &why);
        if (c.field == kOther) {
            EXPECT_EQ(verdict, Verdict::kNotThisFormat) << c.what;
        } else {
            EXPECT_EQ(verdict, Verdict::kDamaged) << c.what;
            EXPECT_EQ(why.offset, c.field) << c.what;
        }
    }
    BootSpec lower;
    lower.oem = "ntfs    ";
    EXPECT_TRUE(IsValidNtfsBootSector(test::BootSector(lower))) << "the OEM test ignores case";
}

TEST(BootSector, FileRecordSizeFromClustersPerRecord) {
    struct Case {
        int8_t clustersPerRecord;
        uint8_t sectorsPerCluster;
        uint32_t bytes;
    } cases[] = {
        {-10, 8, 1024}, {1, 8, 4096}, {0, 8, 1024},       {-12, 1, 4096},
        {2, 1, 1024},   {-128, 8, 0}, {-31, 8, 1u << 31},
    };
    for (const Case& c : cases) {
        BootSpec spec;
        spec.clustersPerRecord = c.clustersPerRecord;
        spec.sectorsPerCluster = c.sectorsPerCluster;
        EXPECT_EQ(GetFileRecordSize(CNTFSDBR(test::BootSector(spec))), c.bytes) << int{c.clustersPerRecord};
    }
}

TEST(BootSector, GeometryRefusesRecordSizesThatCannotBeRead) {
    NtfsGeometry g;
    BootSpec spec;
    spec.clustersPerRecord = 1;
    ASSERT_TRUE(GeometryFromBootSector(CNTFSDBR(test::BootSector(spec)), 63, g));
    EXPECT_EQ(g.firstSector, 63);
    EXPECT_EQ(g.recordSize, 4096u);
    EXPECT_EQ(g.SectorsPerRecord(), 8u);
    for (int8_t bad : {int8_t{-8}, int8_t{-20}, int8_t{127}}) {  // 256 bytes, 1 MiB, 508 KiB
        spec.clustersPerRecord = bad;
        EXPECT_FALSE(GeometryFromBootSector(CNTFSDBR(test::BootSector(spec)), 0, g)) << int{bad};
    }
}

TEST(BootSector, ClusterArithmeticNeverOverflows) {
    const NtfsGeometry g{100, 8, 1024};
    int64_t sector = 0;
    ASSERT_TRUE(ClusterToSector(g, 5, sector));
    EXPECT_EQ(sector, 140);
    EXPECT_FALSE(ClusterToSector(g, -1, sector));
    EXPECT_FALSE(ClusterToSector(g, INT64_MAX / 4, sector));

    EXPECT_TRUE(SectorIsCluster(140, 100, 8, 5));
    EXPECT_FALSE(SectorIsCluster(141, 100, 8, 5));
    EXPECT_FALSE(SectorIsCluster(148, 100, 8, 5));
    EXPECT_FALSE(SectorIsCluster(60, 100, 8, -5));
}

}  // namespace
}  // namespace keldrin::ntfs
