// The device pages over the corpus's dynamic-disk set opened from its ten images: every volume listed
// with its kind and size, a RAID-5 set without one disk marked and its test.txt read byte for byte
// (through the Deleted File Recovery page's build and through a Complete Recovery scan), one disk
// of a set opened alone, and the German words of the rows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <fstream>

#include "engine/output/RecoverJobs.h"
#include "tests/dynamic/DynamicCorpusSet.h"
#include "tests/ui/UiFixtures.h"
#include "ui/controller/CWizardControllers.h"
#include "ui/controller/DeviceRows.h"
#include "ui/controller/EntryTreeBuilder.h"
#include "ui/controller/Format.h"
#include "ui/controller/Messages.h"
#include "ui/pages/CDeleteRecoveryPartitionDeviceSelectPage.h"
#include "ui/wizard/CWizardSheet.h"

namespace keldrin::ui {
namespace {

using keldrin::testing::DynamicSetDir;
using keldrin::testing::DynamicSetImages;
using keldrin::testing::ExpectedVolumes;

// The set's images, but for those named in without.
QStringList SetImages(const std::vector<std::string>& without = {}) {
    QStringList paths;
    for (const std::string& name : DynamicSetImages())
        if (std::find(without.begin(), without.end(), name) == without.end())
            paths << QString::fromStdString((DynamicSetDir() / name).string());
    return paths;
}

std::vector<std::string> SetPaths(const std::vector<std::string>& without = {}) {
    std::vector<std::string> out;
    for (const QString& path : SetImages(without)) out.push_back(path.toStdString());
    return out;
}

// The file named name below root, depth first; null when there is none.
CFileNode* FindFile(CFileNode* root, const std::string& name) {
    for (CFileNode* child = root ? root->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
        if (child->GetProperties() && name == child->GetProperties()->GetName()) return child;
        if (CFileNode* found = FindFile(child, name)) return found;
    }
    return nullptr;
}

// The file's bytes as the engine writes them from device.
std::string Recovered(IStorageDevice* device, CFileNode* file, const std::filesystem::path& folder) {
    testing::CountingRecoverCallback callback;
    const std::filesystem::path path = folder / "test.txt";
    if (!output::RecoverSingleFile(&callback, device, file, path.string(), false)) return "(not written)";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DiskSetPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (DynamicSetDir().empty()) GTEST_SKIP() << "the corpus's dynamic-disk set is not there";
        sheet_.Controllers().DeleteDevice().SetDiskSource([](DiskDeviceList&) {});
        sheet_.resize(760, 496);
        sheet_.Controllers().ModeSelect().SetMode(kModeDeletedFile);
        sheet_.Controllers().ModeSelect().GoNext();
        sheet_.Controllers().TypeOfFile().GoNext();
        ASSERT_EQ(sheet_.CurrentIndex(), kPageDeleteDevice);
    }
    CDeleteRecoveryPartitionDeviceSelectPage* Page() {
        return static_cast<CDeleteRecoveryPartitionDeviceSelectPage*>(sheet_.Page(kPageDeleteDevice));
    }
    // The row of the list whose device text starts with start, -1 when none does.
    int RowStarting(const QString& start) {
        for (int i = 0; i < Page()->List()->topLevelItemCount(); ++i)
            if (Page()->List()->topLevelItem(i)->text(0).startsWith(start)) return i;
        return -1;
    }

