// The Complete Recovery flow: the device page, the sector scan on real images, the scan page's
// rules and its build of the ticked candidates, with a host that records the pages shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/fat/FATSearchedPartitionInfo.h"
#include "engine/ntfs/SearchedNTFSPartitionInfo.h"
#include "shared/ScanSettings.h"
#include "tests/support/ImageTools.h"
#include "tests/ui/UiFixtures.h"
#include "ui/controller/CWizardControllers.h"
#include "ui/controller/CandidateRows.h"
#include "ui/controller/Messages.h"

namespace keldrin::ui {
namespace {

// Puts the RAW options back as every run starts with them.
class RawSettingsGuard {
  public:
    // The copy is taken when the fixture is built, before any test body runs, so the destructor
    // writes back the values that held then, even when a test sets recoverRawFilesOnly or
    // recoverRawFiles.
    RawSettingsGuard() : saved_(GetScanSettings().raw) {}
    ~RawSettingsGuard() { GetScanSettings().raw = saved_; }

  private:
    RawRecoverySettings saved_;
};

// A 139-byte PNG picture, found by its signature only.
constexpr const char* kPngHex =
    "89504e470d0a1a0a0000000d49484452000000400000003008020000002e29eb480000005249444154789cedcf310d00"
    "2000c0304008fea5200b111c0dc9aa609b67eff1b3a5035e35a035a035a035a035a035a035a035a035a035a035a035a0"
    "35a035a035a035a035a035a035a035a035a035a035a035a05daf170164d97111de0000000049454e44ae426082";

// sectors of zeros, with the PNG at sector 300 when png is set.
std::filesystem::path ZeroImage(const std::filesystem::path& path, int64_t sectors, bool png) {
    // Each sector is 512 bytes, so 2048 sectors make 1,048,576 bytes. The PNG starts at byte 300 *
    // 512 = 153600, so png needs at least 301 sectors.
    std::string bytes(static_cast<size_t>(sectors) * 512, '\0');
    if (png) {
        const std::string hex = kPngHex;
        // Each pair of hex digits is parsed in base 16 into one byte, so the picture's size is
        // half the string's length and fits inside the 512 bytes of sector 300.
        for (size_t i = 0; i < hex.size() / 2; ++i)
            bytes[300 * 512 + i] = static_cast<char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    }
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // file is complete before the path is returned to be opened.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Drives the wizard's controllers without windows. host_ records the pages shown, the messages,
// questions and warnings, and the counts of scans and builds, and each test reads these after
// calling Next, Back or Home.
class CompleteRecoveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The disk source adds nothing, so the device page's rows come only from the images a test
        // opens.
        controllers_.CompleteDevice().SetDiskSource([](DiskDeviceList&) {});
    }

    // Reaches the device page the way a user does: Complete mode on the mode page, then Next past
    // the type-of-file page.
    void ToDevicePage() {
        controllers_.ModeSelect().Enter();
        controllers_.ModeSelect().SetMode(kModeComplete);
        ASSERT_TRUE(controllers_.Next(kPageModeSelect));
        ASSERT_TRUE(controllers_.Next(kPageTypeOfFile));
        ASSERT_EQ(host_.Current(), kPageCompleteDevice);
    }
    // The device page with the image listed and selected, then Next.
    void ScanImage(const std::filesystem::path& image) {
        ToDevicePage();
        ASSERT_TRUE(controllers_.CompleteDevice().OpenImage(image.string()));
        // The page selects the image just opened.
        ASSERT_EQ(controllers_.CompleteDevice().RowOfLastOpened(), 0);
        ASSERT_TRUE(controllers_.CompleteDevice().SelectEntry(0));
        // Next's result is not checked, because a scan that finds nothing leaves the wizard on the
        // device page, as the blank-image test expects.
        controllers_.Next(kPageCompleteDevice);
    }
    // The scan page holding made-up results, entered from the device page.
    void ToScanPage(const std::vector<double>& ranks) {
        ToDevicePage();
        // MadeUpScan gives one candidate per rank and is handed built_, which the tests read after
        // Next to see which candidates were built.
        controllers_.CompleteScan().SetScanResults(testing::MadeUpScan(ranks, &built_), {});
        // Setting the device page as the previous page is what lets Back from the scan page return
        // there.
        controllers_.CompleteScan().SetPrevious(&controllers_.CompleteDevice());
        // Entering the page directly skips the device page's Next, so the made-up results are
        // shown as given.
        controllers_.CompleteScan().Enter();
    }

