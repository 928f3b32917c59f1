// The Partition Recovery flow: the disk page, the lost-partition search and its dialog, the partition
// page's rebuild and "Full Scan", and the road of a disk without lost partitions, with a host that
// records the pages shown and, at the end, through the real sheet.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <fstream>

#include "tests/support/ImageTools.h"
#include "tests/ui/UiFixtures.h"
#include "ui/controller/CWizardControllers.h"
#include "ui/controller/Messages.h"
#include "ui/dialogs/CLostPartitionSearchingDialog.h"
#include "ui/dialogs/CScanPartitionPropertiesDlg.h"
#include "ui/pages/CLostRecoveryDiskDeviceSelectPage.h"
#include "ui/pages/CLostRecoveryPartitionDeviceSelectPage.h"
#include "ui/pages/ScanPartitionPage.h"
#include "ui/wizard/CWizardSheet.h"

namespace keldrin::ui {
namespace {

// The two-partition disk with its first sector wiped: both NTFS partitions are lost.
std::filesystem::path LostTwoPartitionDisk(const std::filesystem::path& dir) {
    // TwoPartitionDisk builds an image whose partition table is intact. Opening it in in|out mode
    // keeps the existing bytes, so the write below lands at offset 0 and replaces only the first
    // 512-byte sector, which holds that table.
    const std::filesystem::path disk = testing::TwoPartitionDisk(dir);
    std::fstream(disk, std::ios::in | std::ios::out | std::ios::binary)
        .write(std::string(512, '\0').data(), 512);
    return disk;
}

// Reduces a list of partitions to their start sectors, in their original order, so two lists
// compare as plain vectors and a failure prints readable numbers.
std::vector<int64_t> Starts(const std::vector<FoundPartition>& partitions) {
    std::vector<int64_t> starts;
    for (const FoundPartition& p : partitions) starts.push_back(p.startSector);
    return starts;
}

// host_ records the pages shown, the prompts raised and the counts of searches, scans and builds.
// controllers_ is built on host_, so it has to be declared after host_; being declared later, it
// is also destroyed before host_.
class PartitionRecoveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The disk source adds nothing to the list, so no physical disk is ever listed. The disk
        // page shows only the images the test opens, which is why a single opened image ends up at
        // row 0.
        controllers_.LostDisk().SetDiskSource([](DiskDeviceList&) {});
    }

    // A failed ASSERT inside this helper returns only from the helper, not from the test. Each
    // caller therefore checks host_.Current() again before going on.
    void ToDiskPage() {
        controllers_.ModeSelect().Enter();
        controllers_.ModeSelect().SetMode(kModePartition);
        ASSERT_TRUE(controllers_.Next(kPageModeSelect));
        ASSERT_TRUE(controllers_.Next(kPageTypeOfFile));
        ASSERT_EQ(host_.Current(), kPageLostDisk);
    }
    // The disk page with the image listed and selected, then Next.
    void SearchImage(const std::filesystem::path& image) {
        ToDiskPage();
        ASSERT_TRUE(controllers_.LostDisk().OpenImage(image.string()));
        ASSERT_TRUE(controllers_.LostDisk().SelectEntry(0));
        // Its result is not asserted, because Next can lead either to the partition page or
        // straight to the scan page. Each test checks which one was reached.
        controllers_.Next(kPageLostDisk);
    }
    // The row of the partition page holding type, -1 for none.
    int RowOf(int type) {
        // Returns an index into Partitions(), which is then used as a row for SelectEntry. This
        // relies on the page's rows being listed in the same order as the found partitions.
        const std::vector<FoundPartition>& found = controllers_.LostPartition().Partitions();
        for (size_t i = 0; i < found.size(); ++i)
            if (found[i].fileSystemType == type) return static_cast<int>(i);
        return -1;
    }

    keldrin::testing::ScopedTempDir dir_;
    testing::RecordingHost host_;
    CWizardControllers controllers_{host_};
};

