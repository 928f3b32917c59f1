// Found files as the window names and describes them: the RAW catalogue's type names in the chosen
// language, the rest as found, and what "Properties" tells of a file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <QTreeWidget>
#include <cstring>
#include <set>
#include <string>

#include "engine/devices/Volume.h"
#include "engine/fat/FATFileProperties.h"
#include "engine/model/FileTime.h"
#include "engine/model/FileTree.h"
#include "engine/raw/RAWFileProperties.h"
#include "engine/raw/RawFileType.h"
#include "ui/app/ShownNames.h"
#include "ui/controller/FileCells.h"
#include "ui/dialogs/CAdvanceSettingMasterDlg.h"
#include "ui/dialogs/CPropertiesDlg.h"
#include "ui/pages/CFileListModel.h"
#include "ui/pages/CFolderTreeModel.h"

namespace keldrin::ui {
namespace {

constexpr int kJpegType = 33;

// The German texts installed for one test.
class InGerman {
  public:
    InGerman() {
        loaded_ = german_.load(":/i18n/keldrin_de.qm") && QCoreApplication::installTranslator(&german_);
    }
    ~InGerman() { QCoreApplication::removeTranslator(&german_); }
    bool Loaded() const { return loaded_; }

  private:
    QTranslator german_;
    bool loaded_ = false;
};

TEST(ShownNames, EveryBuiltInTypeOfTheCatalogueHasItsGermanName) {
    // The window's list is the catalogue's: a type added to the engine without a translation fails here.
    std::set<std::string> listed;
    for (const char* description : TranslatedRawTypeDescriptions()) listed.insert(description);
    std::set<std::string> catalogue;
    for (int type = 1; type < kRawBuiltInTypeCount; ++type) catalogue.insert(RawFileType::Description(type));
    EXPECT_EQ(listed, catalogue);

    InGerman german;
    ASSERT_TRUE(german.Loaded());
    for (int type = 1; type < kRawBuiltInTypeCount; ++type) {
        const QString shown = RawTypeName(type);
        EXPECT_FALSE(shown.isEmpty()) << type;
        EXPECT_NE(shown, QString::fromUtf8(RawFileType::Description(type))) << RawFileType::Description(type);
    }
    EXPECT_EQ(RawTypeName(kJpegType), "JPEG-Bild");
    // The user's own types keep their script's words; an unknown index has no name.
    const int own = RawFileType::AddCustomType("SQLITE", "Bitmap file");
    ASSERT_GE(own, kFirstCustomRawType);
    EXPECT_EQ(RawTypeName(own), "Bitmap file");
    RawFileType::ClearCustomTypes();
    EXPECT_EQ(RawTypeName(kRawBuiltInTypeCount), "");

    // The option dialog's type tree, with the extension as it was.
    CAdvanceSettingMasterDlg options(true, nullptr);
    bool found = false;
    for (int g = 0; g < options.RawTypeTree()->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = options.RawTypeTree()->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            found |= group->child(i)->text(0) == "JPEG-Bild(.jpg.jpeg)";
    }
    EXPECT_TRUE(found);
}

TEST(ShownNames, OnlyTheFoldersOfTheRawBranchAreTranslated) {
    InGerman german;
    ASSERT_TRUE(german.Loaded());
    TreeOwner<CFileSystemNode> root(CreateRootNode());
    CFileSystemNode* raw = CreateFileSystemNode();
    raw->SetFileSystemType(kFsRaw);
    raw->SetVolumeLocation(0, 1);
    raw->SetProperties(CRAWFileProperties::MakeFolder("Raw Files").release());
    root->AddChild(raw);
    CFileNode* jpegs = CreateFileNode();
    jpegs->SetProperties(CRAWFileProperties::MakeFolder("JPEG Graphics file").release());
    raw->AddChild(jpegs);
    CFileNode* carved = CreateFileNode();
    carved->SetProperties(CRAWFileProperties::MakeFile("FILE001.JPG", 40, 700).release());
    jpegs->AddChild(carved);
    // A volume's folder that happens to read like a type keeps its name.
    CFileSystemNode* volume = CreateFileSystemNode();
    volume->SetFileSystemType(kFsFat32);
    volume->SetVolumeLocation(2048, 8);
    volume->SetProperties(new fat::CFATFileProperties("1 FAT32", 0, kAttrFolder));
    root->AddChild(volume);
    CFileNode* lookalike = CreateFileNode();
    lookalike->SetProperties(new fat::CFATFileProperties("JPEG Graphics file", 0, kAttrFolder));
    volume->AddChild(lookalike);

    EXPECT_EQ(ShownName(raw), "RAW-Dateien");
    EXPECT_EQ(ShownName(jpegs), "JPEG-Bild");
    EXPECT_EQ(ShownName(carved), "FILE001.JPG");
    EXPECT_EQ(ShownName(lookalike), "JPEG Graphics file");
    EXPECT_EQ(ShownPath(carved), "RAW-Dateien/JPEG-Bild/FILE001.JPG");

    // The folder tree and the file list show the same names.
    CFolderTreeModel tree(nullptr);
    tree.SetRoot(root.get());
    EXPECT_EQ(tree.data(tree.IndexOf(jpegs), Qt::DisplayRole).toString(), "JPEG-Bild");
    EXPECT_EQ(tree.data(tree.IndexOf(lookalike), Qt::DisplayRole).toString(), "JPEG Graphics file");
    CFileListModel list(nullptr);
    list.SetRows(raw, {jpegs, carved});
    EXPECT_EQ(list.data(list.index(0, kColumnName), Qt::DisplayRole).toString(), "JPEG-Bild");
    EXPECT_EQ(list.data(list.index(1, kColumnName), Qt::DisplayRole).toString(), "FILE001.JPG");
}

// How a lost partition was found: the fixed words in German, numbers and type names as they were.
TEST(ShownNames, HowALostPartitionWasFoundReadsInGerman) {
    InGerman german;
    ASSERT_TRUE(german.Loaded());
    const std::pair<const char*, const char*> cases[] = {
        {"NTFS boot sector", "NTFS-Bootsektor"},
        {"FAT32 backup boot sector at 2054", "FAT32-Sicherungsbootsektor bei 2054"},
        {"backup GPT entry 2 (Microsoft basic data), NTFS backup boot sector at 409599",
         "Sicherungs-GPT-Eintrag 2 (Microsoft basic data), NTFS-Sicherungsbootsektor bei 409599"},
        {"Ext2/3 superblock", "Ext2/3-Superblock"},
        // Anything else is shown as it came.
        {"NTFS boot sector of a kind not known", "NTFS boot sector of a kind not known"},
        {"", ""},
    };
    for (const auto& [how, shown] : cases) EXPECT_EQ(ShownFoundHow(how), shown) << how;
}

QString Row(const QList<ShownRow>& rows, const char* name) {
    for (const ShownRow& row : rows)
        if (row.first == name) return row.second;
    return "(no row)";
}

TEST(ShownNames, PropertiesTellWhereAFileWasAndWhereItsDataLies) {
    TreeOwner<CFileSystemNode> volume(CreateFileSystemNode());
    volume->SetFileSystemType(kFsFat32);
    volume->SetVolumeLocation(2048, 8);
    volume->SetProperties(new fat::CFATFileProperties("1 FAT32", 0, kAttrFolder));
    CFileNode* folder = CreateFileNode();
    folder->SetProperties(new fat::CFATFileProperties("DCIM", 0, kAttrFolder | kAttrHidden));
    volume->AddChild(folder);
    uint64_t march = 0;
    ASSERT_TRUE(CivilToFileTime(2024, 3, 1, 9, 5, 7, march));
    struct Case {
        const char* name;
        uint64_t size;
        uint16_t attributes;
        uint8_t state;
        std::vector<Extent> runs;  // clusters from the data area's start
        const char* sizeText;
        const char* stateText;
        const char* attributesText;
        const char* firstSector;
        const char* fragments;
    };
    const Case cases[] = {
        {"IMG_0001.JPG",
         9000,
         kAttrArchive,
         kStateDeleted,
         {{100, 2}, {200, 1}},
         "8.79 KB (9000 bytes)",
         "Deleted",
         "Archive",
         "2848",
         "2"},
        // A hole in front of the data: the first sector is that of the first real piece.
        {"sparse.bin",
         4096,
         kAttrSparse | kAttrReadOnly,
         kStateLost | kStateCrossLink,
         {{kSparseStart, 4}, {7, 1}},
         "4.00 KB (4096 bytes)",
         "Not deleted, lost (its folder was not found), its data overlaps another file's",
         "Read-only, Sparse",
         "2104",
         "1"},
        {"empty.txt",
         0,
         0,
         0,
         {},
         "0.00 KB (0 bytes)",
         "Not deleted",
         "None",
         "None: the file is empty",
         "0"},
    };
    CFileNode* photo = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFileNode* file = CreateFileNode();
        if (!photo) photo = file;
        auto* p = new fat::CFATFileProperties(c.name, c.size, c.attributes);
        p->SetState(c.state);
        p->SetTimes(march, march + 10000000, 0);
        if (!c.runs.empty()) p->SetStoredRuns(StoredRunList::FromExtents(c.runs));
        file->SetProperties(p);
        folder->AddChild(file);
        const QList<ShownRow> rows = FileSummaryRows(file);
        EXPECT_EQ(Row(rows, "Path"), QString("DCIM/") + c.name);
        EXPECT_EQ(Row(rows, "Size"), c.sizeText);
        EXPECT_EQ(Row(rows, "State"), c.stateText);
        EXPECT_EQ(Row(rows, "Created"), "2024-3-1 9:5:7");
        EXPECT_EQ(Row(rows, "Modified"), "2024-3-1 9:5:8");
        EXPECT_EQ(Row(rows, "Accessed"), "Unknown");  // never recorded
        EXPECT_EQ(Row(rows, "Attributes"), c.attributesText);
        EXPECT_EQ(Row(rows, "First sector"), c.firstSector);
        EXPECT_EQ(Row(rows, "Fragments"), c.fragments);
    }
    // A folder: no size and no data place.
    const QList<ShownRow> folderRows = FileSummaryRows(folder);
    EXPECT_EQ(Row(folderRows, "Attributes"), "Folder, Hidden");
    EXPECT_EQ(Row(folderRows, "Size"), "(no row)");
    EXPECT_EQ(Row(folderRows, "First sector"), "(no row)");
    EXPECT_TRUE(FileSummaryRows(nullptr).isEmpty());

