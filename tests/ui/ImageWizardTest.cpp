// The two disk-image wizards on the offscreen platform: an image made through the create wizard and
// read back, a run cancelled or sent on to another place, the destination-full question, and the
// open wizard finding moved slices and listing the image on the device page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/devices/CompressController.h"
#include "engine/devices/ImageCompanion.h"
#include "engine/devices/ImageFileDeviceWithDecompress.h"
#include "engine/devices/SliceFileName.h"
#include "tests/support/MemoryDevice.h"
#include "tests/ui/UiFixtures.h"
#include "ui/controller/ImageDevice.h"
#include "ui/dialogs/CImageDiskMasterDlg.h"
#include "ui/dialogs/COpenDiskImageMasterDlg.h"
#include "ui/dialogs/ImagingRun.h"
#include "ui/pages/CDeleteRecoveryPartitionDeviceSelectPage.h"
#include "ui/wizard/CWizardSheet.h"

namespace keldrin::ui {
namespace {

namespace fs = std::filesystem;

// Sectors whose bytes tell where they are, so a block read from the wrong place shows.
std::vector<uint8_t> Pattern(int64_t sectors) {
    // Builds disk images from in-memory sources through the create wizard and reads them back
    // sector for sector, then drives the open wizard over sliced images whose pieces were moved or
    // lost. GateDevice halts a run on its worker so a test can cancel it or send it elsewhere, and
    // SpinUntil pumps the window's events meanwhile, since the run's end and its questions arrive
    // on the window thread. ExpectImageHolds opens a finished image and compares a region with the
    // source bytes. The scripted prompts answer each question and record each message.
    std::vector<uint8_t> bytes(static_cast<size_t>(sectors) * 512);
    uint32_t x = 12345;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Half of each sector repeats (compresses), half does not: blocks of both kinds.
        x = x * 1103515245 + 12345;
        // In the first half of each sector every byte is the sector number cut to eight bits, so
        // sector 1 gives 1s and sector 300 gives 44s; the second half comes from a pseudo-random
        // sequence advanced on every byte.
        bytes[i] = (i % 512) < 256 ? static_cast<uint8_t>(i / 512) : static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// Waits for a condition while the window's events run: a worker's end reaches the window as an event.
bool SpinUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    // Each pass runs pending events for up to 20 ms, so signals a worker posts to this thread are
    // delivered while the caller waits.
    while (!done()) {
        // After 60 seconds it gives up and returns false, turning a hung run into a failed
        // assertion.
        if (timer.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A source whose reads from gateAt on wait until the test opens the gate: the run stands still
// mid-way, where the test can act on it.
class GateDevice final : public IStorageDevice {
  public:
    GateDevice(std::vector<uint8_t> bytes, int64_t gateAt) : inner_(std::move(bytes)), gateAt_(gateAt) {}
    bool ReadSectors(void* buffer, int64_t first, int64_t count) override {
        // Holds any read whose end passes gateAt: with gateAt 2048, sectors 2040 to 2055 (count
        // 16) wait, while a read ending exactly at 2048 goes through.
        if (first + count > gateAt_) {
            std::unique_lock<std::mutex> hold(lock_);
            // Set under the lock before blocking, so Waiting() turns true once a worker has
            // reached the gate.
            waiting_ = true;
            changed_.notify_all();
            // The predicate ends the wait only once open_ is set, even on a spurious wake or when
            // the gate opened first; from then on every read passes.
            changed_.wait(hold, [this] { return open_; });
        }
        return inner_.ReadSectors(buffer, first, count);
    }
    int64_t GetTotalSectors() override { return inner_.GetTotalSectors(); }
    bool Open() override { return true; }
    bool Close() override { return true; }
    bool Waiting() {
        std::lock_guard<std::mutex> hold(lock_);
        return waiting_;
    }
    void OpenGate() {
        std::lock_guard<std::mutex> hold(lock_);
        // Opening is permanent, and every reader waiting at the gate is woken.
        open_ = true;
        changed_.notify_all();
    }

  private:
    test::MemoryDevice inner_;
    int64_t gateAt_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool waiting_ = false;
    bool open_ = false;
};

// Reads the whole image and compares sectors [0, count) with expected from sector `from` on.
void ExpectImageHolds(const std::string& path, const std::vector<uint8_t>& expected, int64_t from,
                      int64_t count) {
    CImageFileDeviceWithDecompress image(path);
    // The image must report itself complete before its sectors are compared.
    ASSERT_TRUE(image.IsImageComplete()) << path;
    ASSERT_GE(image.GetTotalSectors(), count);
    std::vector<uint8_t> got(static_cast<size_t>(count) * 512);
    ASSERT_TRUE(image.ReadSectors(got.data(), 0, count));
    // Image sector 0 holds source sector from: for the region 100 to 2599, count is 2500 and the
    // image's first 512 bytes are compared with source bytes from offset 51200.
    ASSERT_EQ(0, std::memcmp(got.data(), expected.data() + from * 512, got.size()));
}

class ImageWizardTest : public ::testing::Test {
  protected:
    // Walks the wizard up to the run with the path given; advanced switches the mode.
    void ToSummary(CImageDiskMasterDlg& wizard, const fs::path& path, bool advanced) {
        // The mode page comes first; in advanced mode the region page sits between the path and
        // summary pages.
        wizard.AdvancedMode()->setChecked(advanced);
        ASSERT_TRUE(wizard.Next());
        wizard.PathEdit()->setText(QString::fromStdString(path.string()));
        ASSERT_TRUE(wizard.Next());
        if (advanced) {
            ASSERT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kRegionPage);
            ASSERT_TRUE(wizard.Next());
        }
        ASSERT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kSummaryPage);
    }

    keldrin::testing::ScopedTempDir dir_;
    testing::ScriptedPrompts prompts_;
};

TEST_F(ImageWizardTest, ImagesMadeThroughTheWizardReadBack) {
    struct Case {
        const char* name;
        bool advanced;
        bool compress;
        int64_t first, last;  // typed on the region page
        int64_t failFrom;     // unreadable source sectors from here on; -1 none
        uint32_t type;
        int64_t unreadable;
    };
    // 3000 sectors leave a partial last block, which every case must image too.
    constexpr int64_t kSectors = 3000;  // not a whole number of blocks
    for (const Case& c : {
             // Type 2 is expected wherever compression is on and 0 where it is off; "bad sectors"
             // fails reads from sector 2990, so its last ten sectors are unreadable.
             Case{"quick", false, true, 0, 0, -1, 2, 0},
             Case{"region raw", true, false, 100, 2599, -1, 0, 0},
             Case{"region zlib", true, true, 7, 1500, -1, 2, 0},
             Case{"bad sectors", true, true, 0, 2999, 2990, 2, 10},
         }) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = Pattern(kSectors);
        test::MemoryDevice source(bytes);
        // A failFrom of -1 keeps every read working.
        source.failFrom = c.failFrom;
        CImageDiskMasterDlg wizard(&source, "Test disk", 3, nullptr);
        wizard.SetThreads(2);
        wizard.AdvancedMode()->setChecked(c.advanced);
        ASSERT_TRUE(wizard.Next());
        // Typed without the extension: the wizard adds it.
        wizard.PathEdit()->setText(QString::fromStdString((dir_.path() / c.name).string()));
        wizard.CompressBox()->setChecked(c.compress);
        wizard.LevelBox()->setCurrentIndex(0);
        ASSERT_TRUE(wizard.Next());
        // After the path page is left, the edit is expected to hold the typed name with .kdi
        // appended.
        const fs::path path = dir_.path() / (std::string(c.name) + ".kdi");
        EXPECT_EQ(wizard.PathEdit()->text().toStdString(), path.string());
        int64_t first = 0;
        int64_t last = kSectors - 1;
        if (c.advanced) {
            // Region bounds are inclusive: 100 to 2599 is 2500 sectors, the count handed to
            // ExpectImageHolds.
            wizard.FirstEdit()->setText(QString::number(c.first));
            wizard.LastEdit()->setText(QString::number(c.last));
            ASSERT_TRUE(wizard.Next());
            first = c.first;
            last = c.last;
        }
        EXPECT_EQ(wizard.Compression().type, c.type);
        EXPECT_TRUE(
            wizard.SummaryLabel()->text().contains(QString("Region: sectors %1 to %2").arg(first).arg(last)));
        ASSERT_TRUE(wizard.Next());
        ASSERT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kRunPage);
        // Imaging runs on two threads here; the wait allows up to a minute for the result page.
        ASSERT_TRUE(SpinUntil([&] { return wizard.CurrentPage() == CImageDiskMasterDlg::kResultPage; }));

        EXPECT_TRUE(wizard.Written());
        EXPECT_EQ(wizard.ImagePath().toStdString(), path.string());
        const QString result = wizard.ResultLabel()->text();
        EXPECT_TRUE(result.contains("The disk image has been created.")) << result.toStdString();
        EXPECT_TRUE(result.contains(QString("Unreadable sectors: %1").arg(c.unreadable)))
            << result.toStdString();
        std::vector<uint8_t> expected = bytes;
        // Unreadable sectors are expected as zeros in the image, from sector 2990 to the end in
        // the bad-sectors case.
        if (c.failFrom >= 0) std::fill(expected.begin() + c.failFrom * 512, expected.end(), 0);
        ExpectImageHolds(path.string(), expected, first, last - first + 1);
        CImageFileDeviceWithDecompress image(path.string());
        EXPECT_EQ(image.GetSourceName(), "Test disk");
        EXPECT_EQ(image.GetSourceDiskNumber(), 3u);
        EXPECT_EQ(image.GetCompressionType(), c.type);
        // The bad-sectors list file is written only when some sector could not be read.
        EXPECT_EQ(fs::exists(BadSectorsFileName(path.string())), c.unreadable > 0);
    }
}

TEST_F(ImageWizardTest, PathPageRefusesWhatCannotBeWritten) {
    test::MemoryDevice source(Pattern(10));
    CImageDiskMasterDlg wizard(&source, "Test", 255, nullptr);
    ASSERT_TRUE(wizard.Next());
    // An empty path, a wildcard name and a folder that does not exist are each refused with one
    // warning, three in all.
    for (const QString& typed : {QString(""), QString("*.kdi"),
                                 QString::fromStdString((dir_.path() / "missing" / "disk").string())}) {
        wizard.PathEdit()->setText(typed);
        EXPECT_FALSE(wizard.Next()) << typed.toStdString();
        EXPECT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPathPage);
    }
    EXPECT_EQ(prompts_.warned.size(), 3);
}