TEST_F(PartitionRecoveryTest, TheLostPartitionsOfADiskAreFoundAndOneIsRebuiltWithItsFiles) {
    // Builds the disk-mbr and disk-lost images with external tools. When those tools are missing,
    // the test is skipped rather than failed.
    if (!keldrin::testing::MakeToolImages(dir_.path(), "disk-mbr,disk-lost"))
        GTEST_SKIP() << "the image tools cannot run here";
    SearchImage(dir_.path() / "disk-lost.img");
    ASSERT_EQ(host_.Current(), kPageLostPartition);
    // The search dialog ran exactly once for this single Next from the disk page.
    EXPECT_EQ(host_.searches, 1);
    CLostRecoveryPartitionDeviceSelectController& partitions = controllers_.LostPartition();
    // Every partition of the wiped table, each as the dialog saw it found.
    EXPECT_EQ(Starts(partitions.Partitions()), (std::vector<int64_t>{2048, 43008, 86016}));
    // The host's copy of what the dialog found matches what the controller kept, start for start.
    EXPECT_EQ(Starts(host_.searchFound), Starts(partitions.Partitions()));
    ASSERT_EQ(partitions.Rows().size(), 3u);
    // A row's device text is the volume label, a dash, then the file system type.
    EXPECT_EQ(partitions.Rows()[0].device, "MBR_P1-FAT16");
    EXPECT_EQ(partitions.Rows()[0].icon, kIconPartition);
    // The second partition starts at 43008 and spans 40960 sectors, so it ends at sector 83967,
    // before the third one begins at 86016.
    EXPECT_EQ(partitions.Properties(1), (std::vector<std::pair<std::string, std::string>>{
                                            {"Start Sector", "43008"}, {"Total Sector", "40960"}}));
    EXPECT_EQ(partitions.GetRecoveryMode(), kModePartition);

    // The FAT16 partition, live files and deleted ones, read from its own sectors.
    ASSERT_TRUE(partitions.SelectEntry(RowOf(kFsFat16)));
    ASSERT_TRUE(controllers_.Next(kPageLostPartition));
    ASSERT_EQ(host_.Current(), kPageFileSelect);
    // Entering the file page from a found partition records the Full Scan tip once.
    EXPECT_EQ(host_.tips, std::vector<std::string>{msg::kFullScanTip});
    CFileSelectController& files = controllers_.FileSelect();
    ASSERT_TRUE(files.Tree());
    // This kind value differs from the 0 that the file page reports after the whole-disk scan,
    // further down.
    EXPECT_EQ(files.GetDeviceSource().kind, 2);
    EXPECT_EQ(files.GetDevice(), partitions.Partitions()[0].device.get());
    const std::vector<std::string> names = testing::NamesBelow(files.TopRoot());
    int live = 0;
    for (const keldrin::testing::ManifestFile& file :
         keldrin::testing::ReadManifest(dir_.path() / "disk-lost.img.manifest.tsv")) {
        if (file.path.rfind("p1:", 0) != 0 || file.deleted) continue;
        ++live;
        EXPECT_NE(std::find(names.begin(), names.end(), file.Name()), names.end()) << file.path;
    }
    EXPECT_GT(live, 0);

    // Back keeps the found partitions; "Full Scan" then scans the whole disk.
    controllers_.Back(kPageFileSelect);
    ASSERT_EQ(host_.Current(), kPageLostPartition);
    // Going Back releases the rebuilt tree, but the found partitions stay in place.
    EXPECT_FALSE(files.Tree());
    ASSERT_EQ(partitions.Partitions().size(), 3u);
    partitions.SetFullScan(true);
    // Ticking Full Scan clears the row selection, so Next scans the disk instead of rebuilding a
    // single partition.
    EXPECT_EQ(partitions.SelectedRow(), -1);
    ASSERT_TRUE(controllers_.Next(kPageLostPartition));
    ASSERT_EQ(host_.Current(), kPageLostScan);
    ScanPageController& scan = controllers_.LostScan();
    // The scan page remembers the partition page as its previous page, so Back from the scan
    // returns there.
    EXPECT_EQ(scan.GetPrevious(), &partitions);
    EXPECT_EQ(scan.Source().kind, ScanSourceText::kImage);
    EXPECT_EQ(scan.Source().name, "disk-lost.img");
    // The total covers the whole image, not one partition: 131072 sectors is well beyond 86016,
    // the start of the last partition.
    EXPECT_EQ(scan.TotalSectors(), 131072);
    std::vector<std::string> types;
    for (const CandidateRow& row : scan.Rows()) types.push_back(row.typeName);
    for (const char* type : {"FAT16", "NTFS"})
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
    // The scan's own choice stays: more than the best one starts ticked, and never more than four.
    EXPECT_GE(scan.CheckedCount(), 2);
    EXPECT_LE(scan.CheckedCount(), kMaxBuiltCandidates);
    // Both counts are taken before Next, so the difference afterwards counts only the build
    // dialogs that this one step opened.
    const int builds = host_.builds;
    const int ticked = scan.CheckedCount();
    ASSERT_TRUE(controllers_.Next(kPageLostScan));
    EXPECT_EQ(host_.builds - builds, ticked);  // a dialog per candidate
    ASSERT_EQ(host_.Current(), kPageFileSelect);
    // After the whole-disk scan, the file page reports source kind 0, unlike the rebuild of a
    // single found partition.
    EXPECT_EQ(files.GetDeviceSource().kind, 0);
    EXPECT_GT(files.Statistics().files, 0u);

    // Home releases every step of the chain.
    controllers_.Home(kPageFileSelect);
    EXPECT_EQ(host_.Current(), kPageModeSelect);
    EXPECT_FALSE(files.Tree());
    EXPECT_FALSE(scan.HasResults());
    EXPECT_TRUE(partitions.Partitions().empty());
    // After Home, the disk page's device source no longer holds an object.
    EXPECT_EQ(controllers_.LostDisk().GetDeviceSource().object, nullptr);
}

