// Partition tables laid out in 4096-byte sectors: the unit told by the device, by the user or by
// the tables themselves, and the records always in 512-byte sectors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/devices/PartitionSelect.h"
#include "engine/devices/PartitionTableAnalyze.h"
#include "engine/devices/TableSectorSize.h"
#include "tests/devices/PartitionFixtures.h"

namespace keldrin {
namespace {

using test::DiskImage;
using test::ImageBytesDevice;

constexpr int64_t k4K = 8;  // 512-byte sectors per 4096-byte one

// MBR in 4096-byte sectors: a FAT32 partition at 256, an extended one at 512 whose first table
// holds a logical partition 32 sectors on and links to a second table 128 sectors into it.
void Mbr4K(DiskImage& d) {
    d.SetMbrEntry(0, 0, 0x0C, 256, 128);
    d.SetMbrEntry(0, 1, 0x0F, 512, 512);
    d.WriteVolume(256 * k4K, kFsFat32, 128 * k4K, "FAT");
    d.SetMbrEntry(512 * k4K, 0, 0x07, 32, 64);
    d.SetMbrEntry(512 * k4K, 1, 0x05, 128, 128);
    d.WriteVolume((512 + 32) * k4K, kFsNtfs, 64 * k4K, "L5");
    d.SetMbrEntry((512 + 128) * k4K, 0, 0x83, 32, 64);
    d.WriteVolume((512 + 128 + 32) * k4K, kFsExt2, 64 * k4K, "L6");
}

void Mbr512(DiskImage& d) {
    d.SetMbrEntry(0, 0, 0x07, 2048, 2048);
    d.WriteVolume(2048, kFsNtfs, 2048, "N");
}

// GPT in 4096-byte sectors: header at byte 4096, the array at its sector 2 (byte 8192); a second
// entry whose sectors do not fit 64 bits once counted in 512-byte ones is left out.
void Gpt4K(DiskImage& d) {
    d.SetGptHeader(2, 128, 128, false, k4K);
    d.SetGptEntry(2, 128, 0, test::kBasicDataGuid, 256, 511, k4K);
    d.SetGptEntry(2, 128, 1, test::kBasicDataGuid, uint64_t{1} << 62, (uint64_t{1} << 62) + 9, k4K);
    d.WriteVolume(256 * k4K, kFsNtfs, 256 * k4K, "G");
}

void Gpt512(DiskImage& d) {
    d.SetGptHeader(2, 128, 128);
    d.SetGptEntry(2, 128, 0, test::kBasicDataGuid, 2048, 4095);
    d.WriteVolume(2048, kFsNtfs, 2048, "G");
}

// Entries that lead to a file system in both units: 2048 and 8 x 2048.
void MbrBothFit(DiskImage& d) {
    d.SetMbrEntry(0, 0, 0x07, 2048, 1024);
    d.WriteVolume(2048, kFsNtfs, 1024, "A");
    d.WriteVolume(2048 * k4K, kFsNtfs, 1024, "B");
}

// Entries that lead to nothing in either unit (the volumes wiped).
void MbrNothing(DiskImage& d) {
    d.SetMbrEntry(0, 0, 0x07, 2048, 1024);
}

std::vector<std::string> Extents(const std::vector<PartitionRecord>& records) {
    std::vector<std::string> out;
    for (const PartitionRecord& r : records)
        out.push_back(std::to_string(r.number) + ":" + std::to_string(r.startSector) + "+" +
                      std::to_string(r.sectorCount));
    return out;
}

TEST(TableSectorSize, TheUnitIsToldByDeviceUserOrTables) {
    struct Case {
        const char* what;
        std::function<void(DiskImage&)> build;
        int device;  // what the device reports
        int wanted;  // what the user gave
        int bytes;
        bool detected;
        bool note;
        std::vector<std::string> extents;
    } cases[] = {
        {"MBR in 512", Mbr512, 0, 0, 512, true, false, {"1:2048+2048"}},
        {"MBR and EBR chain in 4096",
         Mbr4K,
         0,
         0,
         4096,
         true,
         false,
         {"1:2048+1024", "5:4352+512", "6:5376+512"}},
        {"GPT in 512", Gpt512, 0, 0, 512, true, false, {"1:2048+2048"}},
        {"GPT in 4096", Gpt4K, 0, 0, 4096, true, false, {"1:2048+2048"}},
        {"both units fit", MbrBothFit, 0, 0, 512, true, true, {"1:2048+1024"}},
        {"neither unit fits", MbrNothing, 0, 0, 512, true, true, {"1:2048+1024"}},
        {"the device's size wins over the tables, noted", Mbr4K, 512, 0, 512, false, true, {"1:256+128"}},
        {"the user's size wins over the device's",
         Mbr4K,
         512,
         4096,
         4096,
         false,
         false,
         {"1:2048+1024", "5:4352+512", "6:5376+512"}},
        {"a block device of 4096-byte sectors", MbrBothFit, 4096, 0, 4096, false, false, {"1:16384+1024"}},
    };
    for (const Case& c : cases) {
        DiskImage image(40000);
        c.build(image);
        ImageBytesDevice disk(image.Bytes());
        disk.logicalSectorSize = c.device;
        std::vector<PartitionRecord> records;
        TableSectorSize size;
        CPartitionTableAnalyze::ReadBasicPartitions(&disk, test::FakeIdentifier(), records, nullptr, &size,
                                                    c.wanted);
        EXPECT_EQ(size.bytes, c.bytes) << c.what;
        EXPECT_EQ(size.detected, c.detected) << c.what;
        EXPECT_EQ(!size.note.empty(), c.note) << c.what << ": " << size.note;
        EXPECT_EQ(Extents(records), c.extents) << c.what;
    }
}

TEST(TableSectorSize, PartitionNumbersLeadToTheSameVolumesInEitherUnit) {
    DiskImage image(40000);
    Mbr4K(image);
    ImageBytesDevice disk(image.Bytes());
    int64_t first = 0, count = 0;
    ASSERT_TRUE(FindBasicPartition(&disk, 6, test::FakeIdentifier(), first, count));
    EXPECT_EQ(first, (512 + 128 + 32) * k4K);
    // Forced to 512, the same number leads where the table's numbers point in that unit.
    ASSERT_TRUE(FindBasicPartition(&disk, 1, test::FakeIdentifier(), first, count, 512));
    EXPECT_EQ(first, 256);
    EXPECT_FALSE(FindBasicPartition(&disk, 6, test::FakeIdentifier(), first, count, 512));
}

TEST(TableSectorSize, EntriesPastTheDiskRuleTheLargeUnitOut) {
    // 3000 sectors: the entry's 2048 fits only in 512-byte sectors, though nothing is found there.
    DiskImage image(3000);
    image.SetMbrEntry(0, 0, 0x07, 2048, 100);
    ImageBytesDevice disk(image.Bytes());
    const TableSectorSize size = DetectTableSectorSize(&disk, test::FakeIdentifier());
    EXPECT_EQ(size.bytes, 512);
    EXPECT_TRUE(size.note.empty()) << size.note;
}

}  // namespace
}  // namespace keldrin
