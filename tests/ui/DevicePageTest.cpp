// The device page listing disk images: a bare volume and a partitioned disk.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <fstream>

#include "engine/devices/ImageFileDevice.h"
#include "tests/ui/UiFixtures.h"
#include "ui/controller/DeviceRows.h"
#include "ui/controller/Format.h"
#include "ui/pages/CDeleteRecoveryPartitionDeviceSelectPage.h"
#include "ui/pages/DiskAccessNote.h"
#include "ui/wizard/CWizardSheet.h"

namespace keldrin::ui {
namespace {

// Builds a whole wizard sheet with its pages and walks it to the Deleted File Recovery device
// page. ScriptedPrompts records the information, questions and answers of the pages.
class DevicePageTest : public ::testing::Test {
  protected:
    DevicePageTest() {
        // The disk source adds nothing, so rows come only from the images a test opens.
        sheet_.Controllers().DeleteDevice().SetDiskSource([](DiskDeviceList&) {});
        sheet_.resize(760, 496);
        // Deleted File mode, then GoNext on the mode and type-of-file controllers, lands the sheet
        // on the device page.
        sheet_.Controllers().ModeSelect().SetMode(kModeDeletedFile);
        sheet_.Controllers().ModeSelect().GoNext();
        sheet_.Controllers().TypeOfFile().GoNext();
    }
    CDeleteRecoveryPartitionDeviceSelectPage* Page() {
        // The sheet's page at this index is the Deleted File Recovery device page, which is why
        // the cast holds.
        return static_cast<CDeleteRecoveryPartitionDeviceSelectPage*>(sheet_.Page(kPageDeleteDevice));
    }