    keldrin::testing::ScopedTempDir dir_;
    testing::RecordingHost host_;
    // Declared after host_, so the host it refers to is built first and destroyed after it.
    CWizardControllers controllers_{host_};
    // Filled when the scan page builds its ticked candidates. The four-row test expects 0, 1000,
    // 2000 and 4000 for rows 0, 1, 2 and 4.
    std::vector<int64_t> built_;
    // Declared last, so it is built after the other members and restores the RAW settings before
    // they are destroyed.
    RawSettingsGuard settings_;
};

TEST_F(CompleteRecoveryTest, AFormattedFat32VolumeIsScannedAndItsOldFilesListed) {
    // When the image tools fail, the test is skipped rather than failed.
    if (!keldrin::testing::MakeToolImages(dir_.path(), "fat32-formatted"))
        GTEST_SKIP() << "the image tools cannot run here";
    const std::filesystem::path image = dir_.path() / "fat32-formatted.img";
    ScanImage(image);
    ASSERT_EQ(host_.Current(), kPageCompleteScan);
    // One scan: ScanImage's Next ran the sector scan once and, having found a volume, moved on to
    // the scan page.
    EXPECT_EQ(host_.scans, 1);
    ScanPageController& scan = controllers_.CompleteScan();
    ASSERT_FALSE(scan.Rows().empty());
    EXPECT_EQ(scan.Rows()[0].typeName, "FAT32");
    EXPECT_EQ(scan.Rows()[0].suggestion, Suggestion::kHigh);
    EXPECT_EQ(scan.Rows()[0].firstSector, 0);
    EXPECT_TRUE(scan.IsChecked(0));
    EXPECT_EQ(scan.CheckedCount(), 1);
    EXPECT_EQ(scan.Source().kind, ScanSourceText::kImage);
    EXPECT_EQ(scan.Source().name, "fat32-formatted.img");
    // The scan covers the whole image, whose sector count is the file size divided by 512.
    EXPECT_EQ(scan.TotalSectors(), static_cast<int64_t>(std::filesystem::file_size(image) / 512));

    ASSERT_TRUE(controllers_.Next(kPageCompleteScan));
    ASSERT_EQ(host_.Current(), kPageFileSelect);
    CFileSelectController& files = controllers_.FileSelect();
    ASSERT_TRUE(files.Tree());
    EXPECT_EQ(files.GetRecoveryMode(), kModeComplete);
    EXPECT_NE(files.GetDevice(), nullptr);
    // The files of the volume before the re-format are back, under their own names.
    const std::vector<std::string> names = testing::NamesBelow(files.TopRoot());
    // Counts the manifest entries checked, so the final EXPECT_GT proves the loop did check some
    // file.
    int lost = 0;
    for (const keldrin::testing::ManifestFile& file :
         keldrin::testing::ReadManifest(dir_.path() / "fat32-formatted.img.manifest.tsv")) {
        // Fillers were deleted before the re-format, their entries given to other files.
        if (file.note.find("lost by quick re-format") == std::string::npos ||
            file.note.find("filler") != std::string::npos)
            continue;
        ++lost;
        EXPECT_NE(std::find(names.begin(), names.end(), file.Name()), names.end()) << file.path;
    }
    EXPECT_GT(lost, 0);

    // Back from the file page returns to the scan page with its results; Home releases the chain.
    host_.answer = true;
    controllers_.Back(kPageFileSelect);
    EXPECT_EQ(host_.Current(), kPageCompleteScan);
    // Leaving the file page releases its tree, while the scan page keeps its results so that other
    // candidates can be ticked.
    EXPECT_FALSE(files.Tree());
    EXPECT_TRUE(scan.HasResults());
    controllers_.Home(kPageCompleteScan);
    EXPECT_EQ(host_.Current(), kPageModeSelect);
    // Home clears the whole chain: the scan results, the listed image and the device the scan
    // opened.
    EXPECT_FALSE(scan.HasResults());
    EXPECT_TRUE(controllers_.CompleteDevice().Rows().empty());
    EXPECT_EQ(controllers_.CompleteDevice().GetDeviceSource().object, nullptr);
}

TEST_F(CompleteRecoveryTest, AScanWithoutFileSystemsGoesToTheFilePageWithItsRawFiles) {
    // rawOnly and recoverRaw set the two RAW options. filePage is whether opening the raw image is
    // expected to reach the file page.
    struct Case {
        bool rawOnly;
        bool recoverRaw;
        bool filePage;
    };
    const std::filesystem::path image = ZeroImage(dir_.path() / "picture.img", 2048, true);
    // With either setting that recovers raw files, the PNG found by its signature reaches the file
    // page. With raw recovery off, the image has no file system and nothing is found.
    for (const Case c : {Case{true, true, true}, Case{false, true, true}, Case{false, false, false}}) {
        SCOPED_TRACE(::testing::Message() << "raw only " << c.rawOnly << ", raw " << c.recoverRaw);
        GetScanSettings().raw.recoverRawFilesOnly = c.rawOnly;
        GetScanSettings().raw.recoverRawFiles = c.recoverRaw;
        // Cleared each round, so the last case's check sees only its own message.
        host_.messages.clear();
        // Every round starts again from the mode page; the rounds that reach the file page end
        // with Home.
        ToDevicePage();
        // Ctrl+O: scanned at once and never listed.
        EXPECT_EQ(controllers_.CompleteDevice().OpenRawImage(image.string()), c.filePage);
        EXPECT_TRUE(controllers_.CompleteDevice().Rows().empty());
        EXPECT_FALSE(controllers_.CompleteScan().HasResults());
        if (!c.filePage) {
            EXPECT_EQ(host_.Current(), kPageCompleteDevice);
            EXPECT_EQ(host_.messages, std::vector<std::string>{msg::kNoFilesFoundByScan});
            continue;
        }
        ASSERT_EQ(host_.Current(), kPageFileSelect);
        CFileSelectController& files = controllers_.FileSelect();
        ASSERT_TRUE(files.Tree());
        // One file: the single PNG written at sector 300.
        EXPECT_EQ(files.Statistics().files, 1u);
        // The previous page is the device page, because the raw open never shows the scan page.
        EXPECT_EQ(files.GetPrevious(), &controllers_.CompleteDevice());
        EXPECT_NE(files.GetDevice(), nullptr);
        const std::vector<std::string> names = testing::NamesBelow(files.TopRoot());
        EXPECT_NE(std::find(names.begin(), names.end(), "FILE001.PNG"), names.end());
        // Home releases the tree, so the next round opens the image again on a fresh page.
        controllers_.Home(kPageFileSelect);
        EXPECT_FALSE(files.Tree());
    }
}

TEST_F(CompleteRecoveryTest, ABlankImageSaysNoFilesFoundAndStays) {
    // 2048 sectors of zeros with no PNG, so there is neither a file system nor a signature to
    // find.
    ScanImage(ZeroImage(dir_.path() / "blank.img", 2048, false));
    EXPECT_EQ(host_.scans, 1);
    EXPECT_EQ(host_.Current(), kPageCompleteDevice);
    EXPECT_EQ(host_.messages, std::vector<std::string>{msg::kNoFilesFoundByScan});
    EXPECT_FALSE(controllers_.FileSelect().Tree());
    EXPECT_FALSE(controllers_.CompleteScan().HasResults());
}

TEST_F(CompleteRecoveryTest, NextWithoutASelectionAsksForOne) {
    ToDevicePage();
    // Nothing is selected, because the disk source lists nothing and no image was opened, so Next
    // refuses before any scan.
    EXPECT_FALSE(controllers_.Next(kPageCompleteDevice));
    EXPECT_EQ(host_.messages, std::vector<std::string>{"Select a partition to recover, please."});
    EXPECT_EQ(host_.scans, 0);
}

TEST_F(CompleteRecoveryTest, AStoppedScanKeepsWhatItFound) {
    const std::filesystem::path image = testing::SampleVolume(dir_.path());
    host_.scanCancelAfter = 1;  // the first block only
    ScanImage(image);
    ASSERT_EQ(host_.Current(), kPageCompleteScan);
    // scanBlocks counts the blocks the host let run; a count of one means the stop took effect
    // after the first block.
    EXPECT_EQ(host_.scanBlocks, 1);
    ASSERT_FALSE(controllers_.CompleteScan().Rows().empty());
    // The sample volume's NTFS is found within that first block, and the stopped scan still shows
    // it.
    EXPECT_EQ(controllers_.CompleteScan().Rows()[0].typeName, "NTFS");
}

TEST_F(CompleteRecoveryTest, FiveTickedRowsAreRefusedAndFourAreBuiltInListOrder) {
    // Rank 1.0 at index 1 is the highest, so it alone starts ticked.
    ToScanPage({0.5, 1.0, 0.7, 0.3, 0.9});
    ScanPageController& scan = controllers_.CompleteScan();
    ASSERT_EQ(host_.Current(), kPageCompleteScan);
    // Only the best candidate starts ticked, however many the scan chose.
    EXPECT_EQ(scan.CheckedCount(), 1);
    EXPECT_TRUE(scan.IsChecked(1));

    struct Case {
        std::vector<bool> ticks;
        const char* message;
    };
    // Both refusals: no row ticked, and all five ticked when at most four are allowed. Neither one
    // starts a build.
    const Case refused[] = {
        {{false, false, false, false, false}, "Please choose a partition to recover."},
        {{true, true, true, true, true},
         "Please select partitions, the number of partitions should be no more than 4 !"},
    };
    for (const Case& c : refused) {
        host_.messages.clear();
        // Every row's tick is set, so each case starts from its own full pattern.
        for (size_t i = 0; i < c.ticks.size(); ++i) scan.SetChecked(i, c.ticks[i]);
        EXPECT_FALSE(controllers_.Next(kPageCompleteScan));
        EXPECT_EQ(host_.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(host_.Current(), kPageCompleteScan);
        EXPECT_EQ(host_.builds, 0);
    }

    // From the all-ticked state, clearing row 3 leaves rows 0, 1, 2 and 4 ticked: four rows, the
    // highest count accepted.
    scan.SetChecked(3, false);
    ASSERT_TRUE(controllers_.Next(kPageCompleteScan));
    // One sector per ticked row, in list order.
    EXPECT_EQ(built_, (std::vector<int64_t>{0, 1000, 2000, 4000}));
    EXPECT_EQ(host_.builds, 1);  // one dialog for them all
    ASSERT_EQ(host_.Current(), kPageFileSelect);
    EXPECT_EQ(controllers_.FileSelect().Statistics().files, 4u);
    EXPECT_EQ(testing::NamesBelow(controllers_.FileSelect().TopRoot()).size(), 4u);
}

TEST_F(CompleteRecoveryTest, BackFromTheScanPageAsksAndNoKeepsTheResults) {
    ToScanPage({0.8});
    // No to the question leaves the page and its results as they were.
    host_.answer = false;
    controllers_.Back(kPageCompleteScan);
    EXPECT_EQ(host_.questions, std::vector<std::string>{"Return to devices list?"});
    EXPECT_EQ(host_.Current(), kPageCompleteScan);
    EXPECT_TRUE(controllers_.CompleteScan().HasResults());
    host_.answer = true;
    // Yes returns to the device page and empties the scan page's results and rows.
    controllers_.Back(kPageCompleteScan);
    EXPECT_EQ(host_.Current(), kPageCompleteDevice);
    EXPECT_FALSE(controllers_.CompleteScan().HasResults());
    EXPECT_TRUE(controllers_.CompleteScan().Rows().empty());
}

TEST_F(CompleteRecoveryTest, AnImageIsListedOnceAndCanBeRemoved) {
    // 64 sectors of zeros with no file system, so the image is listed as UNKNOWN.
    const std::filesystem::path image = ZeroImage(dir_.path() / "blank.img", 64, false);
    ToDevicePage();
    CCompleteRecoveryPartitionDeviceSelectController& device = controllers_.CompleteDevice();
    ASSERT_TRUE(device.OpenImage(image.string()));
    // The same file reached through a path with "." in it is recognised as already open, and is
    // refused with a warning rather than listed twice.
    EXPECT_FALSE(device.OpenImage((dir_.path() / "." / "blank.img").string()));
    EXPECT_EQ(host_.warnings, std::vector<std::string>{"This image file is open!"});
    // A path to no file is refused as unreadable. Neither refusal adds a row.
    EXPECT_FALSE(device.OpenImage((dir_.path() / "missing.img").string()));
    EXPECT_EQ(host_.messages, std::vector<std::string>{msg::kImageNotReadable});
    ASSERT_EQ(device.Rows().size(), 1u);
    EXPECT_EQ(device.Rows()[0].device, "Image File, blank.img  (UNKNOWN)");
    EXPECT_EQ(device.Rows()[0].icon, kIconImage);
    ASSERT_TRUE(device.SelectEntry(0));
    EXPECT_TRUE(device.IsImageEntry());
    // Deleting the selected image removes its only row.
    EXPECT_TRUE(device.DeleteImage());
    EXPECT_TRUE(device.Rows().empty());
}

}  // namespace
}  // namespace keldrin::ui

