// What the file list and the properties dialog show of a node.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/devices/Volume.h"
#include "engine/fat/FATFileProperties.h"
#include "engine/model/FileTime.h"
#include "engine/model/FileTree.h"
#include "engine/model/MyFileProperties.h"
#include "engine/raw/RAWFileProperties.h"
#include "engine/raw/RawFileInfo.h"
#include "ui/controller/FileCells.h"
#include "ui/pages/CFileListModel.h"

namespace keldrin::ui {
namespace {

// The list shows a stamp only to the whole second: adding 9999999 to the stamp still prints second
// 7, so the part below a second is dropped rather than rounded up. A zero stamp counts as unknown
// and prints nothing.
TEST(FileCells, TimesAreShownWithoutLeadingZerosAndUnknownFieldsStayEmpty) {
    uint64_t march = 0;
    ASSERT_TRUE(CivilToFileTime(2024, 3, 1, 9, 5, 7, march));
    EXPECT_EQ(FormatListTime(march + 9999999), "2024-3-1 9:5:7");  // the fraction is dropped
    EXPECT_EQ(FormatListTime(0), "");

    // One record serves every case; the loop changes only its type code and attributes, so the
    // name, size and three times stay the same throughout.
    MyFileRecord record;
    record.SetName("Report.final.DOCX");
    // 2048 bytes is 2048 / 1024 = 2 KB, which the size column prints with two decimals as "2.00
    // KB".
    record.size = 2048;
    record.modificationTime = march;
    record.creationTime = march;
    record.accessTime = march;
    // The texts are listed in column order, so column i of the list must show texts[i].
    struct Case {
        uint32_t typeCode;
        uint16_t attributes;
        const char* texts[kFileListColumnCount];
    };
    // The type column is the text after the last dot, with its case kept: "Report.final.DOCX"
    // gives "DOCX", not "final.DOCX" or "docx".
    const Case cases[] = {
        {kTypeCodeFileSystem,
         0,
         {"Report.final.DOCX", "2.00 KB", "DOCX", "2024-3-1 9:5:7", "2024-3-1 9:5:7", "2024-3-1 9:5:7"}},
        // RAW files know no times.
        {kTypeCodeRaw, 0, {"Report.final.DOCX", "2.00 KB", "DOCX", "", "", ""}},
        // Nothing known: nothing shown.
        {0, 0, {"", "", "", "", "", ""}},
        // A folder's size says nothing.
        {kTypeCodeFileSystem,
         kAttrFolder,
         {"Report.final.DOCX", "", "DOCX", "2024-3-1 9:5:7", "2024-3-1 9:5:7", "2024-3-1 9:5:7"}},
    };
    for (const Case& c : cases) {
        record.typeCode = c.typeCode;
        record.attributes = c.attributes;
        // The properties are built again on each pass because they are made from the record as it
        // stands at that moment.
        CMyFileProperties p(record);
        for (int column = 0; column < kFileListColumnCount; ++column)
            EXPECT_EQ(CellText(&p, column), c.texts[column]) << "type " << c.typeCode << " column " << column;
    }
    // A name with no dot has no extension, so its type cell is empty even though the file-system
    // type code is known.
    record.SetName("Makefile");
    record.typeCode = kTypeCodeFileSystem;
    CMyFileProperties plain(record);
    EXPECT_EQ(CellText(&plain, kColumnType), "");
}

// A folder with children in insertion order; AddChild lists them in reverse.
CFileSystemNode* Folder(const std::vector<std::pair<const char*, uint16_t>>& children) {
    // The root gets folder properties so that it can act as the folder whose children are sorted.
    CFileSystemNode* root = CreateFileSystemNode();
    MyFileRecord record;
    record.attributes = kAttrFolder;
    record.typeCode = kTypeCodeFileSystem;
    root->SetProperties(new CMyFileProperties(record));
    for (const auto& [name, attributes] : children) {
        CFileNode* node = CreateFileNode();
        record.SetName(name);
        record.attributes = attributes;
        // Each size equals the name's length, so the size sort has values to order: Zeta 4, alpha
        // 5, A.txt 5, b.txt 5, c-long.txt 10.
        record.size = std::strlen(name);
        node->SetProperties(new CMyFileProperties(record));
        root->AddChild(node);
    }
    return root;
}

// The names are kept in the order given, so a whole display order can be compared in one check.
std::vector<std::string> Names(const std::vector<CFileNode*>& nodes) {
    std::vector<std::string> names;
    for (const CFileNode* n : nodes) names.emplace_back(n->GetProperties()->GetName());
    return names;
}

TEST(FileCells, FoldersComeFirstThenNamesWithoutRegardToCaseAndTheTreeKeepsItsOrder) {
    TreeOwner<CFileSystemNode> root(Folder(
        {{"b.txt", 0}, {"Zeta", kAttrFolder}, {"A.txt", 0}, {"alpha", kAttrFolder}, {"c-long.txt", 0}}));
    using Names_ = std::vector<std::string>;
    // By default folders come before files, and names compare without case: "alpha" sorts before
    // "Zeta" and "A.txt" before "b.txt".
    EXPECT_EQ(Names(DisplayChildren(root.get())), (Names_{"alpha", "Zeta", "A.txt", "b.txt", "c-long.txt"}));
    // A descending name sort reverses each group, but folders still come before files.
    EXPECT_EQ(Names(DisplayChildren(root.get(), kColumnName, false)),
              (Names_{"Zeta", "alpha", "c-long.txt", "b.txt", "A.txt"}));
    // By size, Zeta (4) comes before alpha (5), and c-long.txt (10) comes last among the files.
    EXPECT_EQ(Names(DisplayChildren(root.get(), kColumnSize, true)),
              (Names_{"Zeta", "alpha", "A.txt", "b.txt", "c-long.txt"}));
    // DisplaySubfolders keeps only the folder children, in the same name order.
    EXPECT_EQ(Names(DisplaySubfolders(root.get())), (Names_{"alpha", "Zeta"}));
    // Display order is a copy: the children's links are untouched.
    EXPECT_STREQ(root->GetFirstChild()->GetProperties()->GetName(), "c-long.txt");
}

TEST(FileCells, PropertyRowsFollowTheFileSystemOfTheNode) {
    TreeOwner<CFileSystemNode> volume(CreateFileSystemNode());
    volume->SetFileSystemType(kFsFat32);
    // The volume starts at sector 2048 with 8 sectors per cluster, and these are the first two
    // rows a folder shows.
    volume->SetVolumeLocation(2048, 8);
    auto* folderProps = new fat::CFATFileProperties("DCIM", 0, kAttrFolder);
    // Cluster 10 maps to sector 2048 + (10 - 2) * 8 = 2112, the "Sector" value expected for the
    // folder and the "Parent Sector" value expected for the file.
    folderProps->SetFirstCluster(10);
    folderProps->SetParentCluster(2);
    volume->SetProperties(folderProps);
    CFileNode* file = CreateFileNode();
    auto* fileProps = new fat::CFATFileProperties("IMG_0001.JPG", 9000, kAttrArchive);
    fileProps->SetParentCluster(10);
    // Each set flag turns one row to "Yes": Deleted, Cross Link and Damaged size. Lost and Temp
    // stay "No".
    fileProps->SetState(kStateDeleted | kStateCrossLink | kStateSizeCapped);
    // Each run in the layout row is shown 2 higher than the extent given (100 becomes 102, 200
    // becomes 202), followed by the run's length after the colon.
    fileProps->SetStoredRuns(StoredRunList::FromExtents({{100, 2}, {200, 1}}));
    file->SetProperties(fileProps);
    volume->AddChild(file);

    const std::vector<PropertyRow> folderRows = PropertyRows(volume.get());
    const std::vector<PropertyRow> expectFolder = {
        {"Sector Per Cluster", "8"}, {"Start Sector", "2048"}, {"Name", "DCIM"},      {"Sector", "2112"},
        {"Cluster", "10"},           {"Parent", "2"},          {"Deleted", "No"},     {"Lost", "No"},
        {"Cross Link", "No"},        {"Temp", "No"},           {"Damaged size", "No"}};
    EXPECT_EQ(folderRows, expectFolder);
    const std::vector<PropertyRow> expectFile = {
        {"Name", "IMG_0001.JPG"}, {"Parent", "10"},        {"Parent Sector", "2112"},
        {"Deleted", "Yes"},       {"Lost", "No"},          {"Cross Link", "Yes"},
        {"Temp", "No"},           {"Damaged size", "Yes"}, {"Lay out", "102: 2 - 202: 1."}};
    EXPECT_EQ(PropertyRows(file), expectFile);
    // exFAT files keep the FAT properties, with the cluster heap as the volume's first sector.
    volume->SetFileSystemType(kFsExFat);
    EXPECT_EQ(PropertyRows(volume.get()), expectFolder);
    EXPECT_EQ(PropertyRows(file), expectFile);
    // The type goes back to FAT32 so that the tip checks below run on a FAT volume.
    volume->SetFileSystemType(kFsFat32);

    // The list tells a cut size by a tip on the size cell, and only there.
    EXPECT_NE(CellTip(fileProps, kColumnSize), nullptr);
    EXPECT_EQ(CellTip(fileProps, kColumnName), nullptr);
    EXPECT_EQ(CellTip(folderProps, kColumnSize), nullptr);
    CFileListModel list(nullptr);
    list.SetRows(volume.get(), {file});
    // The model passes the size cell's tip through Qt::ToolTipRole.
    EXPECT_TRUE(list.data(list.index(0, kColumnSize), Qt::ToolTipRole)
                    .toString()
                    .startsWith("Damaged size: the stored size was larger"));
    // Every other cell returns an empty QVariant for the tip role, not an empty string.
    EXPECT_FALSE(list.data(list.index(0, kColumnName), Qt::ToolTipRole).isValid());

    // A carved file shows what its check found.
    TreeOwner<CFileSystemNode> raw(CreateFileSystemNode());
    raw->SetFileSystemType(kFsRaw);
    raw->SetVolumeLocation(0, 1);
    const std::pair<uint8_t, const char*> checks[] = {
        {kRawWhole, "Whole"}, {kRawTruncated, "Truncated"}, {kRawCheckNone, "Not checkable"}};
    for (const auto& [check, text] : checks) {
        CFileNode* carved = CreateFileNode();
        // release() hands the raw pointer to the node, just as the FAT properties above were
        // handed over straight from new.
        carved->SetProperties(CRAWFileProperties::MakeFile("FILE001.JPG", 40, 700, check).release());
        raw->AddChild(carved);
        const std::vector<PropertyRow> expectCarved = {
            {"Name", "FILE001.JPG"}, {"DataAreaSector", "0"}, {"Check", text}, {"Lay out", "40: 2."}};
        EXPECT_EQ(PropertyRows(carved), expectCarved);
    }

    // Ext2/3 nodes have no rows of their own.
    volume->SetFileSystemType(kFsExt3);
    // With the volume set to ext3, the FAT properties of the same file yield no rows at all.
    EXPECT_EQ(PropertyRows(file).size(), 0u);
    EXPECT_TRUE(PropertyRows(nullptr).empty());
}

}  // namespace
}  // namespace keldrin::ui