TEST_F(ImageWizardTest, CancelledRunLeavesAReadableImage) {
    const std::vector<uint8_t> bytes = Pattern(4096);
    GateDevice source(bytes, 2048);
    CImageDiskMasterDlg wizard(&source, "Gate", 255, nullptr);
    // A single thread makes the run halt with one read held at the gate at sector 2048.
    wizard.SetThreads(1);
    ToSummary(wizard, dir_.path() / "cut.kdi", false);
    ASSERT_TRUE(wizard.Next());
    // Waits until that read is held, so the cancel below lands mid-run.
    ASSERT_TRUE(SpinUntil([&] { return source.Waiting(); }));
    // The cancel button asks first; Yes sets the run's flag, taken up at the next block.
    prompts_.onAsk = [](const QString&) { return true; };
    wizard.reject();
    // The run page stays up after the Yes: the worker is still held at the gate and only takes up
    // the flag once it opens.
    EXPECT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kRunPage);
    source.OpenGate();
    ASSERT_TRUE(SpinUntil([&] { return wizard.CurrentPage() == CImageDiskMasterDlg::kResultPage; }));
    EXPECT_TRUE(wizard.ResultLabel()->text().contains("Imaging was cancelled"));
    EXPECT_TRUE(wizard.Written());
    CImageFileDeviceWithDecompress image((dir_.path() / "cut.kdi").string());
    ASSERT_TRUE(image.IsImageComplete());
    // The cut image holds what was imaged before the flag was taken up: more than nothing, fewer
    // than the 4096 source sectors, and matching the source from sector 0.
    const int64_t imaged = image.GetTotalSectors();
    EXPECT_GT(imaged, 0);
    EXPECT_LT(imaged, 4096);
    ExpectImageHolds((dir_.path() / "cut.kdi").string(), bytes, 0, imaged);
}