    keldrin::testing::ScopedTempDir dir_;
    testing::ScriptedPrompts prompts_;
    CWizardSheet sheet_{nullptr};
};

TEST_F(DiskSetPageTest, EveryVolumeOfTheSetIsListedWithItsKindAndSize) {
    ASSERT_TRUE(Page()->OpenDiskSetPaths(SetImages()));
    EXPECT_TRUE(prompts_.informed.isEmpty()) << prompts_.informed.join("; ").toStdString();
    // The six volumes alone: the partitions holding the disks' database are no file systems.
    ASSERT_EQ(Page()->List()->topLevelItemCount(), 6);
    for (const keldrin::testing::ExpectedVolume& v : ExpectedVolumes()) {
        SCOPED_TRACE(v.name);
        const int row = RowStarting(QString("Disk Set, %1  (").arg(v.name));
        ASSERT_GE(row, 0);
        const QTreeWidgetItem* item = Page()->List()->topLevelItem(row);
        EXPECT_EQ(item->text(0), QString("Disk Set, %1  (NTFS, %2)").arg(v.name, v.kind));
        EXPECT_EQ(item->text(1).toStdString(), FormatSectors(v.sectors));
        // The label, then the member images.
        EXPECT_TRUE(item->text(2).startsWith(QString(v.label) + ", ")) << item->text(2).toStdString();
        for (const std::string& image : v.images)
            EXPECT_TRUE(item->text(2).contains(QString::fromStdString(image))) << image;
    }
    // Delete Image takes the whole set off the list.
    Page()->List()->setCurrentItem(Page()->List()->topLevelItem(0));
    ASSERT_TRUE(sheet_.Controllers().DeleteDevice().IsImageEntry());
    Page()->DeleteImage();
    EXPECT_EQ(Page()->List()->topLevelItemCount(), 0);
}

TEST_F(DiskSetPageTest, ARaid5SetWithoutOneDiskIsMarkedAndItsFileReadWhole) {
    for (const char* missing :
         {"ldm-2003r2-raid5-1.img", "ldm-2003r2-raid5-2.img", "ldm-2003r2-raid5-3.img"}) {
        SCOPED_TRACE(missing);
        sheet_.Controllers().DeleteDevice().RefreshDevices();
        ASSERT_TRUE(Page()->OpenDiskSetPaths(SetImages({missing})));
        const int row = RowStarting("Disk Set, Raid1  (");
        ASSERT_GE(row, 0);
        EXPECT_EQ(Page()->List()->topLevelItem(row)->text(0),
                  "Disk Set, Raid1  (NTFS, RAID-5) (member missing)");
        EXPECT_EQ(Page()->List()->topLevelItem(row)->text(1).toStdString(), FormatSectors(192512));
        EXPECT_TRUE(Page()->List()->topLevelItem(row)->text(2).contains("missing disk "));
        // The other volumes have all their disks.
        EXPECT_EQ(RowStarting("Disk Set, Volume1  (NTFS, Simple)") >= 0, true);
        Page()->List()->setCurrentItem(Page()->List()->topLevelItem(row));
        VolumeEntry* entry = const_cast<VolumeEntry*>(sheet_.Controllers().DeleteDevice().SelectedEntry());
        ASSERT_NE(entry, nullptr);
        // The mode's own build reads the volume through parity; test.txt is a live file, which the
        // mode's view of deleted files leaves out, so it is taken from the whole tree.
        testing::RecordingHost host;
        TreeOwner<CFileSystemNode> tree;
        host.RunBuild([&](IDIRBuildCallback& callback) { tree = BuildEntryTree(*entry, callback); });
        ASSERT_TRUE(tree);
        CFileNode* file = FindFile(tree.get(), "test.txt");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(Recovered(entry->device.get(), file, dir_.path()), "Filesystem test");
        Page()->DeleteImage();
    }
}

TEST_F(DiskSetPageTest, OneDiskAloneListsWhatItCanGiveAndNamesTheSetOtherwise) {
    // A simple volume's disk holds all of it; half a mirror reads as the mirror, marked.
    ASSERT_TRUE(Page()->OpenImagePath(
        QString::fromStdString((DynamicSetDir() / "ldm-2003r2-simple-1.img").string())));
    ASSERT_TRUE(Page()->OpenImagePath(
        QString::fromStdString((DynamicSetDir() / "ldm-2003r2-mirrored-2.img").string())));
    ASSERT_EQ(Page()->List()->topLevelItemCount(), 2);
    EXPECT_EQ(Page()->List()->topLevelItem(0)->text(0), "Disk Set, Volume1  (NTFS, Simple)");
    EXPECT_EQ(Page()->List()->topLevelItem(1)->text(0), "Disk Set, Volume3  (NTFS, Mirror) (member missing)");
    // One disk of three of a RAID-5 set gives nothing: the message says to open the whole set.
    EXPECT_FALSE(
        Page()->OpenImagePath(QString::fromStdString((DynamicSetDir() / "ldm-2003r2-raid5-1.img").string())));
    EXPECT_EQ(prompts_.informed, QStringList{QString(msg::kOpenWithItsSet)});
    EXPECT_EQ(Page()->List()->topLevelItemCount(), 2);
    // A set with an image that cannot be read is not opened in part.
    prompts_.informed.clear();
    EXPECT_FALSE(
        Page()->OpenDiskSetPaths(SetImages() << QString::fromStdString((dir_.path() / "gone.img").string())));
    EXPECT_EQ(prompts_.informed, QStringList{QString(msg::kImageNotReadable)});
    EXPECT_EQ(Page()->List()->topLevelItemCount(), 2);
}

TEST_F(DiskSetPageTest, AMemberCutShortIsMarked) {
    const std::filesystem::path cut = dir_.path() / "ldm-2003r2-spanned-1.img";
    std::filesystem::copy_file(DynamicSetDir() / "ldm-2003r2-spanned-1.img", cut);
    std::filesystem::resize_file(cut, 25 << 20);
    QStringList paths = SetImages({"ldm-2003r2-spanned-1.img"});
    paths << QString::fromStdString(cut.string());
    ASSERT_TRUE(Page()->OpenDiskSetPaths(paths));
    EXPECT_GE(RowStarting("Disk Set, Volume2  (NTFS, Spanned) (member cut short)"), 0);
    EXPECT_GE(RowStarting("Disk Set, Volume1  (NTFS, Simple)"), 0);
}

TEST_F(DiskSetPageTest, TheRowsSpeakGerman) {
    QTranslator german;
    ASSERT_TRUE(german.load(":/i18n/keldrin_de.qm"));
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    ASSERT_TRUE(Page()->OpenDiskSetPaths(SetImages({"ldm-2003r2-mirrored-1.img"})));
    EXPECT_GE(RowStarting(QString::fromUtf8("Datenträgersatz, Volume3  (NTFS, Spiegelung) (Mitglied fehlt)")),
              0);
    EXPECT_GE(RowStarting(QString::fromUtf8("Datenträgersatz, Volume2  (NTFS, Übergreifend)")), 0);
    EXPECT_GE(RowStarting(QString::fromUtf8("Datenträgersatz, Raid1  (NTFS, RAID-5)")), 0);
    const int mirror = RowStarting(QString::fromUtf8("Datenträgersatz, Volume3"));
    ASSERT_GE(mirror, 0);
    EXPECT_TRUE(
        Page()->List()->topLevelItem(mirror)->text(2).contains(QString::fromUtf8("; fehlender Datenträger ")))
        << Page()->List()->topLevelItem(mirror)->text(2).toStdString();
    for (const char* text :
         {msg::kOpenWithItsSet, kMemberMissing, kMemberCutShort, kMissingDisk, "Simple", "Striped"})
        EXPECT_NE(Tr(text), QString::fromUtf8(text)) << text;
    QCoreApplication::removeTranslator(&german);
}

// The machine's own dynamic volumes are rows like its partitions, with the same kind and marks.
TEST(DynamicVolumeRowTest, KindAndMarksFollowTheFileSystem) {
    struct Case {
        int kind;
        const char* dynamicKind;
        bool missing;
        bool cut;
        const char* text;
    } cases[] = {
        {kVolumeKindBasic, "", false, false, "/data : DATA  (NTFS)"},
        {kVolumeKindDynamic, "Spanned", false, false, "/data : DATA  (NTFS, Spanned)"},
        {kVolumeKindDynamic, "RAID-5", true, false, "/data : DATA  (NTFS, RAID-5) (member missing)"},
        {kVolumeKindDynamic, "Mirror", true, true,
         "/data : DATA  (NTFS, Mirror) (member missing) (member cut short)"},
    };
    for (const Case& c : cases) {
        VolumeEntry entry;
        entry.kind = c.kind;
        entry.dynamicKind = c.dynamicKind;
        entry.memberMissing = c.missing;
        entry.memberCutShort = c.cut;
        entry.fileSystemType = kFsNtfs;
        entry.mountPoint = "/data";
        entry.label = "DATA";
        const DeviceRow row = VolumeRow(entry);
        EXPECT_EQ(row.device, c.text);
        EXPECT_EQ(row.dynamic, c.kind == kVolumeKindDynamic) << c.text;
    }
}

// The other two device pages take a set through the same call the dialog feeds.
class DiskSetControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (DynamicSetDir().empty()) GTEST_SKIP() << "the corpus's dynamic-disk set is not there";
        controllers_.CompleteDevice().SetDiskSource([](DiskDeviceList&) {});
        controllers_.LostDisk().SetDiskSource([](DiskDeviceList&) {});
    }
    keldrin::testing::ScopedTempDir dir_;
    testing::RecordingHost host_;
    CWizardControllers controllers_{host_};
};