namespace keldrin::ui {
namespace {

// Builds bare candidates with the given ranks, all of one file-system type, FAT32 unless another
// is given. Their other fields keep their defaults.
CandidateList Candidates(const std::vector<double>& ranks, int type = kFsFat32) {
    CandidateList list;
    for (const double rank : ranks) {
        auto c = std::make_unique<CSearchedPartitionInfo>();
        c->fileSystemType = type;
        c->rank = rank;
        list.push_back(std::move(c));
    }
    return list;
}

TEST(CandidateRowsTest, SuggestionsFollowTheThresholdOfTheUnsureRanks) {
    struct Case {
        std::vector<double> ranks;
        double threshold;
        std::vector<Suggestion> suggestions;
    };
    using S = Suggestion;
    // In these cases each threshold is the mean of the ranks below the sure level: (0.3 + 0.8) / 2
    // = 0.55 and (0.99 + 0.2) / 2 = 0.595. 0.995 and 1.0 count as sure, and with no unsure rank
    // the threshold is 0.5. A rank equal to the threshold, such as 0.6, is Medium.
    const Case cases[] = {
        {{0.3, 0.8, 1.0}, 0.55, {S::kLow, S::kMedium, S::kHigh}},
        {{1.0, 0.995}, 0.5, {S::kHigh, S::kHigh}},
        {{0.6}, 0.6, {S::kMedium}},
        {{0.99, 0.2}, 0.595, {S::kMedium, S::kLow}},
        {{}, 0.5, {}},
    };
    for (const Case& c : cases) {
        const CandidateList list = Candidates(c.ranks);
        // The streamed size tells which case failed.
        EXPECT_DOUBLE_EQ(SuggestionThreshold(list), c.threshold) << c.ranks.size();
        const std::vector<CandidateRow> rows = MakeCandidateRows(list);
        ASSERT_EQ(rows.size(), c.suggestions.size());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].suggestion, c.suggestions[i]) << c.ranks[i];
    }
    EXPECT_STREQ(SuggestionText(S::kMedium), "Medium");
}

