// The names, the header's bytes and the slice arithmetic of the image format.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/bytes/LeReader.h"
#include "engine/compress/BlockCodec.h"
#include "engine/devices/CompressController.h"
#include "engine/devices/ImageHeader.h"
#include "engine/devices/SliceFileName.h"
#include "tests/support/TestFiles.h"

namespace keldrin {
namespace {

// Slice, companion and bad-sector names come from the description path with one trailing ".kdi"
// removed, if present. For example, "/img/a.b.kdi" gives "/img/a.b.part2.kdf", and
// SliceNumberOfName reads the 2 back.
TEST(ImageFileNames, SlicesCompanionAndBadSectorsFollowTheDescriptionPath) {
    struct Case {
        const char* image;
        int slice;
        const char* sliceName;
        const char* companion;
        const char* badSectors;
    };
    const Case cases[] = {
        {"/img/disk.kdi", 0, "/img/disk.part0.kdf", "/img/disk.kdp", "/img/disk.badsectors"},
        {"/img/disk.kdi", 1, "/img/disk.part1.kdf", "/img/disk.kdp", "/img/disk.badsectors"},
        {"/img/disk", 12, "/img/disk.part12.kdf", "/img/disk.kdp", "/img/disk.badsectors"},
        // A "." in a folder is not the name's extension.
        {"/my.images/disk", 3, "/my.images/disk.part3.kdf", "/my.images/disk.kdp",
         "/my.images/disk.badsectors"},
        {"/img/a.b.kdi", 2, "/img/a.b.part2.kdf", "/img/a.b.kdp", "/img/a.b.badsectors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        EXPECT_EQ(SliceFileName(c.image, c.slice), c.sliceName);
        EXPECT_EQ(CompanionFileName(c.image), c.companion);
        EXPECT_EQ(BadSectorsFileName(c.image), c.badSectors);
        EXPECT_EQ(SliceNumberOfName(c.sliceName), c.slice);
    }
    // Without the ".partN.kdf" form and a numeric N, no slice number is read.
    for (const char* notSlice :
         {"/img/disk.kdf", "/img/disk.partx.kdf", "/img/disk.part1.kdi", "/img/disk.part1"})
        EXPECT_EQ(SliceNumberOfName(notSlice), std::nullopt) << notSlice;
}

// A missing ".kdi" is added, a folder (with a trailing slash or an existing directory) gets the
// default file name, and a wildcard or an empty string gives an empty path.
TEST(ImageFileNames, TypedPathsBecomeImagePaths) {
    testing::ScopedTempDir dir;
    const std::string folder = dir.path().string();
    struct Case {
        std::string typed;
        std::string path;
    };
    const Case cases[] = {
        {"/x/disk", "/x/disk.kdi"},
        {"/x/disk.kdi", "/x/disk.kdi"},
        {"/x/", std::string("/x/") + kDefaultImageFileName},
        {folder, folder + "/Keldrin_DiskImageFile.kdi"},
        {"/x/*.kdi", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ImagePathFor(c.typed), c.path) << c.typed;
}

// The header is 512 bytes. The name is zero-ended from byte 0, then come 32-bit fields at 260,
// 264, 268 and 272, then one block count per slice from 276.
TEST(ImageHeaderBytes, FieldsLieAtTheirOffsetsAndReadBack) {
    ImageHeader header;
    header.sourceName = "Disk 1 (ATA QEMU HARDDISK)";
    header.compressionType = 2;
    header.sourceDiskNumber = 1;
    header.sliceCount = 3;
    header.blockCount = 70000;
    header.sliceBlocks[0] = 30000;
    header.sliceBlocks[1] = 30000;
    header.sliceBlocks[2] = 10000;
    const auto bytes = header.ToBytes();
    const LeReader r(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), header.sourceName);
    EXPECT_EQ(r.U32(260), 2u);
    EXPECT_EQ(r.U32(264), 1u);
    EXPECT_EQ(r.U32(268), 3u);
    EXPECT_EQ(r.U32(272), 70000u);
    EXPECT_EQ(r.U32(276), 30000u);
    EXPECT_EQ(r.U32(284), 10000u);
    // 276 + 4 × 58 = 508 is the last 4-byte slot before byte 512, so the header has room for 59
    // slice counts and unused slots stay zero.
    EXPECT_EQ(r.U32(276 + 4 * 58), 0u);

    const auto back = ImageHeader::FromBytes(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sourceName, header.sourceName);
    EXPECT_EQ(back->sliceBlocks, header.sliceBlocks);
    EXPECT_TRUE(back->Consistent());
    // LocateBlock goes by the running totals: blocks 0 to 29999 are in slice 0, slice 2 starts at
    // block 60000, and block 70000 is past the block count.
    EXPECT_EQ(LocateBlock(*back, 29999)->slice, 0u);
    EXPECT_EQ(LocateBlock(*back, 30000)->slice, 1u);
    EXPECT_EQ(LocateBlock(*back, 69999)->firstBlock, 60000u);
    EXPECT_EQ(LocateBlock(*back, 70000), std::nullopt);
    EXPECT_EQ(ImageHeader::FromBytes(std::span<const uint8_t>(bytes.data(), 511)), std::nullopt);
}

// Bytes 0 to 256 hold the 'a's and the first "ä" takes 257 and 258. The second "ä" would end at
// 260, the first type byte, so it is dropped whole rather than cut in half, and byte 259 keeps the
// ending zero.
TEST(ImageHeaderBytes, LongNamesAreCutOnACharacterBoundaryAndZeroEnded) {
    ImageHeader header;
    header.sourceName = std::string(257, 'a') + "\xC3\xA4\xC3\xA4";  // the second "ä" at bytes 259 and 260
    const auto bytes = header.ToBytes();
    EXPECT_EQ(bytes[258], 0xA4);
    EXPECT_EQ(bytes[259], 0);  // the second character would not fit, and the field keeps a zero
    EXPECT_EQ(ImageHeader::FromBytes(bytes)->sourceName, std::string(257, 'a') + "\xC3\xA4");
}

// A new slice starts when the 512 reserved bytes plus the bytes already in the slice plus the next
// block reach the slice size × 512. For 4G that is 8388600 × 512 = 4294963200: one byte short
// stays, exactly reaching moves on, and an empty slice always takes the block.
TEST(SliceArithmetic, ANewSliceStartsWithTheBlockThatWouldReachTheSliceSize) {
    struct Case {
        int64_t sliceSectors;
        uint64_t bytesInSlice;
        uint64_t block;
        bool newSlice;
    };
    constexpr uint64_t k4G = 4294963200;  // 8388600 sectors: "4G", and the size with splitting off
    constexpr uint64_t k640M = 671088640;
    const Case cases[] = {
        {8388600, k4G - kBlockBytes - 512 - 1, kBlockBytes, false},
        {8388600, k4G - kBlockBytes - 512, kBlockBytes, true},
        {8388600, k4G - 1000 - 512, 1000, true},
        {8388600, 0, kBlockBytes, false},
        {1310720, k640M - kBlockBytes - 513, kBlockBytes, false},
        {1310720, k640M - kBlockBytes - 512, kBlockBytes, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCompressController::NeedsNewSlice(c.bytesInSlice, c.block, c.sliceSectors), c.newSlice)
            << c.sliceSectors << " " << c.bytesInSlice;
    // Every end offset a 4G slice can reach stays below 2^32.
    EXPECT_LT(k4G, uint64_t{1} << 32);
}

// SlicesNeededAtMost must equal a slice count from packing uncompressed blocks of 256 sectors, the
// last one short, by the same NeedsNewSlice rule.
TEST(SliceArithmetic, WorstCaseSliceCountMatchesAPackingOfRawBlocks) {
    // Pack raw blocks by the same rule one by one and compare.
    for (const int64_t sliceSectors : {int64_t{768}, int64_t{1000}, int64_t{2048}, int64_t{1310720}}) {
        for (const int64_t sectors :
             {int64_t{1}, int64_t{256}, int64_t{1000}, int64_t{4097}, int64_t{25600}, int64_t{3000000}}) {
            uint64_t slices = 1;
            uint64_t inSlice = 0;
            for (int64_t done = 0; done < sectors; done += 256) {
                const uint64_t block = static_cast<uint64_t>(std::min<int64_t>(256, sectors - done)) * 512;
                if (CCompressController::NeedsNewSlice(inSlice, block, sliceSectors)) {
                    ++slices;
                    inSlice = 0;
                }
                inSlice += block;
            }
            EXPECT_EQ(CCompressController::SlicesNeededAtMost(sectors, sliceSectors), slices)
                << sectors << " sectors in slices of " << sliceSectors;
        }
    }
}

}  // namespace
}  // namespace keldrin