TEST_F(DiskSetControllerTest, CompleteRecoveryScansAVolumeOfTheSetWithoutOneDisk) {
    controllers_.ModeSelect().Enter();
    controllers_.ModeSelect().SetMode(kModeComplete);
    ASSERT_TRUE(controllers_.Next(kPageModeSelect));
    ASSERT_TRUE(controllers_.Next(kPageTypeOfFile));
    CCompleteRecoveryPartitionDeviceSelectController& page = controllers_.CompleteDevice();
    ASSERT_TRUE(page.OpenDiskSet(SetPaths({"ldm-2003r2-raid5-3.img"})));
    const std::vector<DeviceRow>& rows = page.Rows();
    ASSERT_EQ(rows.size(), 6u);
    int raid = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].device == "Disk Set, Raid1  (NTFS, RAID-5) (member missing)") raid = static_cast<int>(i);
    ASSERT_GE(raid, 0);
    ASSERT_TRUE(page.SelectEntry(raid));
    ASSERT_TRUE(controllers_.Next(kPageCompleteDevice));
    ASSERT_EQ(host_.Current(), kPageCompleteScan);
    ScanPageController& scan = controllers_.CompleteScan();
    EXPECT_EQ(scan.Source().name, "Disk Set, Raid1  (NTFS, RAID-5) (member missing)");
    ASSERT_FALSE(scan.Rows().empty());
    EXPECT_EQ(scan.Rows()[0].typeName, "NTFS");
    EXPECT_EQ(scan.Rows()[0].firstSector, 0);
    ASSERT_TRUE(controllers_.Next(kPageCompleteScan));
    ASSERT_EQ(host_.Current(), kPageFileSelect);
    CFileSelectController& files = controllers_.FileSelect();
    CFileNode* file = FindFile(files.TopRoot(), "test.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Recovered(files.GetDevice(), file, dir_.path()), "Filesystem test");
}

