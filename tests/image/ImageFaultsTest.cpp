// What an imaging run does when the source, the user or the destination gets in the way, and what
// the image device does with a damaged or scattered image.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

#include "engine/bytes/LeReader.h"
#include "engine/compress/BlockCodec.h"
#include "engine/devices/CompressController.h"
#include "engine/devices/ImageCompanion.h"
#include "engine/devices/ImageFileDeviceWithDecompress.h"
#include "engine/devices/SliceFileName.h"
#include "tests/image/ImageTestSupport.h"
#include "tests/support/TestFiles.h"

namespace keldrin {
namespace {

namespace fs = std::filesystem;
using test::MemoryDevice;

// Gathers everything the controller reports after one run, so that a test can check the result,
// the description path, the message, the slice count, the unreadable count and the bad-sector list
// path together.
struct ImagingRun {
    ImagingResult result;
    std::string path;
    std::string message;
    uint32_t slices = 0;
    int64_t unreadable = 0;
    std::string badSectorsPath;
};

// Sets up a fresh controller each time: the source under the name "Faulty source", the compression
// type with 1 as the second setting, the slice size in sectors and the image path. Then it runs
// the imaging with an optional callback and copies out every report.
ImagingRun MakeImage(IStorageDevice& source, const fs::path& path, uint32_t type, int64_t sliceSectors,
                     ICompressCallBack* callback = nullptr) {
    CCompressController controller;
    controller.SetSource(&source, "Faulty source");
    controller.SetCompression(type, 1, sliceSectors);
    controller.SetImagePath(path.string());
    const ImagingResult result = controller.RunImaging(callback);
    return {result,
            controller.GetDescriptionPath(),
            controller.Message(),
            controller.GetSliceCount(),
            controller.GetUnreadableSectors(),
            controller.GetBadSectorsPath()};
}

// The buffer is filled with 0xAB before the read, so a sector the device never writes cannot pass
// for a correct zero sector. The read itself is expected to succeed.
std::vector<uint8_t> ReadAll(IStorageDevice& device, int64_t first, int64_t count) {
    std::vector<uint8_t> out(static_cast<size_t>(count) * kSectorSize, 0xAB);
    EXPECT_TRUE(device.ReadSectors(out.data(), first, count));
    return out;
}

// Copies count sectors starting at sector first out of a byte buffer. The caller keeps the range
// inside the buffer.
std::vector<uint8_t> Sectors(const std::vector<uint8_t>& bytes, int64_t first, int64_t count) {
    return {bytes.begin() + first * kSectorSize, bytes.begin() + (first + count) * kSectorSize};
}

bool AllZero(const std::vector<uint8_t>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// Both type 0 and type 2 must read bad sectors back as zeros, report the total of six, and write
// runs of consecutive bad sectors as "first last" lines in the .badsectors file beside the
// description.
TEST(ImagingFaults, UnreadableSectorsAreZerosCountedAndListedInRuns) {
    const std::vector<uint8_t> content = test::MixedSectors(1000);
    // A lone sector, a run across a block end, and the very last sector.
    const std::set<int64_t> bad = {5, 254, 255, 256, 257, 999};
    for (const uint32_t type : {0u, 2u}) {
        SCOPED_TRACE(CompressionTypeName(type));
        testing::ScopedTempDir dir;
        test::BadSectorDevice source(content, bad);
        const ImagingRun run = MakeImage(source, dir.path() / "bad.kdi", type, 2048);
        ASSERT_EQ(run.result, ImagingResult::kDone) << run.message;
        EXPECT_EQ(run.unreadable, 6);
        // The list is named after the image, so bad.kdi gets bad.badsectors.
        EXPECT_EQ(run.badSectorsPath, (dir.path() / "bad.badsectors").string());
        // Sectors 254 to 257 cross the block end at sector 256 and are still merged into one line,
        // and a lone sector is written as a run of one.
        EXPECT_EQ(test::FileText(run.badSectorsPath), "5 5\n254 257\n999 999\n");

        CImageFileDeviceWithDecompress image(run.path);
        const std::vector<uint8_t> back = ReadAll(image, 0, 1000);
        for (int64_t s = 0; s < 1000; ++s) {
            const std::vector<uint8_t> sector = Sectors(back, s, 1);
            if (bad.count(s))
                EXPECT_TRUE(AllZero(sector)) << s;
            else
                EXPECT_EQ(sector, Sectors(content, s, 1)) << s;
        }
    }
}

// The source succeeds but zeros sector 300 and reports that through SectorsGivenAsZeros. The
// controller counts such sectors as unreadable exactly like failed reads.
TEST(ImagingFaults, SectorsASourceGivesAsZerosCountAsUnreadable) {
    // A disk with "ignore bad sectors" on answers zeros and success, and counts them.
    class ZeroGivingDevice : public MemoryDevice {
      public:
        using MemoryDevice::MemoryDevice;
        bool ReadSectors(void* buffer, int64_t first, int64_t count) override {
            if (!MemoryDevice::ReadSectors(buffer, first, count)) return false;
            // Only a read whose range covers sector 300 has that sector zeroed, and each such read
            // adds one to the count.
            if (first <= 300 && 300 < first + count) {
                std::memset(static_cast<uint8_t*>(buffer) + (300 - first) * kSectorSize, 0, kSectorSize);
                ++zeros_;
            }
            return true;
        }
        int64_t SectorsGivenAsZeros() override { return zeros_; }

      private:
        int64_t zeros_ = 0;
    };
    testing::ScopedTempDir dir;
    ZeroGivingDevice source(test::MixedSectors(600));
    const ImagingRun run = MakeImage(source, dir.path() / "z.kdi", 2, 2048);
    ASSERT_EQ(run.result, ImagingResult::kDone);
    EXPECT_EQ(run.unreadable, 1);
    EXPECT_EQ(test::FileText(run.badSectorsPath), "300 300\n");
}

// A .badsectors file left over from an earlier run is written beforehand. A run with no unreadable
// sectors must delete it and report an empty list path.
TEST(ImagingFaults, AReadableSourceLeavesNoListAndRemovesAnOldOne) {
    testing::ScopedTempDir dir;
    { std::ofstream(dir.path() / "clean.badsectors") << "1 1\n"; }
    MemoryDevice source(test::MixedSectors(300));
    const ImagingRun run = MakeImage(source, dir.path() / "clean.kdi", 2, 2048);
    ASSERT_EQ(run.result, ImagingResult::kDone);
    EXPECT_EQ(run.unreadable, 0);
    EXPECT_TRUE(run.badSectorsPath.empty());
    EXPECT_FALSE(fs::exists(dir.path() / "clean.badsectors"));
}

// The source holds ten blocks of 256 sectors. The callback cancels once its position reaches
// cancelAfter, so exactly that many blocks are written. For example, cancelAfter 3 gives a
// description of 512 + 12 = 524 bytes and an image of 768 sectors.
TEST(ImagingFaults, ACancelledRunLeavesAReadableImageOfWhatWasWritten) {
    const std::vector<uint8_t> content = test::MixedSectors(256 * 10);
    for (const int64_t cancelAfter : {int64_t{0}, int64_t{3}, int64_t{7}}) {
        SCOPED_TRACE(cancelAfter);
        testing::ScopedTempDir dir;
        MemoryDevice source(content);
        test::ScriptedCallBack callback;
        callback.cancelAfter = cancelAfter;
        const ImagingRun run = MakeImage(source, dir.path() / "c.kdi", 2, 768, &callback);
        EXPECT_EQ(run.result, ImagingResult::kCancelled);
        // SetRange reports the planned block count, here 10, before any cancellation happens.
        EXPECT_EQ(callback.range, 10);
        // The description file ends with the index entry of the last block written.
        EXPECT_EQ(fs::file_size(run.path), static_cast<uintmax_t>(512 + 4 * cancelAfter));
        CImageFileDeviceWithDecompress image(run.path);
        // A cancelled image still counts as complete and is sized to the blocks written, even when
        // there are none.
        EXPECT_TRUE(image.IsImageComplete());
        ASSERT_EQ(image.GetTotalSectors(), cancelAfter * 256);
        // With zero blocks written there is nothing to read back.
        if (cancelAfter > 0) {
            EXPECT_EQ(ReadAll(image, 0, cancelAfter * 256), Sectors(content, 0, cancelAfter * 256));
        }
    }
}

// Five blocks are imaged, with a slice requested before blocks 0 and 2, which gives three slices
// in all. Slice 0 stays empty, slice 1 holds blocks 0 and 1, and slice 2 holds blocks 2 to 4 at
// the moved path.
TEST(ImagingFaults, ASliceRequestStartsTheNextBlockInANewSliceAtTheNewPath) {
    const std::vector<uint8_t> content = test::MixedSectors(256 * 5);
    testing::ScopedTempDir dir;
    fs::create_directory(dir.path() / "elsewhere");
    MemoryDevice source(content);
    // The front end changes the image path and asks for a slice before block 2; a request before
    // block 0 makes an empty slice 0, which the reader steps over.
    class MovingCallBack : public test::ScriptedCallBack {
      public:
        CCompressController* controller = nullptr;
        std::string place;
        // The path is changed before the base class answers the request, so the slice opened for
        // block 2 already takes the new name.
        bool IsSliceRequested() override {
            if (position == 2) controller->SetImagePath(place);
            return ScriptedCallBack::IsSliceRequested();
        }
    } callback;
    callback.requestSliceBefore = {0, 2};
    callback.place = (dir.path() / "elsewhere" / "more.kdi").string();
    CCompressController controller;
    callback.controller = &controller;
    controller.SetSource(&source, "Moving");
    // The largest slice size is used, so only the requests start new slices.
    controller.SetCompression(2, 1, image::kMaxSliceSectors);
    controller.SetImagePath((dir.path() / "m.kdi").string());
    ASSERT_EQ(controller.RunImaging(&callback), ImagingResult::kDone) << controller.Message();
    EXPECT_EQ(controller.GetSliceCount(), 3u);

    CImageFileDeviceWithDecompress image((dir.path() / "m.kdi").string());
    ASSERT_TRUE(image.IsImageComplete());
    const ImageHeader& header = *image.GetHeader();
    // sliceBlocks holds block counts per slice, so 0, 2 and 3 add up to the five blocks.
    EXPECT_EQ(header.sliceBlocks[0], 0u);
    EXPECT_EQ(header.sliceBlocks[1], 2u);
    EXPECT_EQ(header.sliceBlocks[2], 3u);
    // The slice number carries on as part2 under the new base name instead of starting again.
    EXPECT_TRUE(fs::exists(dir.path() / "elsewhere" / "more.part2.kdf"));
    EXPECT_EQ(ReadAll(image, 0, 256 * 5), content);
}

// A tmpfs of a few hundred KiB stands in for a destination that fills up.
class SmallDestination : public ::testing::Test {
  protected:
    // Mounting needs root, and the test is skipped, not failed, when that or the mount is not
    // available.
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
        small_ = dir_.path() / "small";
        fs::create_directory(small_);
        if (::mount("tmpfs", small_.c_str(), "tmpfs", 0, "size=640k") != 0)
            GTEST_SKIP() << "tmpfs cannot be mounted here";
        mounted_ = true;
    }
    void TearDown() override {
        // MNT_DETACH detaches the mount at once even if files on it are still open.
        if (mounted_) ::umount2(small_.c_str(), MNT_DETACH);
    }
    testing::ScopedTempDir dir_;
    fs::path small_;
    bool mounted_ = false;
};

// 12 blocks of 128 KiB come to 1.5 MiB, more than the 640 KiB tmpfs. The callback has no new
// places, so its one AskNewPlace returns empty and the run ends as kDestinationFull, leaving a
// shorter image that is still complete.
TEST_F(SmallDestination, FillingUpWithoutAnAnswerEndsCleanlyWithWhatWasWritten) {
    // Random bytes do not shrink: 12 blocks of 128 KiB cannot fit into 640 KiB.
    std::vector<uint8_t> content(256 * 12 * kSectorSize);
    std::mt19937 random(11);
    for (uint8_t& b : content) b = static_cast<uint8_t>(random());
    MemoryDevice source(content);
    test::ScriptedCallBack callback;
    const ImagingRun run = MakeImage(source, small_ / "full.kdi", 2, image::kMaxSliceSectors, &callback);
    ASSERT_EQ(run.result, ImagingResult::kDestinationFull) << run.message;
    EXPECT_EQ(callback.askedFor.size(), 1u);
    EXPECT_NE(run.message.find("can be opened"), std::string::npos) << run.message;

    CImageFileDeviceWithDecompress image(run.path);
    EXPECT_TRUE(image.IsImageComplete());
    const int64_t sectors = image.GetTotalSectors();
    EXPECT_GT(sectors, 0);
    // Some blocks fit and some did not, so the readable size lies strictly between zero and the
    // full 3072 sectors.
    EXPECT_LT(sectors, 256 * 12);
    EXPECT_EQ(ReadAll(image, 0, sectors), Sectors(content, 0, sectors));
}

// The same full destination, but with one answer: imaging goes on in slice 1 at
// big/rest.part1.kdf. Raw type 0 is used so the data cannot shrink to fit.
TEST_F(SmallDestination, AnAnswerGoesOnInANewSliceAtTheNewPlace) {
    std::vector<uint8_t> content(256 * 12 * kSectorSize);
    std::mt19937 random(12);
    for (uint8_t& b : content) b = static_cast<uint8_t>(random());
    MemoryDevice source(content);
    fs::create_directory(dir_.path() / "big");
    test::ScriptedCallBack callback;
    callback.newPlaces = {(dir_.path() / "big" / "rest.kdi").string()};
    const ImagingRun run = MakeImage(source, small_ / "split.kdi", 0, image::kMaxSliceSectors, &callback);
    ASSERT_EQ(run.result, ImagingResult::kDone) << run.message;
    EXPECT_EQ(run.slices, 2u);
    EXPECT_TRUE(fs::exists(dir_.path() / "big" / "rest.part1.kdf"));

    CImageFileDeviceWithDecompress image(run.path);
    EXPECT_TRUE(image.IsImageComplete());
    EXPECT_EQ(ReadAll(image, 0, 256 * 12), content);
}

// Six blocks are stored raw in slices of 768 sectors, two blocks per slice, which makes three
// slices. They are kept in their own img folder so that a test can move the whole set.
class ScatteredImage : public ::testing::Test {
  protected:
    void SetUp() override {
        content_ = test::MixedSectors(256 * 6);
        fs::create_directory(dir_.path() / "img");
        MemoryDevice source(content_);
        // Stored raw, two blocks a slice.
        const ImagingRun run = MakeImage(source, dir_.path() / "img" / "s.kdi", 0, 768);
        ASSERT_EQ(run.result, ImagingResult::kDone) << run.message;
        ASSERT_EQ(run.slices, 3u);
        path_ = run.path;
    }
    testing::ScopedTempDir dir_;
    std::vector<uint8_t> content_;
    std::string path_;
};

TEST_F(ScatteredImage, AMissingSliceFailsTheCheckAndReadsAsCountedZeros) {
    // Removing slice 1 loses blocks 2 and 3, which are sectors 512 to 1023.
    fs::remove(SliceFileName(path_, 1));
    CImageFileDeviceWithDecompress image(path_);
    EXPECT_FALSE(image.IsImageComplete());
    const ImageInspection inspection = InspectImage(path_);
    EXPECT_EQ(inspection.check, ImageCheck::kSlicesMissing);
    ASSERT_EQ(inspection.slices.size(), 3u);
    EXPECT_EQ(inspection.slices[0].status, SliceStatus::kValid);
    EXPECT_EQ(inspection.slices[1].status, SliceStatus::kMissing);

    const std::vector<uint8_t> back = ReadAll(image, 0, 256 * 6);
    EXPECT_EQ(Sectors(back, 0, 512), Sectors(content_, 0, 512));
    EXPECT_TRUE(AllZero(Sectors(back, 512, 512)));
    EXPECT_EQ(Sectors(back, 1024, 512), Sectors(content_, 1024, 512));
    // Every sector of the missing slice is counted, 2 blocks × 256 = 512, while the slices on
    // either side still read correctly.
    EXPECT_EQ(image.SectorsGivenAsZeros(), 512);
}

TEST_F(ScatteredImage, MovedSlicesAreLocatedAgainAndTheCompanionRewritten) {
    const fs::path moved = dir_.path() / "moved";
    fs::create_directory(moved);
    std::vector<std::string> located;
    for (int s = 0; s < 3; ++s) {
        const fs::path to = moved / fs::path(SliceFileName(path_, s)).filename();
        fs::rename(SliceFileName(path_, s), to);
        located.push_back(to.string());
    }
    ASSERT_EQ(InspectImage(path_).check, ImageCheck::kSlicesMissing);
    // IsSliceFileFor needs both the slice number in the file name and an existing file.
    EXPECT_TRUE(IsSliceFileFor(located[1], 1));
    EXPECT_FALSE(IsSliceFileFor(located[1], 2));                        // the name carries another number
    EXPECT_FALSE(IsSliceFileFor((moved / "s.part9.kdf").string(), 9));  // no such file

    std::string error;
    // A bare file name in the list is refused and named in the error, and the companion is not
    // accepted until every entry is a located path.
    EXPECT_FALSE(RewriteCompanion(path_, {located[0], "s.part1.kdf", located[2]}, error));
    EXPECT_NE(error.find("s.part1.kdf"), std::string::npos);
    ASSERT_TRUE(RewriteCompanion(path_, located, error)) << error;
    CImageFileDeviceWithDecompress image(path_);
    EXPECT_TRUE(image.IsImageComplete());
    EXPECT_EQ(ReadAll(image, 0, 256 * 6), content_);
}

// After the folder is renamed, the companion still holds the old absolute paths, so the check
// reports missing slices. SlicesBesideImage then finds the slices next to the moved description.
TEST_F(ScatteredImage, AWholeSetMovedTogetherIsFoundBesideItsDescription) {
    const fs::path moved = dir_.path() / "together";
    fs::rename(dir_.path() / "img", moved);
    const std::string path = (moved / "s.kdi").string();
    const ImageInspection inspection = InspectImage(path);
    ASSERT_EQ(inspection.check, ImageCheck::kSlicesMissing);
    std::string error;
    ASSERT_TRUE(RewriteCompanion(path, SlicesBesideImage(path, inspection), error)) << error;
    CImageFileDeviceWithDecompress image(path);
    EXPECT_TRUE(image.IsImageComplete());
    EXPECT_EQ(ReadAll(image, 0, 256 * 6), content_);
}

TEST_F(ScatteredImage, ARelativeCompanionLineIsRefused) {
    std::string text = test::FileText(CompanionFileName(path_));
    // Only the first companion line, up to its first '\r', is replaced with a relative slice name.
    text.replace(0, text.find('\r'), "s.part0.kdf");
    { std::ofstream(CompanionFileName(path_), std::ios::binary) << text; }
    EXPECT_EQ(InspectImage(path_).check, ImageCheck::kBadLine);
    CImageFileDeviceWithDecompress image(path_);
    EXPECT_FALSE(image.IsImageComplete());
    // Even run from the image's folder, the relative line does not name the slice.
    const fs::path old = fs::current_path();
    fs::current_path(fs::path(path_).parent_path());
    // Block 0 lives in slice 0, and its relative line is not resolved, so the block reads as
    // zeros.
    EXPECT_TRUE(AllZero(ReadAll(image, 0, 256)));
    fs::current_path(old);
}

// The index entries after the 512-byte header are end offsets of each block's stored bytes within
// the slice data. Slice data starts after a 512-byte reserved area, so block 1 occupies file bytes
// 512 + start to 512 + end.
TEST(ImagingFaults, ACorruptBlockReadsAsItsStoredBytesAndTheOthersStayIntact) {
    testing::ScopedTempDir dir;
    const std::vector<uint8_t> content = test::MixedSectors(256 * 4);
    MemoryDevice source(content);
    const ImagingRun run = MakeImage(source, dir.path() / "c.kdi", 2, image::kMaxSliceSectors);
    ASSERT_EQ(run.result, ImagingResult::kDone) << run.message;
    // Damage the middle of block 1's stream.
    const std::string slice = SliceFileName(run.path, 0);
    std::vector<uint8_t> bytes = test::FileBytes(slice);
    const std::vector<uint8_t> index = test::FileBytes(run.path);
    const uint32_t start = LeReader(index).U32(512);
    const uint32_t end = LeReader(index).U32(516);
    // Block 1 must actually be compressed, or damaging it would only change raw data.
    ASSERT_LT(end - start, kBlockBytes);  // stored compressed
    // Forty bytes in the middle of the stream are flipped, leaving its first 20 bytes and its
    // length as they were.
    for (uint32_t i = start + 20; i < start + 60; ++i) bytes[512 + i] ^= 0x5A;
    {
        std::ofstream out(slice, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    CImageFileDeviceWithDecompress image(run.path);
    const std::vector<uint8_t> back = ReadAll(image, 0, 256 * 4);
    EXPECT_EQ(Sectors(back, 0, 256), Sectors(content, 0, 256));
    const std::vector<uint8_t> damaged = Sectors(back, 256, 256);
    // A block whose stream no longer decodes comes back as its stored bytes, padded with zeros to
    // the block's length. Blocks 0, 2 and 3 are unaffected.
    EXPECT_TRUE(std::equal(bytes.begin() + 512 + start, bytes.begin() + 512 + end, damaged.begin()));
    EXPECT_TRUE(
        std::all_of(damaged.begin() + (end - start), damaged.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(Sectors(back, 512, 512), Sectors(content, 512, 512));
}

TEST_F(ScatteredImage, ADamagedIndexEntryReadsAsCountedZeros) {
    std::vector<uint8_t> description = test::FileBytes(path_);
    // Offset 516 holds the little-endian end offset of block 1, so byte 519 is its top byte.
    // Setting it to 0xFF pushes the end above 0xFF000000.
    description[516 + 3] = 0xFF;  // block 1 would end 4 GB into its slice
    {
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(description.data()),
                  static_cast<std::streamsize>(description.size()));
    }
    CImageFileDeviceWithDecompress image(path_);
    const std::vector<uint8_t> back = ReadAll(image, 0, 512);
    EXPECT_EQ(Sectors(back, 0, 256), Sectors(content_, 0, 256));
    EXPECT_TRUE(AllZero(Sectors(back, 256, 256)));
    // Only block 1 is lost and counted: 256 zero sectors, while block 0 still reads intact.
    EXPECT_EQ(image.SectorsGivenAsZeros(), 256);
}

TEST(ImagingFaults, ASliceCutShortGivesItsLostBlocksAsCountedZeros) {
    testing::ScopedTempDir dir;
    const std::vector<uint8_t> content = test::MixedSectors(256 * 4);
    MemoryDevice source(content);
    const ImagingRun run = MakeImage(source, dir.path() / "c.kdi", 2, image::kMaxSliceSectors);
    ASSERT_EQ(run.result, ImagingResult::kDone) << run.message;
    // The slice ends in the middle of block 1's stored bytes.
    const std::vector<uint8_t> index = test::FileBytes(run.path);
    const uint32_t start = LeReader(index).U32(512);
    const uint32_t end = LeReader(index).U32(516);
    // The slice is truncated to the 512 reserved bytes plus block 0 plus half of block 1's stored
    // bytes.
    fs::resize_file(SliceFileName(run.path, 0), 512 + start + (end - start) / 2);

    CImageFileDeviceWithDecompress image(run.path);
    const std::vector<uint8_t> back = ReadAll(image, 0, 256 * 4);
    EXPECT_EQ(Sectors(back, 0, 256), Sectors(content, 0, 256));
    EXPECT_TRUE(AllZero(Sectors(back, 256, 768)));
    // Blocks 1 to 3 all lie beyond the cut, so 3 × 256 = 768 sectors read as zeros and are
    // counted.
    EXPECT_EQ(image.SectorsGivenAsZeros(), 768);
}

}  // namespace
}  // namespace keldrin
