// The windows of the Complete Recovery flow: the scanning dialog, the scan page with its layout bar
// and sub-options, and the whole road through the real sheet with the scan on its worker.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "engine/fat/FATSearchedPartitionInfo.h"
#include "tests/ui/UiFixtures.h"
#include "ui/dialogs/CIntelligentSearchingDialog.h"
#include "ui/dialogs/CScanPartitionPropertiesDlg.h"
#include "ui/dialogs/ProgressScale.h"
#include "ui/pages/CCompleteRecoveryPartitionDeviceSelectPage.h"
#include "ui/pages/LayoutBar.h"
#include "ui/pages/ScanPartitionPage.h"
#include "ui/wizard/CWizardSheet.h"

namespace keldrin::ui {
namespace {

// Tests for the Complete Recovery windows, using scripted prompts instead of real message boxes.
// The searching dialog turns scan snapshots into counters, timers and a stepped progress bar, and
// asks before it cancels the scan's callback. The scan page lists candidate partitions, keeps the
// layout bar's highlights in step with the ticks, and passes sub-option boxes through to the
// candidate's flags. The last test goes through the real sheet: it opens an image on the device
// page, scans it and lands on the file page with the found names.
TEST(IntelligentSearchingDialogTest, ShowsTheCountersAndTheBarInSteps) {
    struct Case {
        int64_t span, scale;
    };
    // The step grows once the span passes 1000: 1000 keeps step 1, 1001 takes 10, and 2500000
    // takes 10000.
    for (const Case c : {Case{0, 1}, Case{1000, 1}, Case{1001, 10}, Case{2500000, 10000}})
        EXPECT_EQ(StepScale(c.span), c.scale) << c.span;

    CIntelligentSearchingDialog dialog(nullptr);
    ScanProgressSnapshot progress;
    for (int i = 0; i < kSearchCounterCount; ++i) progress.counters.value[i] = 10 + i;
    progress.first = 0;
    progress.last = 2500;
    progress.hasRange = true;
    // A position of -1 means none is known yet, so the remaining time reads "Calculating...".
    progress.position = -1;
    dialog.ShowProgress(progress);
    // Only the first kShownCounters of the kSearchCounterCount values are shown.
    for (int i = 0; i < kShownCounters; ++i) EXPECT_EQ(dialog.CounterText(i), QString::number(10 + i));
    EXPECT_EQ(dialog.RemainingText(), "Calculating...");
    auto* bar = dialog.findChild<QProgressBar*>();
    ASSERT_TRUE(bar);
    // A range of 0 to 2500 uses step 10, so the bar ends at 2500 / 10 = 250.
    EXPECT_EQ(bar->maximum(), 250);
    progress.position = 1249;
    dialog.ShowProgress(progress);
    // Position 1249 in steps of 10 shows as 125.
    EXPECT_EQ(bar->value(), 125);
    EXPECT_EQ(dialog.ElapsedText(), "00:00:00");

    dialog.SetFolded(true);
    EXPECT_TRUE(dialog.IsFolded());
    dialog.SetFolded(false);
    EXPECT_FALSE(dialog.IsFolded());
}

TEST(IntelligentSearchingDialogTest, CancelAsksAndYesStopsTheScan) {
    testing::ScriptedPrompts prompts;
    CIntelligentSearchingDialog dialog(nullptr);
    CIntelligentSearchCallback callback(&dialog);
    // No keeps the scan running: the callback is not cancelled and Cancel stays usable.
    prompts.onAsk = [](const QString&) { return false; };
    dialog.Cancel();
    EXPECT_EQ(callback.IsCancelled(), 0);
    EXPECT_TRUE(dialog.CancelButton()->isEnabled());
    prompts.onAsk = [](const QString&) { return true; };
    // Escape goes through reject and asks the same question; Yes marks the callback cancelled,
    // greys out Cancel and retitles the dialog.
    static_cast<QDialog&>(dialog).reject();  // Escape
    EXPECT_EQ(callback.IsCancelled(), 1);
    EXPECT_FALSE(dialog.CancelButton()->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), "Cancelling...");
    // Once cancelling, a further Cancel asks nothing, so exactly two questions were put.
    dialog.Cancel();  // asked no more
    EXPECT_EQ(prompts.asked, QStringList(2, "Do you want to stop searching?"));
}

class ScanPageTest : public ::testing::Test {
  protected:
    ScanPageTest() {
        // An empty disk source means the device page lists no machine disks.
        sheet_.Controllers().CompleteDevice().SetDiskSource([](DiskDeviceList&) {});
        sheet_.resize(760, 496);
        // Choosing complete mode and passing the file-type step leaves the sheet on the device
        // page.
        sheet_.Controllers().ModeSelect().SetMode(kModeComplete);
        sheet_.Controllers().ModeSelect().GoNext();
        sheet_.Controllers().TypeOfFile().GoNext();
    }
    ScanPartitionPage* Page() { return static_cast<ScanPartitionPage*>(sheet_.Page(kPageCompleteScan)); }