TEST_F(ImageWizardTest, RunGoesOnAtAnotherPlace) {
    const std::vector<uint8_t> bytes = Pattern(4096);
    GateDevice source(bytes, 2048);
    fs::create_directory(dir_.path() / "first");
    fs::create_directory(dir_.path() / "second");
    CImageDiskMasterDlg wizard(&source, "Gate", 255, nullptr);
    wizard.SetThreads(1);
    ToSummary(wizard, dir_.path() / "first" / "disk.kdi", false);
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(SpinUntil([&] { return source.Waiting(); }));
    // What the low-space question leads to: Yes, and a place on another drive.
    prompts_.onAsk = [](const QString&) { return true; };
    prompts_.savePath = QString::fromStdString((dir_.path() / "second" / "more").string());
    // AskForNewPlace appends .kdi to the chosen name, as the path page does.
    const std::string place = wizard.AskForNewPlace();
    EXPECT_EQ(place, (dir_.path() / "second" / "more.kdi").string());
    // The place is handed to the run while it is held at the gate, so the remaining sectors go
    // into a second slice there.
    wizard.Run()->RequestNewPlace(place);
    source.OpenGate();
    ASSERT_TRUE(SpinUntil([&] { return wizard.CurrentPage() == CImageDiskMasterDlg::kResultPage; }));
    EXPECT_TRUE(wizard.ResultLabel()->text().contains("The disk image has been created."));

    const std::string image = (dir_.path() / "first" / "disk.kdi").string();
    // The companion lists every slice, one per line: slice 0 beside the first image, slice 1 at
    // the new place.
    const std::optional<std::vector<std::string>> lines = ReadCompanionLines(CompanionFileName(image));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_EQ((*lines)[0], SliceFileName(image, 0));
    EXPECT_EQ((*lines)[1], SliceFileName((dir_.path() / "second" / "more.kdi").string(), 1));
    // All 4096 sectors read back across the two slices in two folders.
    ExpectImageHolds(image, bytes, 0, 4096);
}

