// The scan state of the scanning flows across runs: each run is a fresh set of controllers over
// the same data folder, as a new start of the program would be. The first run saves where the
// flows save; the next lists "Previous Recovery...", restores the page reached, removes it,
// exports and imports it, and refuses what cannot be restored.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "engine/state/StateFiles.h"
#include "platform/DataFolder.h"
#include "tests/ui/UiFixtures.h"
#include "ui/controller/CWizardControllers.h"
#include "ui/controller/Messages.h"
#include "ui/pages/CCompleteRecoveryPartitionDeviceSelectPage.h"
#include "ui/pages/CFileSelectPage.h"
#include "ui/pages/CFolderTreeModel.h"
#include "ui/wizard/CWizardSheet.h"

namespace keldrin::ui {
namespace {

namespace fs = std::filesystem;

// One start of the program: its own host and controllers.
struct ProgramRun {
    ProgramRun() {
        controllers.CompleteDevice().SetDiskSource([](DiskDeviceList&) {});
        controllers.LostDisk().SetDiskSource([](DiskDeviceList&) {});
    }
    // The mode page, then the file-type page, to the device page of mode.
    void ToDevicePage(int mode) {
        controllers.ModeSelect().Enter();
        controllers.ModeSelect().SetMode(mode);
        ASSERT_TRUE(controllers.Next(kPageModeSelect));
        ASSERT_TRUE(controllers.Next(kPageTypeOfFile));
    }

    testing::RecordingHost host;
    CWizardControllers controllers{host};
};

std::string Data(const char* name) {
    return platform::DataFile(name);
}

class StateFlowTest : public ::testing::Test {
  protected:
    // The sample NTFS volume as an image of the Complete Recovery page, scanned, one candidate
    // built: the file page. The run stays alive as the program would.
    void CompleteToFilePage(ProgramRun& run, const fs::path& image) {
        run.ToDevicePage(kModeComplete);
        CCompleteRecoveryPartitionDeviceSelectController& device = run.controllers.CompleteDevice();
        ASSERT_TRUE(device.OpenImage(image.string()));
        // The image is listed last, after "Previous Recovery..." when there is one.
        ASSERT_TRUE(device.SelectEntry(static_cast<int>(device.Rows().size()) - 1));
        ASSERT_TRUE(run.controllers.Next(kPageCompleteDevice));
        ASSERT_EQ(run.host.Current(), kPageCompleteScan);
        ASSERT_TRUE(run.controllers.Next(kPageCompleteScan));
        ASSERT_EQ(run.host.Current(), kPageFileSelect);
    }
    // The two-partition disk with its table wiped, searched: the partition page.
    void PartitionToPartitionPage(ProgramRun& run) {
        run.ToDevicePage(kModePartition);
        ASSERT_TRUE(run.controllers.LostDisk().OpenImage(disk_.string()));
        ASSERT_TRUE(run.controllers.LostDisk().SelectEntry(0));
        ASSERT_TRUE(run.controllers.Next(kPageLostDisk));
        ASSERT_EQ(run.host.Current(), kPageLostPartition);
    }
    fs::path LostDisk() {
        disk_ = testing::TwoPartitionDisk(dir_.path());
        std::fstream(disk_, std::ios::in | std::ios::out | std::ios::binary)
            .write(std::string(512, '\0').data(), 512);
        return disk_;
    }