    keldrin::testing::ScopedTempDir dir_;
    testing::ScriptedPrompts prompts_;
    CWizardSheet sheet_{nullptr};
};

TEST_F(ScanPageTest, TicksHighlightTheLayoutBarAndSubOptionsReachTheCandidate) {
    ScanPageController& scan = sheet_.Controllers().CompleteScan();
    std::unique_ptr<ScanResults> results = testing::MadeUpScan({0.4, 1.0, 0.7}, nullptr);
    // Taken before the results move into the controller; the candidate object itself stays where
    // it is, so the pointer still reaches it.
    auto* second = static_cast<fat::CFATSearchedPartitionInfo*>(results->candidates[1].get());
    scan.SetScanResults(std::move(results), {ScanSourceText::kImage, "disk.img"});
    scan.SetPrevious(&sheet_.Controllers().CompleteDevice());
    scan.Enter();
    ASSERT_EQ(sheet_.CurrentIndex(), kPageCompleteScan);
    EXPECT_EQ(Page()->HeaderText(), "Partitions layout on the disk image \"disk.img\":");

    QTreeWidget* list = Page()->List();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(kColumnPartition), "Partition 1 FAT32");
    EXPECT_EQ(list->topLevelItem(0)->text(kColumnSuggestion), "Low");
    EXPECT_EQ(list->topLevelItem(1)->text(kColumnSuggestion), "High");
    LayoutBar* bar = Page()->Bar();
    ASSERT_EQ(bar->Parts().size(), 3u);
    // Three candidates over 3000 sectors, the third starting at 2000.
    EXPECT_EQ(bar->TotalSectors(), 3000);
    EXPECT_EQ(bar->Parts()[2].firstSector, 2000);
    const auto highlighted = [&] {
        std::vector<bool> out;
        for (const LayoutBar::Part& part : bar->Parts()) out.push_back(part.highlighted);
        return out;
    };
    // Only the candidate suggested High starts highlighted.
    EXPECT_EQ(highlighted(), (std::vector<bool>{false, true, false}));
    list->topLevelItem(2)->setCheckState(kColumnPartition, Qt::Checked);
    list->topLevelItem(1)->setCheckState(kColumnPartition, Qt::Unchecked);
    // The bar follows the ticks, and the controller's IsChecked agrees with the list.
    EXPECT_EQ(highlighted(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(scan.IsChecked(2));
    EXPECT_FALSE(scan.IsChecked(1));

    QCheckBox* fat1 = Page()->SubOptionBox(1, SubOption::kFat1);
    QCheckBox* fat2 = Page()->SubOptionBox(1, SubOption::kFat2);
    ASSERT_TRUE(fat1 && fat2);
    EXPECT_TRUE(fat1->isChecked());
    EXPECT_FALSE(fat2->isChecked());
    // A FAT candidate has no MFT-only box.
    EXPECT_EQ(Page()->SubOptionBox(1, SubOption::kMftOnly), nullptr);
    fat1->setChecked(false);
    fat2->setChecked(true);
    // The found bits stay set; choosing FAT2 over FAT1 adds kUseFAT2.
    EXPECT_EQ(second->flags, fat::kFoundFAT1 | fat::kFoundFAT2 | fat::kUseFAT2);

    std::unique_ptr<CScanPartitionPropertiesDlg> properties = Page()->MakeProperties(1);
    ASSERT_TRUE(properties);
    const std::vector<CSearchedPartitionInfo::PropertyRow> rows = scan.Properties(1);
    // The properties dialog shows the controller's rows in the same order, name then value.
    ASSERT_EQ(properties->List()->topLevelItemCount(), static_cast<int>(rows.size()));
    for (int i = 0; i < properties->List()->topLevelItemCount(); ++i) {
        EXPECT_EQ(properties->List()->topLevelItem(i)->text(0).toStdString(), rows[i].first);
        EXPECT_EQ(properties->List()->topLevelItem(i)->text(1).toStdString(), rows[i].second);
    }
    // An index past the three candidates gives no dialog.
    EXPECT_FALSE(Page()->MakeProperties(7));
}

TEST_F(ScanPageTest, TheRoadThroughTheSheetScansOnItsWorkerAndBuilds) {
    auto* device = static_cast<CCompleteRecoveryPartitionDeviceSelectPage*>(sheet_.Page(kPageCompleteDevice));
    ASSERT_EQ(sheet_.CurrentIndex(), kPageCompleteDevice);
    ASSERT_TRUE(device->OpenImagePath(QString::fromStdString(testing::SampleVolume(dir_.path()).string())));
    ASSERT_EQ(device->List()->topLevelItemCount(), 1);
    device->List()->setCurrentItem(device->List()->topLevelItem(0));
    sheet_.Next();
    ASSERT_EQ(sheet_.CurrentIndex(), kPageCompleteScan);
    // After the scan on the worker the sheet is usable again.
    EXPECT_TRUE(sheet_.isEnabled());
    ASSERT_GE(Page()->List()->topLevelItemCount(), 1);
    // The first found partition is ticked without the user.
    EXPECT_EQ(Page()->List()->topLevelItem(0)->checkState(kColumnPartition), Qt::Checked);
    sheet_.Next();
    EXPECT_EQ(sheet_.CurrentIndex(), kPageFileSelect);
    const std::vector<std::string> names = testing::NamesBelow(sheet_.Controllers().FileSelect().TopRoot());
    EXPECT_NE(std::find(names.begin(), names.end(), "letter-1.txt"), names.end());
    // No information prompt came up anywhere along the way.
    EXPECT_TRUE(prompts_.informed.isEmpty());
}

}  // namespace
}  // namespace keldrin::ui