TEST_F(DiskSetControllerTest, PartitionRecoveryListsEachImageWithTheVolumesOnIt) {
    controllers_.ModeSelect().Enter();
    controllers_.ModeSelect().SetMode(kModePartition);
    ASSERT_TRUE(controllers_.Next(kPageModeSelect));
    ASSERT_TRUE(controllers_.Next(kPageTypeOfFile));
    CLostRecoveryDiskDeviceSelectController& page = controllers_.LostDisk();
    ASSERT_EQ(host_.Current(), kPageLostDisk);
    ASSERT_TRUE(page.OpenDiskSet(SetPaths()));
    // The same set again lists nothing twice.
    ASSERT_TRUE(page.OpenDiskSet(SetPaths()));
    const std::vector<DeviceRow>& rows = page.Rows();
    ASSERT_EQ(rows.size(), 10u);
    const std::map<std::string, std::string> expected = {
        {"Image File, ldm-2003r2-raid5-2.img", "* : Raid5  (NTFS, RAID-5)"},
        {"Image File, ldm-2003r2-striped-1.img",
         "* : Spanned2  (NTFS, Spanned)\n* : Striped  (NTFS, Striped)"},
        {"Image File, ldm-2003r2-mirrored-1.img", "* : Mirrored  (NTFS, Mirror)"},
    };
    int seen = 0;
    for (const DeviceRow& row : rows) {
        const auto it = expected.find(row.device);
        if (it == expected.end()) continue;
        ++seen;
        EXPECT_EQ(row.information, it->second) << row.device;
        EXPECT_TRUE(row.dynamic);
    }
    EXPECT_EQ(seen, 3);
    // Removing one disk of the set drops the names of the volumes that read it.
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        if (rows[static_cast<size_t>(i)].device == "Image File, ldm-2003r2-striped-2.img")
            page.SelectEntry(i);
    ASSERT_TRUE(page.DeleteImage());
    for (const DeviceRow& row : page.Rows()) {
        if (row.device == "Image File, ldm-2003r2-striped-1.img") {
            EXPECT_EQ(row.information, (DynamicSetDir() / "ldm-2003r2-striped-1.img").string());
        }
    }
}

}  // namespace
}  // namespace keldrin::ui