    keldrin::testing::ScopedTempDir dir_;
    fs::path disk_;
};

TEST_F(StateFlowTest, CompleteRecoveryComesBackOnItsFilePageInTheNextRun) {
    const fs::path image = testing::SampleVolume(dir_.path());
    std::vector<std::string> names;
    uint32_t files = 0;
    {
        ProgramRun first;
        CompleteToFilePage(first, image);
        // The tree was saved under its dialog, the scan before it without one.
        EXPECT_EQ(first.host.stateSaves, 1);
        names = testing::NamesBelow(first.controllers.FileSelect().TopRoot());
        files = first.controllers.FileSelect().Statistics().files;
        ASSERT_FALSE(names.empty());
        EXPECT_TRUE(fs::exists(Data("cmptmp.rdf")));
        EXPECT_FALSE(fs::exists(Data("cmplast.rdf")));
    }
    ProgramRun second;
    second.ToDevicePage(kModeComplete);
    CCompleteRecoveryPartitionDeviceSelectController& device = second.controllers.CompleteDevice();
    // The image is not open in this run: the only row is the previous recovery.
    ASSERT_EQ(device.Rows().size(), 1u);
    EXPECT_EQ(device.Rows()[0].device, "Previous Recovery...");
    EXPECT_EQ(device.Rows()[0].icon, kIconPrevious);
    EXPECT_EQ(device.Rows()[0].information, "Results for \nImage File \"" + image.filename().string() + "\"");
    EXPECT_TRUE(fs::exists(Data("cmplast.rdf")));
    ASSERT_TRUE(device.SelectEntry(0));
    EXPECT_TRUE(device.IsPreviousSelected());
    EXPECT_TRUE(second.controllers.Next(kPageCompleteDevice));
    EXPECT_EQ(second.host.stateRestores, 1);
    EXPECT_TRUE(second.host.messages.empty());
    ASSERT_EQ(second.host.Current(), kPageFileSelect);
    CFileSelectController& filePage = second.controllers.FileSelect();
    EXPECT_EQ(testing::NamesBelow(filePage.TopRoot()), names);
    EXPECT_EQ(filePage.Statistics().files, files);
    // The restored tree is not saved again, and its files are read from the image opened anew.
    EXPECT_EQ(second.host.stateSaves, 0);
    ASSERT_NE(filePage.GetDevice(), nullptr);
    EXPECT_EQ(filePage.GetDevice()->GetTotalSectors(), static_cast<int64_t>(fs::file_size(image) / 512));
    EXPECT_EQ(device.Rows().back().device, "Image File, " + image.filename().string() + "  (NTFS)");
    // The chain is linked as in the saved flow: Back leads to the restored scan page.
    EXPECT_EQ(filePage.GetPrevious(), &second.controllers.CompleteScan());
    second.controllers.Back(kPageFileSelect);
    EXPECT_EQ(second.host.Current(), kPageCompleteScan);
    EXPECT_TRUE(second.controllers.CompleteScan().HasResults());
    EXPECT_EQ(second.controllers.CompleteScan().Source().name, image.filename().string());
}

// Every field of the scan page's rows, for comparing two scans.
std::vector<std::string> RowTexts(const std::vector<CandidateRow>& rows) {
    std::vector<std::string> texts;
    for (const CandidateRow& r : rows)
        texts.push_back(r.title + "|" + r.size + "|" + std::to_string(static_cast<int>(r.suggestion)) + "|" +
                        std::to_string(r.filesMatch) + "|" + std::to_string(r.foldersMatch) + "|" +
                        std::to_string(r.firstSector) + "|" + std::to_string(r.sectorCount));
    return texts;
}

// The program stopped during a scan (a crash, the power): the next run offers the scan, and Next
// goes on from its last checkpoint to the results of a scan that never stopped.
TEST_F(StateFlowTest, AScanTheProgramDidNotLiveToFinishGoesOnInTheNextRun) {
    const fs::path image = testing::SampleVolume(dir_.path());
    std::vector<std::string> rows;
    std::vector<std::string> names;
    int blocks = 0;
    {
        ProgramRun whole;
        CompleteToFilePage(whole, image);
        rows = RowTexts(whole.controllers.CompleteScan().Rows());
        names = testing::NamesBelow(whole.controllers.FileSelect().TopRoot());
        blocks = whole.host.scanBlocks;
    }
    ASSERT_GT(blocks, 8);
    fs::remove(Data("cmptmp.rdf"));
    const fs::path died = dir_.path() / "died.rdf";
    {
        ProgramRun first;
        first.ToDevicePage(kModeComplete);
        CCompleteRecoveryPartitionDeviceSelectController& device = first.controllers.CompleteDevice();
        device.SetCheckpointPolicy({300, 2 * kScanBlockSectors});
        // What the temporary file held at the moment the program died, six blocks in.
        first.host.scanCancelAfter = 6;
        first.host.afterScan = [&] {
            fs::copy_file(Data("cmptmp.rdf"), died, fs::copy_options::overwrite_existing);
        };
        ASSERT_TRUE(device.OpenImage(image.string()));
        ASSERT_TRUE(device.SelectEntry(static_cast<int>(device.Rows().size()) - 1));
        first.controllers.Next(kPageCompleteDevice);
    }
    fs::copy_file(died, Data("cmptmp.rdf"), fs::copy_options::overwrite_existing);

    ProgramRun second;
    second.ToDevicePage(kModeComplete);
    CCompleteRecoveryPartitionDeviceSelectController& device = second.controllers.CompleteDevice();
    ASSERT_FALSE(device.Rows().empty());
    EXPECT_EQ(device.Rows()[0].device, "Previous Recovery...");
    ASSERT_TRUE(device.SelectEntry(0));
    ASSERT_TRUE(second.controllers.Next(kPageCompleteDevice));
    EXPECT_TRUE(second.host.messages.empty());
    ASSERT_EQ(second.host.Current(), kPageCompleteScan);
    // The scan went on from where it had been, not from the start.
    EXPECT_GT(second.host.scanBlocks, 0);
    EXPECT_LT(second.host.scanBlocks, blocks);
    EXPECT_EQ(RowTexts(second.controllers.CompleteScan().Rows()), rows);
    ASSERT_TRUE(second.controllers.Next(kPageCompleteScan));
    ASSERT_EQ(second.host.Current(), kPageFileSelect);
    EXPECT_EQ(testing::NamesBelow(second.controllers.FileSelect().TopRoot()), names);
}

TEST_F(StateFlowTest, PartitionRecoveryComesBackOnThePageItReached) {
    LostDisk();
    struct Case {
        const char* name;
        std::function<void(ProgramRun&)> go;  // from the partition page
        int page;                             // reached, and restored in the next run
    };
    const Case cases[] = {
        {"partition page", [](ProgramRun&) {}, kPageLostPartition},
        {"file page of a lost partition",
         [](ProgramRun& run) {
             ASSERT_TRUE(run.controllers.LostPartition().SelectEntry(1));
             ASSERT_TRUE(run.controllers.Next(kPageLostPartition));
         },
         kPageFileSelect},
        {"scan page of the whole disk",
         [](ProgramRun& run) {
             run.controllers.LostPartition().SetFullScan(true);
             ASSERT_TRUE(run.controllers.Next(kPageLostPartition));
         },
         kPageLostScan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int64_t> starts;
        std::vector<std::string> names;
        std::vector<std::string> candidates;
        {
            ProgramRun first;
            PartitionToPartitionPage(first);
            c.go(first);
            ASSERT_EQ(first.host.Current(), c.page);
            for (const FoundPartition& p : first.controllers.LostPartition().Partitions())
                starts.push_back(p.startSector);
            names = testing::NamesBelow(first.controllers.FileSelect().TopRoot());
            for (const CandidateRow& row : first.controllers.LostScan().Rows())
                candidates.push_back(row.typeName + "@" + std::to_string(row.firstSector));
        }
        ProgramRun second;
        second.ToDevicePage(kModePartition);
        CLostRecoveryDiskDeviceSelectController& diskPage = second.controllers.LostDisk();
        ASSERT_TRUE(diskPage.HasPreviousRow());
        EXPECT_EQ(diskPage.Rows()[0].information, "Results for \nImage File \"two-partitions.img\"");
        ASSERT_TRUE(diskPage.SelectEntry(0));
        second.controllers.Next(kPageLostDisk);
        EXPECT_TRUE(second.host.messages.empty());
        ASSERT_EQ(second.host.Current(), c.page);
        std::vector<int64_t> restoredStarts;
        for (const FoundPartition& p : second.controllers.LostPartition().Partitions())
            restoredStarts.push_back(p.startSector);
        EXPECT_EQ(restoredStarts, starts);
        EXPECT_EQ(testing::NamesBelow(second.controllers.FileSelect().TopRoot()), names);
        std::vector<std::string> restoredCandidates;
        for (const CandidateRow& row : second.controllers.LostScan().Rows())
            restoredCandidates.push_back(row.typeName + "@" + std::to_string(row.firstSector));
        EXPECT_EQ(restoredCandidates, candidates);
        if (c.page == kPageFileSelect) {
            // The files of the rebuilt partition are read through its window on the disk again.
            CFileSelectController& files = second.controllers.FileSelect();
            EXPECT_EQ(files.GetDeviceSource().kind, 2);
            EXPECT_EQ(files.GetDevice(), second.controllers.LostPartition().Partitions()[1].device.get());
        }
        if (c.page == kPageLostScan) {
            EXPECT_EQ(second.controllers.LostScan().GetPrevious(), &second.controllers.LostPartition());
            EXPECT_EQ(second.controllers.LostScan().TotalSectors(),
                      static_cast<int64_t>(fs::file_size(disk_) / 512));
        }
        // The next case starts without the files of this one.
        fs::remove(Data("losttmp.rdf"));
        fs::remove(Data("lostlast.rdf"));
    }
}

TEST_F(StateFlowTest, AFlowThatEndsOnTheDevicePageOffersNothing) {
    const fs::path image = testing::SampleVolume(dir_.path());
    {
        ProgramRun first;
        first.ToDevicePage(kModeComplete);
        ASSERT_TRUE(first.controllers.CompleteDevice().OpenImage(image.string()));
        ASSERT_TRUE(first.controllers.CompleteDevice().SelectEntry(0));
        ASSERT_TRUE(first.controllers.Next(kPageCompleteDevice));
        ASSERT_EQ(first.host.Current(), kPageCompleteScan);
        // Back to the devices: the step marker says the flow went no further.
        first.controllers.Back(kPageCompleteScan);
        ASSERT_EQ(first.host.Current(), kPageCompleteDevice);
    }
    ProgramRun second;
    second.ToDevicePage(kModeComplete);
    EXPECT_FALSE(second.controllers.CompleteDevice().HasPreviousRow());
    EXPECT_FALSE(fs::exists(Data("cmplast.rdf")));
}

TEST_F(StateFlowTest, RemoveDeletesThePreviousRecovery) {
    const fs::path image = testing::SampleVolume(dir_.path());
    {
        ProgramRun first;
        CompleteToFilePage(first, image);
    }
    {
        ProgramRun second;
        second.ToDevicePage(kModeComplete);
        CCompleteRecoveryPartitionDeviceSelectController& device = second.controllers.CompleteDevice();
        ASSERT_TRUE(device.HasPreviousRow());
        ASSERT_TRUE(device.SelectEntry(0));
        ASSERT_TRUE(device.DeletePreviousState());
        EXPECT_FALSE(device.HasPreviousRow());
        EXPECT_FALSE(device.IsPreviousSelected());
        EXPECT_FALSE(fs::exists(Data("cmplast.rdf")));
        // Only the "last" file goes: an image row is no previous recovery.
        ASSERT_TRUE(device.OpenImage(image.string()));
        ASSERT_TRUE(device.SelectEntry(0));
        EXPECT_FALSE(device.DeletePreviousState());
    }
    ProgramRun third;
    third.ToDevicePage(kModeComplete);
    EXPECT_FALSE(third.controllers.CompleteDevice().HasPreviousRow());
}

TEST_F(StateFlowTest, AnExportedStateIsImportedIntoAnEmptyDataFolder) {
    const fs::path image = testing::SampleVolume(dir_.path());
    const fs::path bundle = dir_.path() / "results";
    std::vector<std::string> names;
    {
        ProgramRun first;
        CompleteToFilePage(first, image);
        CFileSelectController& files = first.controllers.FileSelect();
        EXPECT_TRUE(files.CanExport());
        EXPECT_EQ(files.DefaultExportName().size(), std::string("2026-01-31_23_59_KPX_CR.rsf").size());
        EXPECT_TRUE(files.DefaultExportName().ends_with("_KPX_CR.rsf"));
        ASSERT_TRUE(files.ExportState(bundle.string()));
        EXPECT_EQ(first.host.messages, std::vector<std::string>{msg::kExported});
        names = testing::NamesBelow(files.TopRoot());
        // A folder that cannot be written says so.
        EXPECT_FALSE(files.ExportState((dir_.path() / "missing" / "x.rsf").string()));
        EXPECT_EQ(first.host.messages.back(), msg::kExportFailed);
    }
    // ".rsf" was added to the name.
    ASSERT_TRUE(fs::exists(fs::path(bundle.string() + ".rsf")));
    const char* old = getenv("KELDRIN_HOME");
    const std::string saved = old ? old : "";
    const fs::path empty = dir_.path() / "other-home";
    fs::create_directories(empty);
    setenv("KELDRIN_HOME", empty.c_str(), 1);
    ProgramRun second;
    second.ToDevicePage(kModeComplete);
    CCompleteRecoveryPartitionDeviceSelectController& device = second.controllers.CompleteDevice();
    EXPECT_FALSE(device.HasPreviousRow());
    // A file that is no bundle is refused.
    const fs::path junk = dir_.path() / "junk.rsf";
    std::ofstream(junk) << "not a bundle";
    EXPECT_FALSE(device.ImportState(junk.string()));
    EXPECT_EQ(second.host.messages, std::vector<std::string>{msg::kInvalidBundle});
    EXPECT_FALSE(device.HasPreviousRow());
    ASSERT_TRUE(device.ImportState(bundle.string() + ".rsf"));
    ASSERT_TRUE(device.HasPreviousRow());
    ASSERT_TRUE(device.SelectEntry(0));
    second.controllers.Next(kPageCompleteDevice);
    ASSERT_EQ(second.host.Current(), kPageFileSelect);
    EXPECT_EQ(testing::NamesBelow(second.controllers.FileSelect().TopRoot()), names);
    setenv("KELDRIN_HOME", saved.c_str(), 1);
}

TEST_F(StateFlowTest, WhatCannotBeRestoredSaysSoAndStaysOnTheDevicePage) {
    struct Case {
        const char* name;
        bool rawImage;                                // scanned through Ctrl+O rather than listed
        std::function<void(const fs::path&)> damage;  // to the last file, or the image
    };
    const Case cases[] = {
        {"sections cut off", false, [](const fs::path&) { fs::resize_file(Data("cmplast.rdf"), 124 + 200); }},
        {"image gone", false, [](const fs::path& image) { fs::remove(image); }},
        {"raw image of Ctrl+O", true, [](const fs::path&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path image = testing::SampleVolume(dir_.path());
        {
            ProgramRun first;
            if (c.rawImage) {
                first.ToDevicePage(kModeComplete);
                ASSERT_TRUE(first.controllers.CompleteDevice().OpenRawImage(image.string()));
                ASSERT_EQ(first.host.Current(), kPageCompleteScan);
            } else {
                CompleteToFilePage(first, image);
            }
        }
        ProgramRun second;
        second.ToDevicePage(kModeComplete);
        CCompleteRecoveryPartitionDeviceSelectController& device = second.controllers.CompleteDevice();
        c.damage(image);
        device.RefreshDevices();
        ASSERT_TRUE(device.HasPreviousRow());
        ASSERT_TRUE(device.SelectEntry(0));
        EXPECT_FALSE(second.controllers.Next(kPageCompleteDevice));
        EXPECT_EQ(second.host.messages, std::vector<std::string>{msg::kRestoreFailed});
        EXPECT_EQ(second.host.Current(), kPageCompleteDevice);
        // What was restored before the failure is let go.
        EXPECT_FALSE(second.controllers.CompleteScan().HasResults());
        EXPECT_FALSE(second.controllers.FileSelect().Tree());
        EXPECT_EQ(device.GetDeviceSource().object, nullptr);
        fs::remove(Data("cmptmp.rdf"));
        fs::remove(Data("cmplast.rdf"));
    }
}

// The window's side: the device page shows the row, and the file page's "Export" is there only
// for the scanning flows.
TEST_F(StateFlowTest, TheSheetListsThePreviousRecoveryRowFirst) {
    const fs::path image = testing::SampleVolume(dir_.path());
    {
        ProgramRun first;
        CompleteToFilePage(first, image);
    }
    // A box the sheet shows is answered here, never left open.
    testing::ScriptedPrompts prompts;
    CWizardSheet sheet(nullptr);
    CWizardControllers& c = sheet.Controllers();
    c.CompleteDevice().SetDiskSource([](DiskDeviceList&) {});
    c.ModeSelect().Enter();
    c.ModeSelect().SetMode(kModeComplete);
    ASSERT_TRUE(c.Next(kPageModeSelect));
    ASSERT_TRUE(c.Next(kPageTypeOfFile));
    auto* page = static_cast<CCompleteRecoveryPartitionDeviceSelectPage*>(sheet.Page(kPageCompleteDevice));
    ASSERT_EQ(page->List()->topLevelItemCount(), 1);
    QTreeWidgetItem* row = page->List()->topLevelItem(0);
    EXPECT_EQ(row->text(0), "Previous Recovery...");
    EXPECT_EQ(row->text(2),
              "Results for Image File \"" + QString::fromStdString(image.filename().string()) + "\"");
    page->List()->setCurrentItem(row);
    EXPECT_TRUE(c.CompleteDevice().IsPreviousSelected());
    sheet.Next();
    ASSERT_EQ(sheet.CurrentIndex(), kPageFileSelect);
    auto* files = static_cast<CFileSelectPage*>(sheet.Page(kPageFileSelect));
    EXPECT_FALSE(files->ExportButton()->isHidden());
    EXPECT_GT(files->FolderModel()->rowCount({}), 0);
    EXPECT_TRUE(prompts.informed.isEmpty());
}

}  // namespace
}  // namespace keldrin::ui