TEST_F(ImageWizardTest, DestinationFullQuestionIsAnsweredOnTheWindowThread) {
    struct Case {
        bool yes;
        const char* chosen;
        std::string want;
    };
    // Yes with a chosen name gives that name plus .kdi; Yes with the save dialog left empty gives
    // an empty answer; No gives an empty answer whatever path is set.
    for (const Case& c : {Case{true, "elsewhere/next", "elsewhere/next.kdi"}, Case{true, "", ""},
                          Case{false, "ignored", ""}}) {
        fs::create_directories(dir_.path() / "elsewhere");
        test::MemoryDevice source(Pattern(10));
        CImageDiskMasterDlg wizard(&source, "Test", 255, nullptr);
        prompts_.onAsk = [&](const QString&) { return c.yes; };
        // An empty chosen leaves savePath empty, standing for a cancelled save dialog.
        prompts_.savePath = *c.chosen ? QString::fromStdString((dir_.path() / c.chosen).string()) : QString();
        ImagingRun run;
        // The asker shows the wizard's dialogs, which belong to the window thread.
        run.SetPlaceAsker([&](const std::string&) { return wizard.AskForNewPlace(); });
        // The engine asks from its worker; the answer comes from the window's thread.
        std::string answer = "unanswered";
        std::atomic<bool> done{false};
        std::thread engine([&] {
            answer = run.AskNewPlace("/full/disk.part3.kdf");
            done = true;
        });
        // The test thread pumps events so the engine's question is delivered and answered here;
        // CancelEndsAWaitForANewPlace shows that otherwise the engine keeps waiting.
        const bool answered = SpinUntil([&] { return done.load(); });
        // Joined before answer is read, so the engine thread's write to it is complete.
        engine.join();
        ASSERT_TRUE(answered);
        EXPECT_EQ(answer, c.want.empty() ? "" : (dir_.path() / c.want).string()) << c.chosen;
    }
}

TEST_F(ImageWizardTest, CancelEndsAWaitForANewPlace) {
    ImagingRun run;
    run.SetPlaceAsker([](const std::string&) { return std::string("/never"); });
    std::string answer = "unanswered";
    // No events are processed here: the question stays unasked, and only the cancel ends the wait.
    std::thread engine([&] { answer = run.AskNewPlace("/full/disk.part0.kdf"); });
    // Cancel makes the waiting AskNewPlace return an empty string.
    run.Cancel();
    engine.join();
    EXPECT_EQ(answer, "");
}

// An image of bytes in slices of the smallest size, made by the engine.
std::string SlicedImage(const fs::path& dir, const std::vector<uint8_t>& bytes) {
    test::MemoryDevice source(bytes);
    CCompressController controller;
    controller.SetSource(&source, "Sliced", 0, source.GetTotalSectors(), 255);
    // The smallest slice size spreads the image over several slice files; the test below needs at
    // least three.
    controller.SetCompression(0, -1, image::kMinSliceSectors);
    const std::string path = (dir / "sliced.kdi").string();
    controller.SetImagePath(path);
    EXPECT_EQ(controller.RunImaging(nullptr), ImagingResult::kDone);
    return path;
}

