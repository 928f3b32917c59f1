// Images made from a test device and read back through the image device, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "engine/bytes/LeReader.h"
#include "engine/compress/BlockCodec.h"
#include "engine/devices/CompressController.h"
#include "engine/devices/ImageFileDeviceWithDecompress.h"
#include "engine/devices/SliceFileName.h"
#include "tests/image/ImageTestSupport.h"
#include "tests/support/TestFiles.h"

namespace keldrin {
namespace {

namespace fs = std::filesystem;
using test::MemoryDevice;

// Holds the result of one MakeImage run: the outcome, the description path, the message and the
// slice count.
struct Made {
    ImagingResult result;
    std::string path;
    std::string message;
    uint32_t slices = 0;
};

// Sets the source with disk number 3 and the optional first and count, which are passed on
// unchanged. It also sets compression at level 6 and the given thread count, then copies out the
// controller's reports.
Made MakeImage(IStorageDevice& source, const fs::path& path, uint32_t type, int64_t sliceSectors,
               ICompressCallBack* callback = nullptr, int64_t first = -1, int64_t count = -1,
               int threads = 0) {
    CCompressController controller;
    controller.SetSource(&source, "Test source", first, count, 3);
    controller.SetCompression(type, 6, sliceSectors);
    controller.SetImagePath(path.string());
    controller.SetThreads(threads);
    const ImagingResult result = controller.RunImaging(callback);
    return {result, controller.GetDescriptionPath(), controller.Message(), controller.GetSliceCount()};
}

std::vector<uint8_t> ReadAll(IStorageDevice& device, int64_t first, int64_t count) {
    // The 0xAB fill keeps bytes the device never wrote from passing for zeros.
    std::vector<uint8_t> out(static_cast<size_t>(count) * kSectorSize, 0xAB);
    EXPECT_TRUE(device.ReadSectors(out.data(), first, count));
    return out;
}

// Copies sectors out of a byte buffer. The name refers to a sector range, not an image slice.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, int64_t first, int64_t count) {
    return {bytes.begin() + first * kSectorSize, bytes.begin() + (first + count) * kSectorSize};
}

// Reads a block's little-endian end offset from the index, which follows the 512-byte header at 4
// bytes per block.
uint32_t IndexEntry(const fs::path& image, uint32_t block) {
    const std::vector<uint8_t> bytes = test::FileBytes(image);
    return LeReader(bytes).U32(512 + 4 * block);
}

// 2000 sectors make eight blocks, the last of 208 sectors; slices of 768 sectors hold two raw
// blocks at most, so every type spreads over several slices.
TEST(Imaging, EveryTypeReadsBackByteForByteAcrossBlocksAndSlices) {
    // 2000 sectors make seven full blocks of 256 plus one of 208, so the image rounds up to 8 ×
    // 256 = 2048 sectors.
    const std::vector<uint8_t> content = test::MixedSectors(2000);
    for (const uint32_t type : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(CompressionTypeName(type));
        testing::ScopedTempDir dir;
        MemoryDevice source(content);
        const Made made = MakeImage(source, dir.path() / "disk.kdi", type, 768);
        ASSERT_EQ(made.result, ImagingResult::kDone) << made.message;
        EXPECT_GE(made.slices, 2u);

        CImageFileDeviceWithDecompress image(made.path);
        EXPECT_TRUE(image.IsImageComplete());
        EXPECT_EQ(image.GetTotalSectors(), 2048);
        EXPECT_EQ(image.GetSourceName(), "Test source");
        EXPECT_EQ(image.GetSourceDiskNumber(), 3u);
        EXPECT_EQ(image.GetCompressionType(), type);
        EXPECT_EQ(image.GetHeader()->blockCount, 8u);
        EXPECT_EQ(image.GetHeader()->BlocksInSlices(), 8u);

        EXPECT_EQ(ReadAll(image, 0, 2000), content);
        // Pieces that cross block and slice ends, read in an order that switches slices.
        for (const auto& [first, count] : std::vector<std::pair<int64_t, int64_t>>{
                 {1530, 5}, {250, 300}, {0, 1}, {767, 2}, {700, 1300}, {255, 1}, {1023, 258}}) {
            EXPECT_EQ(ReadAll(image, first, count), Slice(content, first, count)) << first << "+" << count;
        }
        // The short last block ends in zeros up to the device's end, and past it.
        std::vector<uint8_t> tail = ReadAll(image, 1990, 70);
        EXPECT_EQ(Slice(tail, 0, 10), Slice(content, 1990, 10));
        EXPECT_TRUE(
            std::all_of(tail.begin() + 10 * kSectorSize, tail.end(), [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(image.SectorsGivenAsZeros(), 0);
        std::vector<uint8_t> sector(kSectorSize);
        EXPECT_FALSE(image.ReadSectors(sector.data(), 2049, 1));
        EXPECT_FALSE(image.ReadSectors(sector.data(), -1, 1));
        // A start past the end, a negative start, or a count whose byte size would overflow is
        // refused.
        EXPECT_FALSE(image.ReadSectors(sector.data(), 0, std::numeric_limits<int64_t>::max()));
    }
}

// For each compressing type, block 0's end offset below kBlockBytes shows it was compressed. Block
// 1's stored length of exactly kBlockBytes, found at file offset 512 + end0 as the source bytes
// themselves, shows it was stored raw.
TEST(Imaging, ABlockThatDoesNotShrinkIsStoredRawAndOthersCompressed) {
    // Block 0 holds runs of text, random bytes and zeros, and shrinks; block 1 is made wholly random.
    std::vector<uint8_t> content = test::MixedSectors(512);
    std::mt19937 random(3);
    for (size_t i = 256 * kSectorSize; i < content.size(); ++i) content[i] = static_cast<uint8_t>(random());
    for (const uint32_t type : {1u, 2u, 3u}) {
        SCOPED_TRACE(CompressionTypeName(type));
        testing::ScopedTempDir dir;
        MemoryDevice source(content);
        const Made made = MakeImage(source, dir.path() / "raw.kdi", type, image::kMaxSliceSectors);
        ASSERT_EQ(made.result, ImagingResult::kDone) << made.message;
        const uint32_t end0 = IndexEntry(made.path, 0);
        EXPECT_LT(end0, kBlockBytes);
        EXPECT_EQ(IndexEntry(made.path, 1) - end0, kBlockBytes);
        const std::vector<uint8_t> slice = test::FileBytes(SliceFileName(made.path, 0));
        EXPECT_TRUE(
            std::equal(content.begin() + 256 * kSectorSize, content.end(), slice.begin() + 512 + end0));
        CImageFileDeviceWithDecompress image(made.path);
        EXPECT_EQ(ReadAll(image, 0, 512), content);
    }
}

// Imaging with one worker and with three must produce identical description files and identical
// slice files.
TEST(Imaging, ThePoolSizeDoesNotChangeABit) {
    const std::vector<uint8_t> content = test::MixedSectors(3000);
    testing::ScopedTempDir dir;
    MemoryDevice source(content);
    const Made one = MakeImage(source, dir.path() / "one.kdi", 2, 2048, nullptr, -1, -1, 1);
    const Made three = MakeImage(source, dir.path() / "three.kdi", 2, 2048, nullptr, -1, -1, 3);
    ASSERT_EQ(one.result, ImagingResult::kDone);
    ASSERT_EQ(three.result, ImagingResult::kDone);
    EXPECT_EQ(test::FileBytes(one.path), test::FileBytes(three.path));
    ASSERT_EQ(one.slices, three.slices);
    for (uint32_t s = 0; s < one.slices; ++s)
        EXPECT_EQ(test::FileBytes(SliceFileName(one.path, s)), test::FileBytes(SliceFileName(three.path, s)));
}

// The image is made from a relative name while the current folder is the temp directory. The
// description path comes back absolute and without an added extension, and each companion line is
// an absolute slice path ending in CRLF.
TEST(Imaging, TheCompanionListsEverySliceByItsAbsolutePath) {
    testing::ScopedTempDir dir;
    MemoryDevice source(test::MixedSectors(1000));
    const fs::path old = fs::current_path();
    fs::current_path(dir.path());
    const Made made = MakeImage(source, "relative", 0, 768);
    fs::current_path(old);
    ASSERT_EQ(made.result, ImagingResult::kDone) << made.message;
    const std::string base = (dir.path() / "relative").string();
    EXPECT_EQ(made.path, base);
    std::string expected;
    for (uint32_t s = 0; s < made.slices; ++s) expected += base + ".part" + std::to_string(s) + ".kdf\r\n";
    EXPECT_EQ(test::FileText(base + ".kdp"), expected);
    // The reserved first sector of a slice stays zero.
    const std::vector<uint8_t> slice = test::FileBytes(base + ".part0.kdf");
    EXPECT_TRUE(std::all_of(slice.begin(), slice.begin() + 512, [](uint8_t b) { return b == 0; }));
}

// The source makes each sector's first 8 bytes its own 64-bit sector number, so data for any range
// can be produced without storing it. The range starts 100 sectors past 2^32.
TEST(Imaging, ARangeBeyondFourBillionSectorsKeepsItsPlace) {
    // A source of 2^33 sectors, each holding its own number: nothing is kept in memory.
    class NumberedDevice : public IStorageDevice {
      public:
        bool ReadSectors(void* buffer, int64_t first, int64_t count) override {
            auto* out = static_cast<uint8_t*>(buffer);
            for (int64_t s = 0; s < count; ++s) {
                const int64_t number = first + s;
                std::memset(out + s * kSectorSize, 0, kSectorSize);
                std::memcpy(out + s * kSectorSize, &number, sizeof number);
            }
            return true;
        }
        int64_t GetTotalSectors() override { return int64_t{1} << 33; }
        bool Open() override { return true; }
        bool Close() override { return true; }
    } source;
    testing::ScopedTempDir dir;
    const int64_t first = (int64_t{1} << 32) + 100;
    const Made made = MakeImage(source, dir.path() / "far.kdi", 2, 2048, nullptr, first, 600);
    ASSERT_EQ(made.result, ImagingResult::kDone) << made.message;
    CImageFileDeviceWithDecompress image(made.path);
    const std::vector<uint8_t> bytes = ReadAll(image, 0, 600);
    // The checks cover the first sector, both sides of the block boundary at 256, and the last
    // sector of the range.
    for (const int64_t s : {int64_t{0}, int64_t{255}, int64_t{256}, int64_t{599}}) {
        int64_t number = 0;
        std::memcpy(&number, bytes.data() + s * kSectorSize, sizeof number);
        EXPECT_EQ(number, first + s);
    }
}

TEST(Imaging, PathsPastTwoHundredCharactersUpToTheSystemLimit) {
    testing::ScopedTempDir dir;
    fs::path folder = dir.path();
    // Six folder levels of 60 characters each push the full path past 360 characters.
    for (int i = 0; i < 6; ++i) folder /= std::string(60, static_cast<char>('a' + i));
    fs::create_directories(folder);
    MemoryDevice source(test::MixedSectors(300));
    const Made made = MakeImage(source, folder / "disk.kdi", 2, 768);
    ASSERT_GT(made.path.size(), 360u);
    ASSERT_EQ(made.result, ImagingResult::kDone) << made.message;
    CImageFileDeviceWithDecompress image(made.path);
    EXPECT_TRUE(image.IsImageComplete());
    EXPECT_EQ(ReadAll(image, 0, 300), source.bytes);
}

// Each of these settings must fail with a non-empty message, and the temp folder has to stay
// empty. The smallest slice that works is 768 sectors, and only types 0 to 3 are accepted.
TEST(Imaging, SettingsThatCannotWorkAreRefusedBeforeAnyFileIsMade) {
    testing::ScopedTempDir dir;
    MemoryDevice source(1000);
    struct Case {
        const char* what;
        int64_t first;
        int64_t count;
        int64_t sliceSectors;
        uint32_t type;
        ImagingResult result;
    };
    const Case cases[] = {
        {"range past the end", 900, 200, 2048, 2, ImagingResult::kFailed},
        {"empty range", 0, 0, 2048, 2, ImagingResult::kFailed},
        {"slices smaller than two blocks", 0, -1, 767, 2, ImagingResult::kFailed},
        {"slices over 4G", 0, -1, image::kMaxSliceSectors + 1, 2, ImagingResult::kFailed},
        {"unknown type", 0, -1, 2048, 4, ImagingResult::kFailed},
    };
    for (const Case& c : cases) {
        const Made made =
            MakeImage(source, dir.path() / "x.kdi", c.type, c.sliceSectors, nullptr, c.first, c.count);
        EXPECT_EQ(made.result, c.result) << c.what;
        EXPECT_FALSE(made.message.empty()) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Raw blocks pack two to a 768-sector slice, so 118 blocks need 59 slices, the number the header
// holds. 119 blocks need a 60th slice and are refused before anything is written, even with
// compression, because the worst case is worked out in advance.
TEST(Imaging, ARunNeedingASixtiethSliceIsRefusedUpFront) {
    // 59 slices of 768 sectors hold 118 raw blocks (and a short one); one more whole block would
    // need a 60th slice.
    testing::ScopedTempDir dir;
    MemoryDevice fits(118 * 256);
    EXPECT_EQ(CCompressController::SlicesNeededAtMost(118 * 256, 768), 59u);
    const Made ok = MakeImage(fits, dir.path() / "fits.kdi", 0, 768);
    EXPECT_EQ(ok.result, ImagingResult::kDone) << ok.message;
    EXPECT_EQ(ok.slices, 59u);

    MemoryDevice tooBig(119 * 256);
    const Made refused = MakeImage(tooBig, dir.path() / "big.kdi", 2, 768);
    EXPECT_EQ(refused.result, ImagingResult::kTooManySlices);
    EXPECT_NE(refused.message.find("at most 59"), std::string::npos) << refused.message;
    EXPECT_FALSE(fs::exists(dir.path() / "big.kdi"));
}

}  // namespace
}  // namespace keldrin