TEST_F(PartitionRecoveryTest, ADiskWithoutLostPartitionsGoesStraightToTheScan) {
    // The partition table of this disk is intact, so the search finds nothing that the table
    // lacks.
    SearchImage(testing::TwoPartitionDisk(dir_.path()));
    EXPECT_EQ(host_.searches, 1);
    // The scan ran by itself, without any Next on a partition page.
    EXPECT_EQ(host_.scans, 1);
    // Both partitions are in the table: the partition page is never shown.
    EXPECT_EQ(Starts(host_.searchFound), (std::vector<int64_t>{2048, 18432}));
    // Even though the search found partitions, the controller keeps none of them, because all of
    // them were already in the table.
    EXPECT_TRUE(controllers_.LostPartition().Partitions().empty());
    EXPECT_EQ(std::count(host_.pages.begin(), host_.pages.end(), kPageLostPartition), 0);
    ASSERT_EQ(host_.Current(), kPageLostScan);
    ScanPageController& scan = controllers_.LostScan();
    // The scan's previous page is the disk page, so Back skips the partition page that was never
    // shown.
    EXPECT_EQ(scan.GetPrevious(), &controllers_.LostDisk());
    ASSERT_GE(scan.Rows().size(), 2u);
    EXPECT_EQ(scan.CheckedCount(), 2);  // both volumes, as the scan chose them
    ASSERT_TRUE(controllers_.Next(kPageLostScan));
    // One build per checked candidate: two checked volumes give two builds.
    EXPECT_EQ(host_.builds, 2);
    ASSERT_EQ(host_.Current(), kPageFileSelect);
    const std::vector<std::string> names = testing::NamesBelow(controllers_.FileSelect().TopRoot());
    // Every volume of the disk holds a file with this name. Finding it twice shows that both
    // rebuilt volumes sit under one tree.
    EXPECT_EQ(std::count(names.begin(), names.end(), "letter-1.txt"), 2);

    // Back from the file page and from the scan page lead to the disk page.
    controllers_.Back(kPageFileSelect);
    ASSERT_EQ(host_.Current(), kPageLostScan);
    controllers_.Back(kPageLostScan);
    EXPECT_EQ(host_.Current(), kPageLostDisk);
    // Going Back from the scan page drops the scan's results.
    EXPECT_FALSE(scan.HasResults());
    EXPECT_EQ(controllers_.LostDisk().Rows().size(), 1u);  // the image stays listed
}