TEST(CandidateRowsTest, AHundredRowsPerFamilyAreListedAndNumberedInOrder) {
    // 101 NTFS candidates, one over the hundred per family, then two FAT16 and one Unknown: 104
    // candidates in all, giving 103 rows.
    CandidateList list = Candidates(std::vector<double>(101, 0.5), kFsNtfs);
    for (auto& c : Candidates({0.5, 0.5}, kFsFat16)) list.push_back(std::move(c));
    for (auto& c : Candidates({0.5}, kFsUnknown)) list.push_back(std::move(c));
    const std::vector<CandidateRow> rows = MakeCandidateRows(list);
    ASSERT_EQ(rows.size(), 103u);
    EXPECT_EQ(rows[99].candidate, 99u);
    EXPECT_EQ(rows[100].candidate, 101u);  // the 101st NTFS candidate is left out
    // Titles count the rows listed, not the candidates. Row 100 is candidate 101 and is titled
    // Partition 101, and row 102, candidate 103, is Partition 103.
    EXPECT_EQ(rows[100].title, "Partition 101 FAT16");
    EXPECT_EQ(rows[102].title, "Partition 103 Unknown");
}

TEST(CandidateRowsTest, SubOptionsAreOfferedAsFoundAndWrittenBack) {
    struct Case {
        uint32_t flags;
        std::vector<SubOption> offered;
        std::vector<bool> ticked;
    };
    // First case: both copies found and only FAT1 in use, so both are offered and only FAT1 is
    // ticked. Second: FAT2 alone. Third: no copy found, so nothing is offered.
    const Case cases[] = {
        {fat::kFoundFAT1 | fat::kUseFAT1 | fat::kFoundFAT2,
         {SubOption::kFat1, SubOption::kFat2},
         {true, false}},
        {fat::kFoundFAT2 | fat::kUseFAT2, {SubOption::kFat2}, {true}},
        {0, {}, {}},
    };
    for (const Case& c : cases) {
        fat::CFATSearchedPartitionInfo fat;
        fat.flags = c.flags;
        const std::vector<SubOptionState> options = SubOptionsOf(fat);
        ASSERT_EQ(options.size(), c.offered.size()) << c.flags;
        for (size_t i = 0; i < options.size(); ++i) {
            EXPECT_EQ(options[i].option, c.offered[i]);
            EXPECT_EQ(options[i].ticked, c.ticked[i]);
            // Each box flips its own copy's flag, and only that.
            const uint32_t use = options[i].option == SubOption::kFat1 ? fat::kUseFAT1 : fat::kUseFAT2;
            ASSERT_TRUE(SetSubOption(fat, options[i].option, !c.ticked[i]));
            // XOR with the one use flag shows that no other bit changed.
            EXPECT_EQ(fat.flags, c.flags ^ use);
            // Putting the tick back restores the flags before the next option is tried.
            ASSERT_TRUE(SetSubOption(fat, options[i].option, c.ticked[i]));
        }
        // A copy that was not found cannot be chosen.
        if (!(c.flags & fat::kFoundFAT1)) {
            EXPECT_FALSE(SetSubOption(fat, SubOption::kFat1, true));
        }
        // Every flip was undone, so the flags end as given.
        EXPECT_EQ(fat.flags, c.flags);
    }

    ntfs::CSearchedNTFSPartitionInfo ntfs;
    EXPECT_TRUE(SubOptionsOf(ntfs).empty());  // its $MFT is not known
    EXPECT_FALSE(SetSubOption(ntfs, SubOption::kMftOnly, true));
    // Once the $MFT's sector is known, the MFT-only option is offered, unticked until it is set.
    ntfs.mftSector = 32;
    ASSERT_EQ(SubOptionsOf(ntfs).size(), 1u);
    EXPECT_FALSE(SubOptionsOf(ntfs)[0].ticked);
    EXPECT_TRUE(SetSubOption(ntfs, SubOption::kMftOnly, true));
    // Ticking the option writes 1 into filesOfMftOnly.
    EXPECT_EQ(ntfs.filesOfMftOnly, 1u);
    EXPECT_TRUE(SubOptionsOf(ntfs)[0].ticked);
}

TEST(CandidateRowsTest, OnlyTheFirstOfTheHighestRanksStaysSelected) {
    struct Case {
        std::vector<double> ranks;
        int chosen;  // -1: none
    };
    // The tie at 0.9 keeps the first, index 1. Ranks of 0 choose none. A single candidate of rank
    // 0.4 is chosen.
    for (const Case& c : {Case{{0.2, 0.9, 0.9, 0.5}, 1}, Case{{0, 0}, -1}, Case{{0.4}, 0}}) {
        CandidateList list = Candidates(c.ranks);
        // Every candidate starts selected, so the check shows that the call clears all the others.
        for (auto& candidate : list) candidate->selected = 1;
        SelectHighestRankOnly(list);
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i]->selected, static_cast<int>(i) == c.chosen ? 1 : 0) << i;
    }
}

}  // namespace
}  // namespace keldrin::ui
