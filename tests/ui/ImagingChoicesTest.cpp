// The rules of the disk-image wizards without windows: what the engine is given for each choice, the
// image path as typed, the destination check, the region and the texts of the summary and clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <fstream>

#include "engine/devices/ImageLayout.h"
#include "tests/support/TestFiles.h"
#include "ui/app/Prompts.h"
#include "ui/controller/ImagingChoices.h"

namespace keldrin::ui {
namespace {

TEST(ImagingChoicesTest, ChoicesGiveTheEngineItsValues) {
    struct Compression {
        CompressionChoice choice;
        uint32_t type;
        int level;
    };
    for (const Compression& c :
         {Compression{CompressionChoice::kNone, 0, -1}, Compression{CompressionChoice::kFastest, 2, 1},
          Compression{CompressionChoice::kNormal, 2, 5}, Compression{CompressionChoice::kMaximum, 2, 9}}) {
        EXPECT_EQ(CompressionFor(c.choice).type, c.type);
        EXPECT_EQ(CompressionFor(c.choice).level, c.level);
    }
    struct Slice {
        bool split;
        SliceChoice choice;
        int64_t sectors;
    };
    for (const Slice& s : {Slice{true, SliceChoice::k4G, 8388600}, Slice{true, SliceChoice::k2G, 4194304},
                           Slice{true, SliceChoice::k1G, 2097152}, Slice{true, SliceChoice::k640M, 1310720},
                           Slice{false, SliceChoice::k640M, 8388600}})
        EXPECT_EQ(SliceSectorsFor(s.split, s.choice), s.sectors) << static_cast<int>(s.choice);
    // "4G" and no split both stop a slice's data below the 32-bit offsets of the index.
    EXPECT_EQ(SliceSectorsFor(true, SliceChoice::k4G) * 512, 4294963200);
}

TEST(ImagingChoicesTest, TypedPathsBecomeImagePaths) {
    struct Case {
        std::string typed;
        std::string path;
    };
    const std::string tooLong = "/tmp/" + std::string(kMaxImagePathBytes, 'a');
    for (const Case& c : {Case{"/img/disk", "/img/disk.kdi"}, Case{"/img/disk.kdi", "/img/disk.kdi"},
                          Case{"  /img/disk  ", "/img/disk.kdi"}, Case{"", ""}, Case{"   ", ""},
                          Case{"*.kdi", ""}, Case{tooLong, ""}})
        EXPECT_EQ(NormalizedImagePath(c.typed), c.path) << c.typed.substr(0, 40);
    // Longer than the old 200 characters is fine while the system takes it.
    const std::string deep = "/img/" + std::string(300, 'b') + "/disk";
    EXPECT_EQ(NormalizedImagePath(deep), deep + ".kdi");
}

TEST(ImagingChoicesTest, PlaceCheckWritesAndLeavesNothingBehind) {
    keldrin::testing::ScopedTempDir dir;
    const std::string fresh = (dir.path() / "new.kdi").string();
    EXPECT_EQ(CheckImagePlace(fresh), PlaceCheck::kOk);
    EXPECT_FALSE(std::filesystem::exists(fresh));

    // A file already there keeps its bytes: the wizard may still be cancelled.
    const std::string kept = (dir.path() / "kept.kdi").string();
    std::ofstream(kept) << "keep me";
    EXPECT_EQ(CheckImagePlace(kept), PlaceCheck::kOk);
    std::ifstream in(kept);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");

    EXPECT_EQ(CheckImagePlace((dir.path() / "no" / "such" / "folder.kdi").string()),
              PlaceCheck::kNotWritable);
    EXPECT_EQ(CheckImagePlace(""), PlaceCheck::kNotWritable);
    EXPECT_GT(FreeMegabytes(fresh), 0);
}

TEST(ImagingChoicesTest, RegionIsClampedIn64Bits) {
    constexpr int64_t kFourTiB = int64_t{1} << 33;  // sectors
    struct Case {
        int64_t first, last, total;
        int64_t wantFirst, wantLast;
    };
    for (const Case& c : {
             Case{0, 999, 1000, 0, 999}, Case{-5, 10, 1000, 0, 10},  // negative becomes 0
             Case{10, 5000, 1000, 10, 999},                          // last past the end
             Case{700, 600, 1000, 0, 600},                           // first above last starts over
             Case{-1, -1, 1000, 0, 0},                               //
             Case{int64_t{1} << 32, kFourTiB - 1, kFourTiB, int64_t{1} << 32, kFourTiB - 1},  // past 2 TiB
         }) {
        const SectorRegion region = ClampRegion(c.first, c.last, c.total);
        EXPECT_EQ(region.first, c.wantFirst) << c.first << " " << c.last;
        EXPECT_EQ(region.last, c.wantLast) << c.first << " " << c.last;
    }
    EXPECT_EQ((SectorRegion{100, 1099}.Count()), 1000);
}

TEST(ImagingChoicesTest, SummaryAndClockTexts) {
    EXPECT_EQ(SourceSizeText(2097152), "1  GB");
    EXPECT_EQ(SourceSizeText(2097151), "1023  MB");
    EXPECT_EQ(SourceSizeText(int64_t{3} << 31), "3072  GB");  // 3 TiB: no 32-bit wrap
    EXPECT_EQ(RegionText({0, 2047}), "0---2047   Sectors");

    EXPECT_FALSE(RemainingSeconds(100, 50, 5000));  // not before 5 s
    EXPECT_FALSE(RemainingSeconds(100, 0, 60000));  // nor before a block is done
    EXPECT_EQ(RemainingSeconds(100, 50, 10000), 11);
    EXPECT_EQ(RemainingSeconds(100, 100, 10000), 1);
    // A 16 TiB disk imaged for a day: blocks times milliseconds would pass 64 bits in integers.
    EXPECT_EQ(RemainingSeconds(int64_t{1} << 35, int64_t{1} << 34, 86400000), 86401);
}

TEST(ImagingChoicesTest, OpenRefusals) {
    EXPECT_STREQ(OpenRefusalText(ImageCheck::kNotImage),
                 "Can't open or it is not an Image File, please check the file!");
    EXPECT_STREQ(OpenRefusalText(ImageCheck::kNoCompanion),
                 "Have not found kdp file, please check the path!");
    EXPECT_STREQ(OpenRefusalText(ImageCheck::kBadLine), "File error! please check the it!");
    EXPECT_EQ(OpenRefusalText(ImageCheck::kComplete), nullptr);
    EXPECT_EQ(OpenRefusalText(ImageCheck::kSlicesMissing), nullptr);
}

// The texts kept in tables reach the German window.
TEST(ImagingChoicesTest, GermanShowsTheTextsOfTables) {
    QTranslator german;
    ASSERT_TRUE(german.load(":/i18n/keldrin_de.qm"));
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    std::vector<const char*> texts;
    for (ImageCheck check : {ImageCheck::kNotImage, ImageCheck::kNoCompanion, ImageCheck::kBadLine})
        texts.push_back(OpenRefusalText(check));
    for (CompressionChoice choice :
         {CompressionChoice::kNone, CompressionChoice::kFastest, CompressionChoice::kMaximum})
        texts.push_back(CompressionText(choice));
    for (const char* text : texts) EXPECT_NE(Tr(text), QString::fromUtf8(text)) << text;
    QCoreApplication::removeTranslator(&german);
}

}  // namespace
}  // namespace keldrin::ui