TEST_F(PartitionRecoveryTest, AStoppedSearchKeepsThePartitionsFoundUpToThen) {
    // The host stops the search as soon as the first partition is found.
    host_.searchStopAtFirstFind = true;
    SearchImage(LostTwoPartitionDisk(dir_.path()));
    ASSERT_EQ(host_.Current(), kPageLostPartition);
    // Only the partition found before the stop is kept.
    EXPECT_EQ(Starts(controllers_.LostPartition().Partitions()), (std::vector<int64_t>{2048}));
    // A stopped search that found something still leads to the partition page; no scan runs.
    EXPECT_EQ(host_.scans, 0);

    // The whole search finds both.
    controllers_.Back(kPageLostPartition);
    ASSERT_EQ(host_.Current(), kPageLostDisk);
    // Going Back to the disk page empties the partition list, so the next search starts from
    // nothing.
    EXPECT_TRUE(controllers_.LostPartition().Partitions().empty());
    host_.searchStopAtFirstFind = false;
    ASSERT_TRUE(controllers_.LostDisk().SelectEntry(0));
    controllers_.Next(kPageLostDisk);
    // Searched to the end, the wiped disk gives back both starts that the intact table held, at
    // 2048 and 18432.
    EXPECT_EQ(Starts(controllers_.LostPartition().Partitions()), (std::vector<int64_t>{2048, 18432}));
}

TEST_F(PartitionRecoveryTest, FullScanAndTheRowSelectionExcludeEachOther) {
    SearchImage(LostTwoPartitionDisk(dir_.path()));
    ASSERT_EQ(host_.Current(), kPageLostPartition);
    CLostRecoveryPartitionDeviceSelectController& partitions = controllers_.LostPartition();
    // With neither a row selected nor Full Scan ticked, Next refuses to move and raises the
    // select-partition message.
    EXPECT_FALSE(controllers_.Next(kPageLostPartition));
    EXPECT_EQ(host_.messages, std::vector<std::string>{msg::kSelectPartition});
    partitions.SetFullScan(true);
    EXPECT_TRUE(partitions.IsFullScan());
    ASSERT_TRUE(partitions.SelectEntry(1));
    // Selecting a row unticks Full Scan; the two choices exclude each other.
    EXPECT_FALSE(partitions.IsFullScan());
    // Next rebuilds the selected partition, not the disk.
    ASSERT_TRUE(controllers_.Next(kPageLostPartition));
    EXPECT_EQ(host_.scans, 0);
    ASSERT_EQ(host_.Current(), kPageFileSelect);
    // The file page's source object is the address of the element stored in Partitions(). That
    // element must therefore stay in place while the file page uses it.
    EXPECT_EQ(controllers_.FileSelect().GetDeviceSource().object, &partitions.Partitions()[1]);
    // The tip is shown once.
    controllers_.Back(kPageFileSelect);
    ASSERT_TRUE(partitions.SelectEntry(0));
    ASSERT_TRUE(controllers_.Next(kPageLostPartition));
    // Entering the file page a second time adds no tip.
    EXPECT_EQ(host_.tips.size(), 1u);
    controllers_.Back(kPageFileSelect);
    // Back and Home untick "Full Scan".
    partitions.SetFullScan(true);
    controllers_.Back(kPageLostPartition);
    EXPECT_FALSE(partitions.IsFullScan());
}

TEST_F(PartitionRecoveryTest, TheDiskPageListsImagesOnceAndAsksForASelection) {
    const std::filesystem::path image = LostTwoPartitionDisk(dir_.path());
    ToDiskPage();
    CLostRecoveryDiskDeviceSelectController& disks = controllers_.LostDisk();
    EXPECT_FALSE(controllers_.Next(kPageLostDisk));
    EXPECT_EQ(host_.messages, std::vector<std::string>{msg::kSelectDisk});
    // No search runs until a disk is selected.
    EXPECT_EQ(host_.searches, 0);
    ASSERT_TRUE(disks.OpenImage(image.string()));
    // The same file, reached through a path containing ".", is recognised as already open. It is
    // rejected with a warning and no second row is added.
    EXPECT_FALSE(disks.OpenImage((dir_.path() / "." / image.filename()).string()));
    EXPECT_EQ(host_.warnings, std::vector<std::string>{msg::kImageAlreadyOpen});
    ASSERT_EQ(disks.Rows().size(), 1u);
    // An image's row text is "Image File, " followed by the file name.
    EXPECT_EQ(disks.Rows()[0].device, "Image File, two-partitions.img");
    EXPECT_EQ(disks.Rows()[0].icon, kIconImage);
    ASSERT_TRUE(disks.SelectEntry(0));
    EXPECT_TRUE(disks.IsImageEntry());
    // Deleting removes the selected image row.
    EXPECT_TRUE(disks.DeleteImage());
    EXPECT_TRUE(disks.Rows().empty());
}