    // The dialog: the name first, the summary, then the file system's own rows under a heading.
    CPropertiesDlg dialog(photo, nullptr);
    QTreeWidget* list = dialog.List();
    ASSERT_GT(list->topLevelItemCount(), 12);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "IMG_0001.JPG");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "Path");
    EXPECT_EQ(list->topLevelItem(10)->text(0), "File system details");
    EXPECT_EQ(list->findItems("Name", Qt::MatchExactly).size(), 1);  // not twice
    EXPECT_EQ(list->findItems("Parent Sector", Qt::MatchExactly).size(), 1);
}

// A carved file has no times and its data starts at its sector of the volume.
TEST(ShownNames, ACarvedFileHasNoTimesAndStartsWhereItWasFound) {
    TreeOwner<CFileSystemNode> raw(CreateFileSystemNode());
    raw->SetFileSystemType(kFsRaw);
    raw->SetVolumeLocation(63, 1);
    raw->SetProperties(CRAWFileProperties::MakeFolder("Raw Files").release());
    CFileNode* carved = CreateFileNode();
    carved->SetProperties(CRAWFileProperties::MakeFile("FILE001.JPG", 40, 700).release());
    raw->AddChild(carved);
    const QList<ShownRow> rows = FileSummaryRows(carved);
    EXPECT_EQ(Row(rows, "Modified"), "Unknown");
    EXPECT_EQ(Row(rows, "First sector"), "103");
    EXPECT_EQ(Row(rows, "Fragments"), "1");
}

}  // namespace
}  // namespace keldrin::ui