    keldrin::testing::ScopedTempDir dir_;
    testing::ScriptedPrompts prompts_;
    CWizardSheet sheet_{nullptr};
};

TEST_F(DevicePageTest, ListsTheVolumesOfADiskImageWithTheirSizes) {
    struct Case {
        std::filesystem::path image;
        int rows;
        const char* firstName;
    };
    const std::filesystem::path volume = testing::SampleVolume(dir_.path());
    const std::filesystem::path disk = testing::TwoPartitionDisk(dir_.path());
    // Each partition of the two-partition disk is expected to have the sample volume's size, so
    // one sector count serves all three rows.
    const int64_t volumeSectors = static_cast<int64_t>(std::filesystem::file_size(volume) / 512);
    ASSERT_EQ(sheet_.CurrentIndex(), kPageDeleteDevice);
    // Rows build up across the cases, so listed is the first row of the image just opened: 0 for
    // the volume and 1 for the disk.
    int listed = 0;
    for (const Case& c : {Case{volume, 1, "Image File, sample-ntfs.img  (NTFS)"},
                          Case{disk, 2, "Image File, two-partitions.img #"}}) {
        ASSERT_TRUE(Page()->OpenImagePath(QString::fromStdString(c.image.string())));
        CDeviceSelectCtrl* list = Page()->List();
        ASSERT_EQ(list->topLevelItemCount(), listed + c.rows);
        for (int i = listed; i < listed + c.rows; ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            EXPECT_TRUE(row->text(0).startsWith(c.firstName)) << row->text(0).toStdString();
            EXPECT_TRUE(row->text(0).contains("(NTFS)"));
            EXPECT_EQ(row->text(1).toStdString(), FormatSectors(volumeSectors));
        }
        listed += c.rows;
    }
    // The disk's two partitions have distinct texts, so their rows can be told apart.
    EXPECT_NE(Page()->List()->topLevelItem(1)->text(0), Page()->List()->topLevelItem(2)->text(0));
    EXPECT_EQ(Page()->List()->headerItem()->text(0), "Device");
    EXPECT_EQ(Page()->List()->headerItem()->text(2), " Information");
    // No information prompt was shown, because both images opened without complaint.
    EXPECT_TRUE(prompts_.informed.isEmpty());

    // Selecting a row and pressing Next builds its tree and leaves the page.
    Page()->List()->setCurrentItem(Page()->List()->topLevelItem(2));
    EXPECT_TRUE(sheet_.Controllers().DeleteDevice().IsImageEntry());
    sheet_.Next();
    EXPECT_EQ(sheet_.CurrentIndex(), kPageFileSelect);
    // The sheet is expected to be enabled again after Next's build.
    EXPECT_TRUE(sheet_.isEnabled());
}

// A list short of the machine's disks says why, with the remedy; a full one says nothing.
TEST_F(DevicePageTest, DisksThatCannotBeOpenedAreExplained) {
    // Captured by reference, so changing it before the next refresh changes what the disk source
    // reports.
    size_t unreadable = 2;
    sheet_.Controllers().DeleteDevice().SetDiskSource(
        [&](DiskDeviceList&) { NoteUnreadableDisks(unreadable); });
    QLabel* note = Page()->findChild<QLabel*>("diskAccessNote");
    ASSERT_NE(note, nullptr);
    // Refresh runs the disk source again, which notes two disks that could not be opened.
    Page()->findChild<QPushButton*>("refresh")->click();
    EXPECT_EQ(sheet_.Controllers().DeleteDevice().UnreadableDisks(), 2u);
    EXPECT_TRUE(note->isVisibleTo(Page()));
    EXPECT_TRUE(note->text().startsWith("2 disk(s) of this computer could not be opened"))
        << note->text().toStdString();
    unreadable = 0;
    Page()->findChild<QPushButton*>("refresh")->click();
    // With no unreadable disk, refresh hides the note.
    EXPECT_FALSE(note->isVisibleTo(Page()));
    // The remedy for a user without the rights; as root the system refused.
    ShowDiskAccessNote(note, 1, false);
    EXPECT_TRUE(note->text().contains("as a member of the \"disk\" group")) << note->text().toStdString();
    ShowDiskAccessNote(note, 1, true);
    EXPECT_TRUE(note->text().endsWith("the system refused access.")) << note->text().toStdString();
}

// An image just opened is selected, so Next goes on with it; the same image again is refused
// rather than listed twice.
TEST_F(DevicePageTest, AnOpenedImageIsSelectedAndNotOpenedTwice) {
    const std::filesystem::path volume = testing::SampleVolume(dir_.path());
    const std::filesystem::path disk = testing::TwoPartitionDisk(dir_.path());
    // The list starts empty, so the volume is row 0 and selected. The disk then adds rows 1 and 2,
    // and its first row, 1, is selected.
    ASSERT_TRUE(Page()->OpenImagePath(QString::fromStdString(volume.string())));
    EXPECT_EQ(Page()->List()->SelectedRow(), 0);
    ASSERT_TRUE(Page()->OpenImagePath(QString::fromStdString(disk.string())));
    EXPECT_EQ(Page()->List()->SelectedRow(), 1);
    EXPECT_TRUE(sheet_.Controllers().DeleteDevice().IsImageEntry());
    // Again, by another spelling of its path.
    const std::string again = (volume.parent_path() / "." / volume.filename()).string();
    EXPECT_FALSE(Page()->OpenImagePath(QString::fromStdString(again)));
    ASSERT_EQ(prompts_.informed.size(), 1);
    EXPECT_EQ(prompts_.informed.front(), "This image file is open!");
    EXPECT_EQ(Page()->List()->topLevelItemCount(), 3);
    // The refusal changes nothing: what the user had selected stays selected.
    EXPECT_EQ(Page()->List()->SelectedRow(), 1);
    EXPECT_TRUE(sheet_.Controllers().DeleteDevice().IsImageEntry());
}

TEST_F(DevicePageTest, HomeAsksFirstAndOnYesReleasesTheWayBack) {
    ASSERT_TRUE(Page()->OpenImagePath(QString::fromStdString(testing::SampleVolume(dir_.path()).string())));
    // No to the question keeps the page and its list.
    prompts_.onAsk = [](const QString&) { return false; };
    sheet_.Home();
    EXPECT_EQ(sheet_.CurrentIndex(), kPageDeleteDevice);
    EXPECT_EQ(Page()->List()->topLevelItemCount(), 1);
    prompts_.onAsk = [](const QString&) { return true; };
    sheet_.Home();
    EXPECT_EQ(sheet_.CurrentIndex(), kPageModeSelect);
    EXPECT_TRUE(sheet_.Controllers().DeleteDevice().Rows().empty());
    // Both Home presses asked the same question.
    EXPECT_EQ(prompts_.asked, QStringList(2, "Are you sure to return to home page?"));
    // On the mode page the Home and Next buttons are hidden.
    EXPECT_TRUE(sheet_.HomeButton()->isHidden());
    EXPECT_TRUE(sheet_.NextButton()->isHidden());
}

// A file that is no disk image says so; one that cannot be read says that.
TEST_F(DevicePageTest, AFileThatIsNoReadableImageIsRefusedWithItsReason) {
    // Writes the bytes to a file in the temporary folder and returns its path; the stream closes
    // at the end of the statement.
    const auto write = [&](const char* name, const std::string& bytes) {
        const std::filesystem::path path = dir_.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    const QString notAnImage =
        "This file is not a disk image: it is empty, or a document, picture, recording or archive.";
    const QString unreadable = "The disk image cannot be read.";
    const std::pair<std::filesystem::path, QString> cases[] = {
        {write("letter.img",
               [] {
                   std::string text;
                   // Repeats the letter until it has at least 64 * 512 = 32768 bytes of text.
                   while (text.size() < 64 * 512)
                       text += "Dear reader,\nthis letter was deleted and found again.\n";
                   return text;
               }()),
         notAnImage},
        {write("empty.raw", ""), notAnImage},
        {write("scan.img", std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") + std::string(4096, '\0')),
         notAnImage},
        {write("photo.dd", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + std::string(4096, '\0')),
         notAnImage},
        {dir_.path() / "missing.dd", unreadable},
        {dir_.path(), unreadable},
    };
    // Each case is refused with its own reason alone, and the list stays empty.
    for (const auto& [path, reason] : cases) {
        prompts_.informed.clear();
        EXPECT_FALSE(Page()->OpenImagePath(QString::fromStdString(path.string()))) << path;
        EXPECT_EQ(prompts_.informed, QStringList{reason}) << path;
        EXPECT_EQ(Page()->List()->topLevelItemCount(), 0);
    }
}

// An image in which no file system is recognised, its boot sector destroyed or all of it blank, is
// listed as one volume of unknown file system; Next sends the user to Complete Recovery.
TEST_F(DevicePageTest, AnImageWithoutARecognisedVolumeIsListedAsUnknown) {
    const std::filesystem::path broken = dir_.path() / "broken.img";
    std::filesystem::copy_file(testing::SampleVolume(dir_.path()), broken);
    {
        // Opened for both reading and writing so that the first 512 bytes are overwritten in
        // place. An output-only stream would cut the file.
        std::fstream file(broken, std::ios::in | std::ios::out | std::ios::binary);
        const std::string zeros(512, '\0');
        // Zeroes the first sector, where the boot sector lies, and leaves the rest of the volume.
        file.write(zeros.data(), 512);
    }
    const std::filesystem::path blank = dir_.path() / "blank.img";
    std::ofstream(blank, std::ios::binary) << std::string(64 * 512, '\0');
    // An erased card: no control characters, yet no text.
    const std::filesystem::path erased = dir_.path() / "erased.img";
    // Every byte is 0xFF.
    std::ofstream(erased, std::ios::binary) << std::string(64 * 512, '\xFF');
    // A card whose first sectors a picture overwrote: a whole number of sectors is a disk's copy.
    const std::filesystem::path overwritten = dir_.path() / "overwritten.img";
    // Filled to exactly 64 * 512 bytes, a whole number of sectors.
    std::ofstream(overwritten, std::ios::binary)
        << std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(64 * 512 - 11, '\x41');
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {broken, "Image File, broken.img  (UNKNOWN)"},
        {blank, "Image File, blank.img  (UNKNOWN)"},
        {erased, "Image File, erased.img  (UNKNOWN)"},
        {overwritten, "Image File, overwritten.img  (UNKNOWN)"}};
    // row is both the count so far and the index of the newest row, which is expected to be
    // selected.
    int row = 0;
    for (const auto& [path, text] : cases) {
        ASSERT_TRUE(Page()->OpenImagePath(QString::fromStdString(path.string()))) << path;
        ASSERT_EQ(Page()->List()->topLevelItemCount(), row + 1);
        EXPECT_EQ(Page()->List()->topLevelItem(row)->text(0), text);
        EXPECT_EQ(Page()->List()->topLevelItem(row)->text(1).toStdString(),
                  FormatSectors(static_cast<int64_t>(std::filesystem::file_size(path) / 512)));
        EXPECT_EQ(Page()->List()->SelectedRow(), row);
        ++row;
    }
    EXPECT_TRUE(prompts_.informed.isEmpty());
    // Next on the selected UNKNOWN row stays on the page and sends the user to Complete Recovery.
    sheet_.Next();
    EXPECT_EQ(sheet_.CurrentIndex(), kPageDeleteDevice);
    ASSERT_EQ(prompts_.informed.size(), 1);
    EXPECT_TRUE(prompts_.informed[0].contains("\"Complete Recovery\"")) << prompts_.informed[0].toStdString();
    // Complete Recovery opens the same image and finds the volume by its other structures.
    CCompleteRecoveryPartitionDeviceSelectController& complete = sheet_.Controllers().CompleteDevice();
    // broken.img is still listed on the Deleted File page, yet Complete Recovery's own device page
    // opens it.
    ASSERT_TRUE(complete.OpenImage(broken.string()));
    EXPECT_EQ(complete.Rows().back().device, "Image File, broken.img  (UNKNOWN)");
}

}  // namespace
}  // namespace keldrin::ui

namespace keldrin::ui {
namespace {

TEST(DeviceRowsTest, EveryRecognisedVolumeIsListedMountedOrNot) {
    struct Case {
        int type;
        const char* mountPoint;
        bool floppy, usb, hasDevice;
        bool listed;
        const char* text;
        int icon;
    };
    // Only a known file system with a device is listed; Unknown, Raw and a missing device are not.
    // The text is the mount point, or * when there is none, then the label and the type. The icon
    // is USB or floppy when flagged, and disk otherwise.
    const Case cases[] = {
        {kFsNtfs, "/mnt/data", false, false, true, true, "/mnt/data : DATA  (NTFS)", kIconDisk},
        {kFsExt3, "", false, false, true, true, "* : DATA  (EXT3)", kIconDisk},
        {kFsFat32, "", false, true, true, true, "* : DATA  (FAT32)", kIconUsb},
        {kFsFat12, "/media/a", true, false, true, true, "/media/a : DATA  (FAT12)", kIconFloppy},
        {kFsUnknown, "/", false, false, true, false, "", 0},
        {kFsRaw, "", false, false, true, false, "", 0},
        {kFsNtfs, "", false, false, false, false, "", 0},
    };
    for (const Case& c : cases) {
        VolumeEntry entry;
        entry.fileSystemType = c.type;
        entry.mountPoint = c.mountPoint;
        entry.label = "DATA";
        entry.isFloppy = c.floppy;
        entry.isUsb = c.usb;
        // A device whose path names no file still counts, since the listed cases expect it to be
        // listed.
        if (c.hasDevice) entry.device = std::make_unique<CImageFileDevice>("/nonexistent");
        EXPECT_EQ(IsListed(entry), c.listed) << c.text;
        if (!c.listed) continue;
        const DeviceRow row = VolumeRow(entry);
        EXPECT_EQ(row.device, c.text);
        EXPECT_EQ(row.icon, c.icon) << c.text;
        // A volume row is not marked as an image.
        EXPECT_FALSE(row.isImage);
    }
}

TEST_F(DevicePageTest, DeletingAnImageTakesAllItsVolumesOffTheList) {
    ASSERT_TRUE(Page()->OpenImagePath(QString::fromStdString(testing::SampleVolume(dir_.path()).string())));
    ASSERT_TRUE(
        Page()->OpenImagePath(QString::fromStdString(testing::TwoPartitionDisk(dir_.path()).string())));
    CDeviceSelectCtrl* list = Page()->List();
    // One row for the volume and two for the disk.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    list->setCurrentItem(list->topLevelItem(2));
    // Row 2 is the disk's second partition. Deleting it removes both of the disk's rows, not just
    // the selected one.
    Page()->DeleteImage();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_TRUE(list->topLevelItem(0)->text(0).startsWith("Image File, sample-ntfs.img"));
    // The deletion leaves nothing selected, so there is no image entry.
    EXPECT_FALSE(sheet_.Controllers().DeleteDevice().IsImageEntry());
    Page()->DeleteImage();  // nothing selected: nothing happens
    EXPECT_EQ(list->topLevelItemCount(), 1);
}

}  // namespace
}  // namespace keldrin::ui
