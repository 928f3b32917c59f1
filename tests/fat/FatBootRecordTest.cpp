/*
 * Checks the boot-sector parser, the sector and FAT-start tests, volume-label reading and the
 * volume analyser. Boot records are either built in memory or taken from FatImage volumes served
 * through MemoryDevice. BootBytes makes one sector that carries both the FAT12/16 and the FAT32
 * fields, so each case changes a single field and watches how CFATBootRecord's type, validity and
 * scaled counts respond. The later tests write FAT entries and directory entries into a FatImage.
 * They read them back through CheckFATPresence, ReadVolumeLabel and CFatVolumeAnalyze, each given
 * the device and a partition start sector.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/devices/Volume.h"
#include "engine/fat/FATBootRecord.h"
#include "engine/fat/FatLayout.h"
#include "engine/fat/FatVolumeAnalyze.h"
#include "engine/fat/FatVolumeLabel.h"
#include "tests/fat/FatTestImage.h"

namespace keldrin::fat {
namespace {

using test::EntrySpec;
using test::FatImage;
using test::MemoryDevice;
using test::WriteEntry;

// Stores v little-endian, low byte at `at` and high byte at `at + 1`; 512 (0x0200) stores 0x00
// then 0x02. operator[] does no bounds check, so the vector must hold at least at + 2 bytes.
void Set16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Two Set16 calls with the low half first, so the whole value lands little-endian over four bytes.
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Set16(b, at, static_cast<uint16_t>(v));
    Set16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// A boot sector with both the FAT12/16 and the FAT32 fields set; the type text decides.
std::vector<uint8_t> BootBytes(const char* text, size_t textOffset) {
    // Zero-filled, so every field not set below reads 0; bytes per sector stays 0, which the
    // sector-size test shows is read as 512.
    std::vector<uint8_t> b(kBootRecordSize, 0);
    // A nonzero first byte is needed: SignatureAndFatStartTests shows that a zero first byte fails
    // the signature test even when the signature is present.
    b[0] = 0xEB;
    b[bpb::kSectorsPerCluster] = 4;
    Set16(b, bpb::kReservedSectors, 1);
    b[bpb::kNumberOfFats] = 2;
    Set16(b, bpb::kRootEntries, 512);
    // The 16-bit total is what a FAT12/16 record reports; the 32-bit total below is what FAT32
    // reports, and FAT16 falls back to it when this field is zero.
    Set16(b, bpb::kTotalSectors16, 4096);
    Set16(b, bpb::kFatSize16, 9);
    Set32(b, bpb::kTotalSectors32, 1u << 20);
    Set32(b, bpb32::kFatSize32, 512);
    Set32(b, bpb32::kRootCluster, 2);
    // Copies exactly kFileSystemTypeSize bytes, so text must be at least that long; every caller
    // passes 8-character text padded with blanks.
    std::memcpy(b.data() + textOffset, text, kFileSystemTypeSize);
    b[bpb::kSignature] = bpb::kSignature0;
    b[bpb::kSignature + 1] = bpb::kSignature1;
    return b;
}

// Short names for the two places the type text can sit; each case chooses which one BootBytes
// fills.
constexpr size_t k16 = bpb16::kFileSystemType;
constexpr size_t k32 = bpb32::kFileSystemType;

TEST(FatBootRecord, ClassificationTable) {
    struct Case {
        const char* what;
        const char* text;
        size_t offset;
        void (*change)(std::vector<uint8_t>&);
        int type;
    };
    // The bounds the rows pin down: FAT12 accepts 200 sectors per FAT but not 201. It accepts 64,
    // 112 and 224 root entries but not 8 (256 bytes, under a 512-byte sector) or 225. FAT16
    // rejects 2064 entries, and FAT32 ignores the root-entry field entirely. A zero FAT size, a
    // single FAT, 3 sectors per cluster, a missing signature byte, or FAT32 text at the FAT16
    // place all give kFsUnknown.
    const Case cases[] = {
        {"FAT12", "FAT12   ", k16, [](std::vector<uint8_t>&) {}, kFsFat12},
        {"FAT16", "FAT16   ", k16, [](std::vector<uint8_t>&) {}, kFsFat16},
        {"FAT16 text in lower case", "fat16   ", k16, [](std::vector<uint8_t>&) {}, kFsFat16},
        {"FAT32", "FAT32   ", k32, [](std::vector<uint8_t>&) {}, kFsFat32},
        {"FAT12 with 200 sectors per FAT", "FAT12   ", k16,
         [](std::vector<uint8_t>& b) { Set16(b, bpb::kFatSize16, 200); }, kFsFat12},
        {"FAT12 with 201 sectors per FAT", "FAT12   ", k16,
         [](std::vector<uint8_t>& b) { Set16(b, bpb::kFatSize16, 201); }, kFsUnknown},
        {"FAT12 with 224 root entries", "FAT12   ", k16,
         [](std::vector<uint8_t>& b) { Set16(b, bpb::kRootEntries, 224); }, kFsFat12},
        {"FAT12 with 64 root entries (a 160 KiB floppy)", "FAT12   ", k16,
         [](std::vector<uint8_t>& b) { Set16(b, bpb::kRootEntries, 64); }, kFsFat12},
        {"FAT12 with 112 root entries (a 720 KiB floppy)", "FAT12   ", k16,
         [](std::vector<uint8_t>& b) { Set16(b, bpb::kRootEntries, 112); }, kFsFat12},
        {"FAT12 with less than a sector of root entries", "FAT12   ", k16,
         [](std::vector<uint8_t>& b) { Set16(b, bpb::kRootEntries, 8); }, kFsUnknown},
        {"FAT12 with 225 root entries", "FAT12   ", k16,
         [](std::vector<uint8_t>& b) { Set16(b, bpb::kRootEntries, 225); }, kFsUnknown},
        {"FAT16 with 2064 root entries", "FAT16   ", k16,
         [](std::vector<uint8_t>& b) { Set16(b, bpb::kRootEntries, 2064); }, kFsUnknown},
        {"FAT16 with no sectors per FAT", "FAT16   ", k16,
         [](std::vector<uint8_t>& b) { Set16(b, bpb::kFatSize16, 0); }, kFsUnknown},
        {"FAT32 never tests root entries", "FAT32   ", k32,
         [](std::vector<uint8_t>& b) { Set16(b, bpb::kRootEntries, 3); }, kFsFat32},
        {"FAT32 with no sectors per FAT", "FAT32   ", k32,
         [](std::vector<uint8_t>& b) { Set32(b, bpb32::kFatSize32, 0); }, kFsUnknown},
        {"one FAT", "FAT16   ", k16, [](std::vector<uint8_t>& b) { b[bpb::kNumberOfFats] = 1; }, kFsUnknown},
        {"3 sectors per cluster", "FAT16   ", k16,
         [](std::vector<uint8_t>& b) { b[bpb::kSectorsPerCluster] = 3; }, kFsUnknown},
        {"128 sectors per cluster", "FAT16   ", k16,
         [](std::vector<uint8_t>& b) { b[bpb::kSectorsPerCluster] = 128; }, kFsFat16},
        {"no signature", "FAT16   ", k16, [](std::vector<uint8_t>& b) { b[bpb::kSignature + 1] = 0; },
         kFsUnknown},
        {"FAT32 text at the FAT16 place", "FAT32   ", k16, [](std::vector<uint8_t>&) {}, kFsUnknown},
    };
    // Each row starts from a fresh BootBytes sector, so one row's change never carries into the
    // next; the lambdas capture nothing, which lets them convert to the plain function pointer in
    // Case.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = BootBytes(c.text, c.offset);
        c.change(bytes);
        // The row's description goes into the failure message so a failing row names itself.
        EXPECT_EQ(CFATBootRecord(bytes).GetType(), c.type) << c.what;
    }
}

TEST(FatBootRecord, CountsComeIn512ByteSectorsWhateverTheVolumesSectorSize) {
    // The record's sector size scales every count; a value that names no sector size (zeroed,
    // damaged) reads as 512, and a cluster above 64 KiB is no FAT.
    struct Case {
        uint16_t bytesPerSector;
        uint8_t sectorsPerCluster;
        uint16_t rootEntries;
        // The expected GetSectorUnit, the sector size in 512-byte units (1024 gives 2, 4096 gives
        // 8); 0 marks a row expected to be invalid.
        uint32_t unit;
        uint32_t rootSectors;  // whole sectors of the volume, counted in 512-byte ones
    } cases[] = {
        {512, 4, 512, 1, 32},
        {0, 4, 512, 1, 32},
        {300, 4, 512, 1, 32},
        {1024, 4, 512, 2, 32},
        {2048, 4, 512, 4, 32},
        {4096, 4, 512, 8, 32},
        {4096, 1, 240, 8, 16},  // 7680 bytes of entries fill
                                // two 4 KiB sectors
        {4096, 16, 512, 8, 32},
        {4096, 32, 512, 0, 0},
        {1024, 128, 512, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = BootBytes("FAT16   ", k16);
        Set16(bytes, bpb::kBytesPerSector, c.bytesPerSector);
        bytes[bpb::kSectorsPerCluster] = c.sectorsPerCluster;
        Set16(bytes, bpb::kRootEntries, c.rootEntries);
        const CFATBootRecord boot(bytes);
        const std::string what = std::to_string(c.bytesPerSector) + "x" + std::to_string(c.sectorsPerCluster);
        // A zero unit marks the rows whose cluster exceeds 64 KiB: 4096×32 and 1024×128 are 128
        // KiB each, while 4096×16 is exactly 64 KiB and stays valid.
        if (c.unit == 0) {
            EXPECT_FALSE(boot.IsValid()) << what;
            continue;
        }
        // An ASSERT leaves the whole test, so a row that unexpectedly fails validity also ends the
        // rows after it.
        ASSERT_TRUE(boot.IsValid()) << what;
        EXPECT_EQ(boot.GetSectorUnit(), c.unit) << what;
        // Every count from BootBytes scales by the unit: at 4096-byte sectors the 4096 total, 9
        // per FAT and 1 reserved become 32768, 72 and 8.
        EXPECT_EQ(boot.GetTotalSectors(), 4096u * c.unit) << what;
        EXPECT_EQ(boot.GetSectorsPerFAT(), 9u * c.unit) << what;
        EXPECT_EQ(boot.GetReservedSectors(), 1u * c.unit) << what;
        EXPECT_EQ(boot.GetSectorsPerCluster(), uint32_t{c.sectorsPerCluster} * c.unit) << what;
        // Root sectors are rounded up to whole volume sectors before scaling. 512 entries × 32
        // bytes = 16384 bytes, which is 32 at every sector size. 240 entries at 4096 bytes make
        // 7680 bytes, which fill two sectors and so give 16 in 512-byte units.
        EXPECT_EQ(boot.GetRootDirSectors(), c.rootSectors) << what;
        // The backup boot sector is expected 6 volume sectors in, so 6 × unit once counted in
        // 512-byte sectors.
        EXPECT_EQ(boot.GetBackupBootOffset(), 6 * int64_t{c.unit}) << what;
    }
}

TEST(FatBootRecord, AccessorsFollowTheType) {
    std::vector<uint8_t> fat16 = BootBytes("FAT16   ", k16);
    const CFATBootRecord small(fat16);
    EXPECT_EQ(small.GetTotalSectors(), 4096u);
    EXPECT_EQ(small.GetSectorsPerFAT(), 9u);
    // The FAT16 record reports root cluster 0 although the FAT32 field holds 2, so accessors read
    // only the fields of the detected type.
    EXPECT_EQ(small.GetRootCluster(), 0u);
    // With the 16-bit total zeroed, a FAT16 record takes the 32-bit total instead.
    Set16(fat16, bpb::kTotalSectors16, 0);
    EXPECT_EQ(CFATBootRecord(fat16).GetTotalSectors(), 1u << 20);  // the 32-bit form

    std::vector<uint8_t> fat32 = BootBytes("FAT32   ", k32);
    const CFATBootRecord big(fat32);
    EXPECT_EQ(big.GetTotalSectors(), 1u << 20);
    EXPECT_EQ(big.GetSectorsPerFAT(), 512u);
    EXPECT_EQ(big.GetRootCluster(), 2u);

    // Non-FAT type text gives an invalid record, and every count then reads 0 rather than the
    // BootBytes values.
    std::vector<uint8_t> none = BootBytes("NTFS    ", k16);
    const CFATBootRecord other(none);
    EXPECT_FALSE(other.IsValid());
    // Summing the five counts checks in one expectation that all of them read 0.
    EXPECT_EQ(other.GetTotalSectors() + other.GetSectorsPerFAT() + other.GetReservedSectors() +
                  other.GetNumberOfFATs() + other.GetSectorsPerCluster(),
              0u);
    // A short buffer is zero-padded, never read past.
    EXPECT_FALSE(CFATBootRecord(std::span<const uint8_t>(fat16).first(100)).IsValid());
    // 511 bytes leave the signature incomplete, so Classify gives kFsUnknown even though every
    // field is good.
    EXPECT_EQ(CFATBootRecord::Classify(std::span<const uint8_t>(fat16).first(511)), kFsUnknown);
}

TEST(FatBootRecord, SignatureAndFatStartTests) {
    uint8_t sector[kBootRecordSize] = {};
    // An all-zero sector carries no signature.
    EXPECT_FALSE(HasBootSignature(sector));
    sector[bpb::kSignature] = bpb::kSignature0;
    sector[bpb::kSignature + 1] = bpb::kSignature1;
    EXPECT_FALSE(HasBootSignature(sector));  // first byte 0
    sector[0] = 0xEB;
    EXPECT_TRUE(HasBootSignature(sector));
    EXPECT_FALSE(HasBootSignature(std::span<const uint8_t>(sector).first(511)));  // the signature cut off

    // Three start patterns the test expects IsFATStart to accept and an all-zero one it rejects; a
    // 3-byte span is too short to be tested at all.
    const uint8_t fat12[4] = {0xF0, 0xFF, 0xFF, 0x00};
    const uint8_t fat16[4] = {0xF8, 0xFF, 0xFF, 0xFF};
    const uint8_t fat32[4] = {0xF8, 0xFF, 0xFF, 0x0F};
    const uint8_t empty[4] = {0, 0, 0, 0};
    EXPECT_TRUE(IsFATStart(fat12));
    EXPECT_TRUE(IsFATStart(fat16));
    EXPECT_TRUE(IsFATStart(fat32));
    EXPECT_FALSE(IsFATStart(empty));
    EXPECT_FALSE(IsFATStart(std::span<const uint8_t>(fat16).first(3)));

    // The boundaries expected: cluster 1 is refused, 2 is the lowest accepted, 0x0FFFFFEF the
    // highest accepted and 0x0FFFFFF0 refused.
    EXPECT_FALSE(IsValidClusterNumber(1));
    EXPECT_TRUE(IsValidClusterNumber(2));
    EXPECT_TRUE(IsValidClusterNumber(0x0FFFFFEF));
    EXPECT_FALSE(IsValidClusterNumber(0x0FFFFFF0));
}

TEST(FatBootRecord, CheckFatPresenceNeedsOneCopyInPlace) {
    // The image is built 8 sectors in, matching the start passed to CheckFATPresence; the moved
    // case below shows start 0 misses it.
    FatImage image = FatImage::Fat16(8);
    MemoryDevice device(&image.bytes);
    EXPECT_TRUE(CheckFATPresence(&device, image.Boot(), 8));
    // The first copy damaged: the second still answers.
    image.SetFat(0, 0, 0);
    image.SetFat(1, 0, 0);
    EXPECT_TRUE(CheckFATPresence(&device, image.Boot(), 8));
    image.SetFat(0, 0, 1);
    image.SetFat(1, 0, 1);
    // Once both copies have lost their first entries, no copy is found and the check fails.
    EXPECT_FALSE(CheckFATPresence(&device, image.Boot(), 8));
    // FAT positions always come from the partition start given.
    FatImage moved = FatImage::Fat16(8);
    MemoryDevice movedDevice(&moved.bytes);
    // The same layout checked from sector 0 computes FAT offsets 8 sectors too early and finds no
    // copy.
    EXPECT_FALSE(CheckFATPresence(&movedDevice, moved.Boot(), 0));
    // FATs larger than the volume.
    FatImage tiny = FatImage::Fat16();
    // Writes 20 little-endian (high byte 0) as the total, a volume smaller than the FATs the
    // record declares, so the check fails.
    tiny.Boot()[bpb::kTotalSectors16] = 20;
    tiny.Boot()[bpb::kTotalSectors16 + 1] = 0;
    MemoryDevice tinyDevice(&tiny.bytes);
    EXPECT_FALSE(CheckFATPresence(&tinyDevice, tiny.Boot(), 0));
}

TEST(FatVolumeLabel, Fat16SkipsDeletedLabelAndFindsLiveOne) {
    FatImage image = FatImage::Fat16();
    uint8_t* root = image.Root();
    WriteEntry(root, {"OLDLABEL   ", kEntryAttrLabel});
    // Overwriting the first name byte with the deleted mark turns the first label into a deleted
    // entry, which ReadVolumeLabel passes over.
    root[dirent::kName] = kDeletedMark;
    WriteEntry(root + kDirEntrySize, {"DATA       ", kEntryAttrLabel});
    MemoryDevice device(&image.bytes);
    const CFATBootRecord boot(image.Boot());
    std::string label;
    ASSERT_TRUE(ReadVolumeLabel(&device, 0, boot, label));
    // The stored 11 characters "DATA       " come back with their trailing blanks dropped.
    EXPECT_EQ(label, "DATA");

    CFatVolumeAnalyze volume(&device, 0);
    EXPECT_EQ(volume.GetFileSystemType(), kFsFat16);
    EXPECT_EQ(volume.GetTotalSectors(), image.totalSectors);
    char buffer[3];
    // A 3-byte buffer holds two characters and the terminator, so the label is cut to "DA".
    volume.GetVolumeLabel(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "DA");
}

TEST(FatVolumeLabel, Fat32RootChainThatLoopsEnds) {
    FatImage image = FatImage::Fat32();
    // Clusters 2 and 3 point at each other, so the root chain that starts at cluster 2 never
    // reaches an end mark.
    image.SetFat(2, 3);
    image.SetFat(3, 2);  // the root chain comes back to its start
    WriteEntry(image.Root(), {"FILE    TXT", kEntryAttrArchive, 5, 10});
    MemoryDevice device(&image.bytes);
    std::string label;
    // With only a file entry in the loop the read stops and reports no label instead of walking
    // the chain forever.
    EXPECT_FALSE(ReadVolumeLabel(&device, 0, CFATBootRecord(image.Boot()), label));
    // The label placed in cluster 3 is found, so the walk reaches the chain's second cluster
    // before it stops on the loop.
    WriteEntry(image.Cluster(3), {"MY DISK    ", kEntryAttrLabel});
    EXPECT_TRUE(ReadVolumeLabel(&device, 0, CFATBootRecord(image.Boot()), label));
    EXPECT_EQ(label, "MY DISK");
}

TEST(FatVolumeAnalyze, NotFatGivesUnknown) {
    // 4096 zero bytes hold no boot signature, so the type is unknown and the total is 0.
    std::vector<uint8_t> bytes(4096, 0);
    MemoryDevice device(&bytes);
    CFatVolumeAnalyze volume(&device, 0);
    EXPECT_EQ(volume.GetFileSystemType(), kFsUnknown);
    EXPECT_EQ(volume.GetTotalSectors(), 0);
    // Start 100 lies past the 4096 bytes the device holds, and the analyser is still expected to
    // give kFsUnknown.
    CFatVolumeAnalyze pastEnd(&device, 100);
    EXPECT_EQ(pastEnd.GetFileSystemType(), kFsUnknown);
}

}  // namespace
}  // namespace keldrin::fat