TEST(DiskRowTest, ADiskNamesTheVolumesOnItOneALine) {
    StorageDisk disk;
    disk.number = 1;
    disk.displayName = "WDC WD10EZEX";
    disk.busName = "ata";
    VolumeList volumes(3);
    volumes[0].label = "DATA";
    volumes[0].mountPoint = "/mnt/data";
    volumes[0].fileSystemType = kFsNtfs;
    volumes[1].label = "boot";
    volumes[1].fileSystemType = kFsFat32;
    volumes[2].label = "other";
    for (int i = 0; i < 3; ++i) {
        // All three volumes point at the same disk. Only the third one has diskNumber 0, while the
        // disk's number is 1, and it is the only one missing from the information below.
        volumes[i].members[0].disk = reinterpret_cast<IStorageDevice*>(&disk);
        volumes[i].members[0].diskNumber = i == 2 ? 0 : 1;
    }
    const DeviceRow row = DiskRow(disk, volumes);
    EXPECT_EQ(row.device, "WDC WD10EZEX  ata");
    // Each volume takes one line in the form "mount point : label  (type)", with "*" where there
    // is no mount point. Lines are joined by "\n".
    EXPECT_EQ(row.information, "/mnt/data : DATA  (NTFS)\n* : boot  (FAT32)");
    EXPECT_EQ(row.icon, kIconWholeDisk);
    disk.usb = true;
    disk.busName.clear();
    // A USB disk takes the USB icon instead of the whole-disk icon.
    EXPECT_EQ(DiskRow(disk, {}).icon, kIconUsb);
    EXPECT_EQ(DiskRow(disk, {}).device, "WDC WD10EZEX");
}

TEST(LostPartitionSearchingDialogTest, TheFoundListGrowsAndCancelAsksFirst) {
    testing::ScriptedPrompts prompts;
    CLostPartitionSearchingDialog dialog(nullptr);
    CLostPartitionSearchCallback callback(&dialog);
    // The sector range runs from 0 to 2500, advanced one step at a time.
    callback.SetRange(0, 2500);
    callback.SetStep(1);
    FoundPartition found;
    found.startSector = 2048;
    found.sectorCount = 40960;
    found.fileSystemType = kFsFat16;
    found.label = "MBR_P1";
    callback.AddFoundPartition(found);
    for (int i = 0; i < 1250; ++i) callback.Step();
    callback.SetPosition(1250);
    PartitionSearchSnapshot progress;
    progress.first = 0;
    progress.last = 2500;
    progress.hasRange = true;
    progress.done = 1250;
    // The snapshot carries the callback's found list. The dialog's list is refreshed from each
    // snapshot it is shown.
    progress.found = callback.Found();
    dialog.ShowProgress(progress);
    ASSERT_EQ(dialog.FoundList()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.FoundList()->topLevelItem(0)->text(kFoundPartition), "MBR_P1-FAT16");
    EXPECT_EQ(dialog.FoundList()->topLevelItem(0)->text(kFoundStart), "2048");
    // The bar works in tenths of the sector range: 2500 / 10 gives a maximum of 250, and 1250 / 10
    // gives a value of 125.
    EXPECT_EQ(dialog.Bar()->maximum(), 250);
    EXPECT_EQ(dialog.Bar()->value(), 125);
    found.startSector = 43008;
    found.fileSystemType = kFsNtfs;
    found.label = "MBR_P2";
    callback.AddFoundPartition(found);
    progress.found = callback.Found();
    dialog.ShowProgress(progress);
    ASSERT_EQ(dialog.FoundList()->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.FoundList()->topLevelItem(1)->text(kFoundPartition), "MBR_P2-NTFS");
    EXPECT_EQ(dialog.RemainingText(), "Calculating...");

    // The prompt answers No, so the cancel request is dropped and the search goes on.
    prompts.onAsk = [](const QString&) { return false; };
    dialog.Cancel();
    EXPECT_EQ(callback.IsCancelled(), 0);
    prompts.onAsk = [](const QString&) { return true; };
    // Rejecting the dialog, as Escape does, goes through the same question; answered Yes, it
    // cancels.
    static_cast<QDialog&>(dialog).reject();  // Escape
    EXPECT_EQ(callback.IsCancelled(), 1);
    // Once cancelling, the button is disabled and the title changes, so the cancel cannot be asked
    // for twice.
    EXPECT_FALSE(dialog.CancelButton()->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), "Cancelling...");
    dialog.Cancel();  // asked no more
    // Only two questions were asked: the Cancel after cancelling was already under way asked
    // nothing.
    EXPECT_EQ(prompts.asked, QStringList(2, "Do you want to stop searching?"));
}