TEST_F(ImageWizardTest, OpenWizardLocatesMovedSlices) {
    const std::vector<uint8_t> bytes = Pattern(3000);
    const std::string image = SlicedImage(dir_.path(), bytes);
    // InspectImage reports the slices the image was written in.
    const int slices = static_cast<int>(InspectImage(image).slices.size());
    ASSERT_GE(slices, 3);
    fs::create_directory(dir_.path() / "moved");
    // Each slice file moves into "moved" under its own file name, so the slice paths recorded for
    // the image no longer resolve.
    for (int i = 0; i < slices; ++i)
        fs::rename(SliceFileName(image, i),
                   dir_.path() / "moved" / fs::path(SliceFileName(image, i)).filename());
    const auto moved = [&](int i) {
        return QString::fromStdString(
            (dir_.path() / "moved" / fs::path(SliceFileName(image, i)).filename()).string());
    };

    COpenDiskImageMasterDlg wizard(nullptr);
    wizard.PathEdit()->setText(QString::fromStdString(image));
    ASSERT_TRUE(wizard.Next());
    ASSERT_EQ(wizard.CurrentPage(), COpenDiskImageMasterDlg::kCorrectionPage);
    ASSERT_EQ(wizard.SliceList()->topLevelItemCount(), slices);
    // Column 2 shows whether a row's slice was found; Next stays disabled while any row is
    // INVALID.
    EXPECT_EQ(wizard.SliceList()->topLevelItem(2)->text(2), "INVALID");
    EXPECT_FALSE(wizard.NextButton()->isEnabled());

    // A slice file of another number does not stand for this row.
    QString answer = moved(2);
    // The chooser stands in for the file dialog and returns whatever answer holds at the time of
    // the call.
    wizard.SetFileChooser([&](const QString&, const QString&) { return answer; });
    // Slice 2's file offered for row 1 is refused with one warning, and the row stays invalid.
    EXPECT_FALSE(wizard.LocateSlice(1));
    ASSERT_EQ(prompts_.warned.size(), 1);
    EXPECT_EQ(prompts_.warned[0], "This is an INVALID file, please check it!");
    EXPECT_FALSE(wizard.Correction().Rows()[1].valid);
    // Offering each row its own moved file makes all rows valid, which enables Next.
    for (int i = 0; i < slices; ++i) {
        answer = moved(i);
        EXPECT_TRUE(wizard.LocateSlice(i)) << i;
    }
    EXPECT_EQ(wizard.SliceList()->topLevelItem(slices - 1)->text(2), "VALID");
    ASSERT_TRUE(wizard.NextButton()->isEnabled());
    ASSERT_TRUE(wizard.Next());
    EXPECT_EQ(wizard.CurrentPage(), COpenDiskImageMasterDlg::kInfoPage);
    EXPECT_TRUE(wizard.InfoLabel()->text().contains("Sliced"));

    // Leaving the correction page rewrote the companion with the moved paths, one per slice, so
    // the image now opens from its new places.
    const std::optional<std::vector<std::string>> lines = ReadCompanionLines(CompanionFileName(image));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), static_cast<size_t>(slices));
    for (int i = 0; i < slices; ++i) EXPECT_EQ(QString::fromStdString((*lines)[i]), moved(i));
    ExpectImageHolds(image, bytes, 0, 3000);
}

TEST_F(ImageWizardTest, OpenWizardFindsASetMovedAsAWhole) {
    const std::vector<uint8_t> bytes = Pattern(2000);
    fs::create_directory(dir_.path() / "old");
    // The image and its slices are written under "old", then the whole folder is renamed to "new".
    const std::string old = SlicedImage(dir_.path() / "old", bytes);
    fs::rename(dir_.path() / "old", dir_.path() / "new");
    const std::string image = (dir_.path() / "new" / "sliced.kdi").string();

    COpenDiskImageMasterDlg wizard(nullptr);
    wizard.PathEdit()->setText(QString::fromStdString(image));
    ASSERT_TRUE(wizard.Next());
    ASSERT_EQ(wizard.CurrentPage(), COpenDiskImageMasterDlg::kCorrectionPage);
    // Every slice is beside the image under its own name: valid without a click.
    EXPECT_TRUE(wizard.Correction().AllValid());
    ASSERT_TRUE(wizard.Next());
    EXPECT_EQ(wizard.CurrentPage(), COpenDiskImageMasterDlg::kInfoPage);
    ExpectImageHolds(image, bytes, 0, 2000);
}