class PartitionRecoverySheetTest : public ::testing::Test {
  protected:
    // The constructor walks the sheet through mode select and type of file, so each test starts on
    // the disk page. prompts_ is declared before sheet_, so the scripted answers exist before the
    // sheet does.
    PartitionRecoverySheetTest() {
        sheet_.Controllers().LostDisk().SetDiskSource([](DiskDeviceList&) {});
        sheet_.resize(760, 496);
        sheet_.Controllers().ModeSelect().SetMode(kModePartition);
        sheet_.Controllers().ModeSelect().GoNext();
        sheet_.Controllers().TypeOfFile().GoNext();
    }

    keldrin::testing::ScopedTempDir dir_;
    testing::ScriptedPrompts prompts_;
    CWizardSheet sheet_{nullptr};
};

TEST_F(PartitionRecoverySheetTest, TheRoadThroughTheSheetSearchesOnItsWorkerAndRebuilds) {
    auto* diskPage = static_cast<CLostRecoveryDiskDeviceSelectPage*>(sheet_.Page(kPageLostDisk));
    ASSERT_EQ(sheet_.CurrentIndex(), kPageLostDisk);
    ASSERT_TRUE(diskPage->OpenImagePath(QString::fromStdString(LostTwoPartitionDisk(dir_.path()).string())));
    ASSERT_EQ(diskPage->List()->topLevelItemCount(), 1);
    // Selecting the item in the widget is how the page's row selection reaches its controller.
    diskPage->List()->setCurrentItem(diskPage->List()->topLevelItem(0));
    sheet_.Next();
    ASSERT_EQ(sheet_.CurrentIndex(), kPageLostPartition);
    // Once the search has ended, the sheet is enabled again.
    EXPECT_TRUE(sheet_.isEnabled());
    auto* page = static_cast<CLostRecoveryPartitionDeviceSelectPage*>(sheet_.Page(kPageLostPartition));
    ASSERT_EQ(page->List()->topLevelItemCount(), 2);
    // Rows use the same label-dash-type text as the controller's rows.
    EXPECT_EQ(page->List()->topLevelItem(0)->text(0), "KeldrinSample-NTFS");

    // The box clears the selection; a click on a row unticks the box.
    page->List()->setCurrentItem(page->List()->topLevelItem(1));
    page->FullScanBox()->setChecked(true);
    EXPECT_TRUE(page->List()->selectedItems().isEmpty());
    EXPECT_TRUE(sheet_.Controllers().LostPartition().IsFullScan());
    page->List()->setCurrentItem(page->List()->topLevelItem(1));
    EXPECT_FALSE(page->FullScanBox()->isChecked());
    EXPECT_EQ(sheet_.Controllers().LostPartition().SelectedRow(), 1);
    // The properties dialog for row 1 shows the start sector, 18432, in column 1 of its first
    // item.
    const auto properties = page->MakeProperties(1);
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->List()->topLevelItem(0)->text(1), "18432");

    sheet_.Next();
    ASSERT_EQ(sheet_.CurrentIndex(), kPageFileSelect);
    const std::vector<std::string> names = testing::NamesBelow(sheet_.Controllers().FileSelect().TopRoot());
    EXPECT_NE(std::find(names.begin(), names.end(), "letter-1.txt"), names.end());
}

}  // namespace
}  // namespace keldrin::ui