TEST_F(ImageWizardTest, OpenWizardRefusals) {
    const std::vector<uint8_t> bytes = Pattern(1000);
    const std::string image = SlicedImage(dir_.path(), bytes);
    const std::string relative = (dir_.path() / "relative.kdi").string();
    fs::copy_file(image, relative);
    // The companion holds a single bare slice name ending in CRLF, unlike the full paths
    // SliceFileName gives.
    std::ofstream(CompanionFileName(relative), std::ios::binary) << "sliced.part0.kdf\r\n";
    const std::string noCompanion = (dir_.path() / "alone.kdi").string();
    // A copy of the image file with no companion beside it.
    fs::copy_file(image, noCompanion);
    struct Case {
        std::string path;
        const char* warning;
    };
    // A missing file, an image without companion and a companion with a bare name each expect
    // exactly one warning, and the path page stays shown.
    for (const Case& c : {Case{(dir_.path() / "none.kdi").string(),
                               "Can't open or it is not an Image File, please check the file!"},
                          Case{noCompanion, "Have not found kdp file, please check the path!"},
                          Case{relative, "File error! please check the it!"}}) {
        // Cleared per case so the one-warning count belongs to this wizard.
        prompts_.warned.clear();
        COpenDiskImageMasterDlg wizard(nullptr);
        wizard.PathEdit()->setText(QString::fromStdString(c.path));
        EXPECT_FALSE(wizard.Next()) << c.path;
        EXPECT_EQ(wizard.CurrentPage(), COpenDiskImageMasterDlg::kPathPage);
        ASSERT_EQ(prompts_.warned.size(), 1) << c.path;
        EXPECT_EQ(prompts_.warned[0].toStdString(), c.warning);
    }
    // The path is typed at once: the field has the focus when the wizard shows; an empty one is
    // asked for rather than called unreadable.
    COpenDiskImageMasterDlg wizard(nullptr);
    wizard.show();
    wizard.activateWindow();
    // Waits for the window to become active, since Qt gives keyboard focus only to widgets of an
    // active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
    EXPECT_TRUE(wizard.PathEdit()->hasFocus());
    // Cleared so the only message left is the prompt for the empty path.
    prompts_.informed.clear();
    EXPECT_FALSE(wizard.Next());
    EXPECT_EQ(prompts_.informed, QStringList{"Type or choose the disk image to open."});
}

TEST_F(ImageWizardTest, DevicePageListsACompressedImage) {
    // The sample volume imaged with zlib, listed and identified like the raw image.
    const fs::path volume = testing::SampleVolume(dir_.path());
    std::ifstream in(volume, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Drops a trailing partial sector, so 1000 bytes would become 512, leaving the memory source
    // whole sectors.
    bytes.resize(bytes.size() / 512 * 512);
    test::MemoryDevice source(bytes);
    CCompressController controller;
    controller.SetSource(&source, "Sample", 0, source.GetTotalSectors(), 255);
    // Type 2, as in the wizard cases above, with the largest slice size.
    controller.SetCompression(2, 1, image::kMaxSliceSectors);
    const std::string image = (dir_.path() / "sample.kdi").string();
    controller.SetImagePath(image);
    ASSERT_EQ(controller.RunImaging(nullptr), ImagingResult::kDone);

    CWizardSheet sheet(nullptr);
    // As in the file-selection fixture, no real disks are listed, so the list holds only the image
    // opened below.
    sheet.Controllers().DeleteDevice().SetDiskSource([](DiskDeviceList&) {});
    sheet.Controllers().ModeSelect().SetMode(kModeDeletedFile);
    sheet.Controllers().ModeSelect().GoNext();
    sheet.Controllers().TypeOfFile().GoNext();
    auto* page = static_cast<CDeleteRecoveryPartitionDeviceSelectPage*>(sheet.Page(kPageDeleteDevice));
    ASSERT_TRUE(page->OpenImagePath(QString::fromStdString(image)));
    ASSERT_EQ(page->List()->topLevelItemCount(), 1);
    // The row's first column names the image file.
    EXPECT_TRUE(page->List()->topLevelItem(0)->text(0).contains("sample.kdi"));

    // A slice gone: not listed, and the helper says why.
    fs::remove(SliceFileName(image, 0));
    const OpenedImage broken = OpenImageDevice(image);
    // OpenImageDevice hands back no device and a refusal message instead of listing a broken
    // image.
    EXPECT_FALSE(broken.device);
    EXPECT_STREQ(broken.refusal, "This is an invalid image file, please check it!");
}

}  // namespace
}  // namespace keldrin::ui
