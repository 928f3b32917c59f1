// The file-selection, saving and result pages on the sample volume: ticking, searching, finding,
// one-file recovery and the whole copy to a folder, checked against the sample's manifest.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/ui/UiFixtures.h"
#include "ui/controller/Messages.h"
#include "ui/dialogs/CFindFileDlg.h"
#include "ui/dialogs/CSearchFileDlg.h"
#include "ui/pages/CDeleteRecoveryPartitionDeviceSelectPage.h"
#include "ui/pages/CFileListModel.h"
#include "ui/pages/CFileSelectPage.h"
#include "ui/pages/CFolderTreeModel.h"
#include "ui/pages/CSaveFilePage.h"
#include "ui/pages/CSaveResultPage.h"
#include "ui/wizard/CWizardSheet.h"

namespace keldrin::ui {
namespace {

// Drives the deleted-file recovery wizard onto its file-selection page with the sample volume
// image opened, then exercises that page, its search and find dialogs, and the save and result
// pages behind it. Each test starts from the same fixture state: the recovered tree built from the
// image, nothing ticked, and the scripted prompts, which record every message and supply answers,
// emptied. Expected sizes and digests come from the manifest kept with the sample, so each
// recovered copy is checked byte for byte. One test truncates the image on disk after the tree
// exists, to reach the paths where the source can no longer be read.
struct ManifestFile {
    uint64_t size;
    std::string sha256;
    bool deleted;
};

// path → size, digest and whether it was deleted; files only.
std::map<std::string, ManifestFile> ReadManifest() {
    // Keys are manifest paths relative to the volume root, such as "Pictures/harbour.bmp", the
    // same form FolderAt takes.
    std::map<std::string, ManifestFile> files;
    std::ifstream in(std::string(KELDRIN_SOURCE_DIR) + "/samples/sample-ntfs.img.manifest.tsv");
    std::string line;
    // Drops the first line, the column header, before the rows are read.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string path, size, sha, deleted;
        std::getline(fields, path, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, sha, '\t');
        std::getline(fields, deleted, '\t');
        // Folder rows end in '/' and blank lines give an empty path; both are skipped so the map
        // holds files only.
        if (path.empty() || path.back() == '/') continue;
        // Only the exact text "yes" marks a deleted file; any other value, an empty one included,
        // counts as present. A size field that is not a number makes stoull throw and fails the
        // test.
        files[path] = {std::stoull(size), sha, deleted == "yes"};
    }
    return files;
}

std::string Sha256(const std::filesystem::path& file) {
    // Runs the system sha256sum tool and keeps its standard output, whose line starts with the 64
    // hex digits of the digest.
    const std::string command = "sha256sum '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    // The empty string returned when popen fails never equals a manifest digest, so the comparison
    // fails instead of passing.
    if (!pipe) return {};
    char digest[65] = {};
    // Reads at most the 64 digest characters and leaves the file name after them unread; if the
    // tool prints nothing, got is 0 and the result is empty.
    const size_t got = fread(digest, 1, 64, pipe);
    pclose(pipe);
    return std::string(digest, got);
}

class FileSelectPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CWizardControllers& c = sheet_.Controllers();
        // The empty disk source adds no real drives to the device list, so the list holds only the
        // image opened below.
        c.DeleteDevice().SetDiskSource([](DiskDeviceList&) {});
        sheet_.resize(760, 496);
        // Deleted-file mode, confirmed on the mode and file-type pages, routes the sheet through
        // the device page to the file-selection page.
        c.ModeSelect().SetMode(kModeDeletedFile);
        c.ModeSelect().GoNext();
        c.TypeOfFile().GoNext();
        auto* device = static_cast<CDeleteRecoveryPartitionDeviceSelectPage*>(sheet_.Page(kPageDeleteDevice));
        // The image path lies under the test's temp folder; a later test truncates it there as
        // dir_.path() / "sample-ntfs.img".
        ASSERT_TRUE(
            device->OpenImagePath(QString::fromStdString(testing::SampleVolume(dir_.path()).string())));
        ASSERT_TRUE(c.DeleteDevice().SelectEntry(0));
        // Next from the device page builds the recovered tree; the assertion confirms the sheet
        // landed on the file-selection page.
        sheet_.Next();
        ASSERT_EQ(sheet_.CurrentIndex(), kPageFileSelect);
        prompts_.informed.clear();  // the device page's tip
    }
    CFileSelectPage* Page() { return static_cast<CFileSelectPage*>(sheet_.Page(kPageFileSelect)); }
    // Valid only while the controller holds a tree; a confirmed Back sets it to null.
    const RecoveredTree& Tree() { return *sheet_.Controllers().FileSelect().Tree(); }
    // The folder of the shown copy at path ("Documents/Letters").
    CFileNode* FolderAt(const std::string& path) {
        // Walks the shown copy rather than Root(), so the nodes returned are the ones IndexOf,
        // SelectFolder and ToggleCheck are given in these tests.
        CFileNode* node = Tree().Copy();
        std::istringstream parts(path);
        std::string part;
        // Splits at '/' and at each level scans the siblings for an exact name:
        // "Documents/Letters" finds Documents under the root, then Letters under it. A missing
        // part gives null, an empty path returns the copy's root, and file names work too, as with
        // "Pictures/harbour.bmp".
        while (node && std::getline(parts, part, '/')) {
            CFileNode* child = node->GetFirstChild();
            while (child && part != child->GetProperties()->GetName()) child = child->GetNextSibling();
            node = child;
        }
        return node;
    }
    QString Selected() { return Page()->SelectedLine()->text(); }

    // Members are built in declaration order and destroyed in reverse, so the sheet goes first,
    // then the prompts, then the temp folder holding the image.
    keldrin::testing::ScopedTempDir dir_;
    testing::ScriptedPrompts prompts_;
    CWizardSheet sheet_{nullptr};
};

TEST_F(FileSelectPageTest, TickingAFolderInTheTreeUpdatesTheListAndTheStatistics) {
    // The total line counts every file in the tree before anything is ticked.
    EXPECT_EQ(Page()->TotalLine()->text(), "Total 26.56 KB in 5 files");
    EXPECT_EQ(Selected(), "Nothing selected");
    CFolderTreeModel* tree = Page()->FolderModel();
    CFileNode* letters = FolderAt("Documents/Letters");
    ASSERT_TRUE(letters);
    const QModelIndex index = tree->IndexOf(letters);
    ASSERT_TRUE(index.isValid());
    EXPECT_EQ(tree->data(index, Qt::DisplayRole).toString(), "Letters");
    // Ticking Letters ticks its three files, 4.84 KB. Documents then reads fully checked, so all
    // its files lie in Letters, while the volume row above it, which also holds Pictures, is only
    // partly checked.
    ASSERT_TRUE(tree->setData(index, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(Selected(), "Selected 4.84 KB in 3 files");
    EXPECT_EQ(tree->data(tree->IndexOf(FolderAt("Documents")), Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(tree->data(tree->parent(tree->IndexOf(FolderAt("Documents"))), Qt::CheckStateRole),
              Qt::PartiallyChecked);

    // The list shows the folder's files, sorted, checked; unticking one leaves the folder partly checked.
    Page()->SelectFolder(letters);
    CFileListModel* list = Page()->ListModel();
    ASSERT_EQ(list->rowCount({}), 3);
    EXPECT_EQ(list->data(list->index(0, 0), Qt::DisplayRole).toString(), "letter-1.txt");
    EXPECT_EQ(list->data(list->index(2, 1), Qt::DisplayRole).toString(), "2.30 KB");
    EXPECT_EQ(list->data(list->index(2, 2), Qt::DisplayRole).toString(), "txt");
    // Unticking row 1 takes one file out: 4.84 KB less the remaining 3.22 KB leaves about 1.62 KB
    // for that row, and row 2 is the 2.30 KB letter-3.txt.
    ASSERT_TRUE(list->setData(list->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(list->data(list->index(1, 0), Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_EQ(tree->data(index, Qt::CheckStateRole), Qt::PartiallyChecked);
    EXPECT_EQ(Selected(), "Selected 3.22 KB in 2 files");

    // A folder over the threshold is listed on a worker under the notice, with the same rows.
    Page()->SetManyFilesThreshold(1);
    // With a threshold of 1, three files count as many; the row count is asserted right after the
    // call, so the rows are in place when SelectFolder returns.
    Page()->SelectFolder(letters);
    ASSERT_EQ(list->rowCount({}), 3);
    EXPECT_EQ(list->data(list->index(2, 0), Qt::DisplayRole).toString(), "letter-3.txt");
}

TEST_F(FileSelectPageTest, TheFolderTreeKeepsBothEndsOfALongNameAndTipsItWhole) {
    const auto* view = Page()->findChild<QTreeView*>("folderTree");
    ASSERT_TRUE(view);
    // Middle elision keeps both the start and the end of a long volume name visible.
    EXPECT_EQ(view->textElideMode(), Qt::ElideMiddle);
    CFolderTreeModel* tree = Page()->FolderModel();
    // The parent of Documents is the volume's row at the top of the tree.
    const QModelIndex volume = tree->parent(tree->IndexOf(FolderAt("Documents")));
    ASSERT_TRUE(volume.isValid());
    EXPECT_FALSE(tree->data(volume, Qt::DisplayRole).toString().isEmpty());
    // The tooltip carries the same untruncated text as the display role.
    EXPECT_EQ(tree->data(volume, Qt::ToolTipRole), tree->data(volume, Qt::DisplayRole));
}

TEST_F(FileSelectPageTest, SearchWithAutoSelectTicksTheMatchesAndANameWithoutMatchesTicksNothing) {
    {
        // No match: said, and the dialog stays for other criteria.
        CSearchFileDlg search(Tree().Root(), Page()->SelectedFolder(), nullptr);
        int finished = 0;
        // Counting finished signals shows the dialog neither accepted nor rejected itself after an
        // empty search.
        QObject::connect(&search, &QDialog::finished, [&finished] { ++finished; });
        search.NameEdit()->setText("nothing-*.here");
        search.Search();
        EXPECT_EQ(finished, 0);
        EXPECT_TRUE(search.Results().empty());
        EXPECT_EQ(prompts_.informed, QStringList{"No files match specific criteria."});
    }
    // The failed search ticked nothing.
    EXPECT_EQ(Selected(), "Nothing selected");
    CSearchFileDlg search(Tree().Root(), Page()->SelectedFolder(), nullptr);
    // Upper case still finds the lower-case letter files, and each ? stands for exactly one
    // character.
    search.NameEdit()->setText("LETTER-?.TXT");
    search.SizeBox()->setChecked(true);
    search.SizeWhich()->setCurrentIndex(1);  // more than 1 KB: letter-2 and letter-3
    search.SizeKb()->setText("1");
    // Auto-select is on by default, which makes the dialog tick the matches itself.
    ASSERT_TRUE(search.AutoSelect()->isChecked());
    search.Search();
    EXPECT_EQ(search.result(), QDialog::Accepted);
    EXPECT_EQ(search.Results().size(), 2u);
    EXPECT_EQ(prompts_.informed.back(), "Files matching: 2, ticked: 2.");
    // The page's statistics are refreshed explicitly after the dialog ticked files, then read.
    Page()->RefreshStatistics();
    EXPECT_EQ(Selected(), "Selected 3.91 KB in 2 files");

    // A number out of range keeps the dialog open with its message.
    search.setResult(QDialog::Rejected);
    // One above the 1000000000 limit the message names.
    search.SizeKb()->setText("1000000001");
    search.Search();
    EXPECT_EQ(search.result(), QDialog::Rejected);
    EXPECT_TRUE(prompts_.informed.back().contains("between 0 and 1000000000"));
}

TEST_F(FileSelectPageTest, FindByNameStepsThroughTheFoldersAndSaysWhenItWrapped) {
    Page()->OpenFind();
    CFindFileDlg* find = Page()->FindDialog();
    ASSERT_TRUE(find);
    find->NameEdit()->setText("no-such-name");
    // NotHere is the status for a name with no match at all, as opposed to Wrapped for running out
    // of further matches.
    EXPECT_EQ(find->FindNext(), kFindNotHere);
    EXPECT_EQ(prompts_.informed.back(), "No files found");
    find->NameEdit()->setText("letter");
    QStringList found;
    // Each FindNext selects the next match; the three letters come in name order, all within
    // Documents/Letters.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(find->FindNext(), kFindFound) << i;
        found << QString::fromUtf8(Page()->SelectedFile()->GetProperties()->GetName());
    }
    EXPECT_EQ(found, (QStringList{"letter-1.txt", "letter-2.txt", "letter-3.txt"}));
    EXPECT_EQ(Page()->SelectedFolder(), FolderAt("Documents/Letters"));
    // A fourth search after the last match reports the wrap instead of finding another file.
    EXPECT_EQ(find->FindNext(), kFindWrapped);
    EXPECT_EQ(prompts_.informed.back(), "No more files found.");
}

TEST_F(FileSelectPageTest, RecoversOneFileFromTheListMenuAndRefusesWithoutASelection) {
    const auto manifest = ReadManifest();
    // Pictures holds one file, asserted below, and opening the folder selects no file, hence the
    // refusal.
    Page()->SelectFolder(FolderAt("Pictures"));
    Page()->RecoverSelectedFile();
    EXPECT_EQ(prompts_.informed, QStringList{"Please select a file to recover!"});
    ASSERT_EQ(Page()->ListModel()->rowCount({}), 1);
    // NodeAt(0) is that single row, the manifest's Pictures/harbour.bmp.
    Page()->SelectFile(Page()->ListModel()->NodeAt(0));
    // Cancelling the save dialog writes nothing; a chosen path gets the file, byte for byte.
    Page()->RecoverSelectedFile();
    const std::filesystem::path target = dir_.path() / "copy" / "harbour-again.bmp";
    // The target folder is made before the save; the scripted save path names a file inside it.
    std::filesystem::create_directories(target.parent_path());
    prompts_.savePath = QString::fromStdString(target.string());
    Page()->RecoverSelectedFile();
    ASSERT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(Sha256(target), manifest.at("Pictures/harbour.bmp").sha256);
    // The first entry of the freshly made folder is the copy itself.
    EXPECT_EQ(std::filesystem::directory_iterator(target.parent_path())->path(), target);
    // The save dialog would let the copy overwrite the image being read: refused, image unchanged.
    const std::filesystem::path image = dir_.path() / "sample-ntfs.img";
    // Digest taken before the attempt, so any write to the image would show as a change.
    const std::string before = Sha256(image);
    prompts_.savePath = QString::fromStdString(image.string());
    Page()->RecoverSelectedFile();
    ASSERT_FALSE(prompts_.warned.isEmpty());
    EXPECT_TRUE(prompts_.warned.back().startsWith("This is the disk image being read."))
        << prompts_.warned.back().toStdString();
    EXPECT_EQ(Sha256(image), before);
}

TEST_F(FileSelectPageTest, RecoversTheTickedFilesByteExactReportsThemAndReturnsToTheSameTree) {
    CWizardControllers& c = sheet_.Controllers();
    // Nothing ticked: Next stays.
    sheet_.Next();
    EXPECT_EQ(sheet_.CurrentIndex(), kPageFileSelect);
    EXPECT_EQ(prompts_.informed, QStringList{"Select files to save, please."});

    // Ticking the copy's root ticks every file in the tree, which is why five files and the full
    // 26.56 KB follow.
    Page()->ToggleCheck(Tree().Copy());
    sheet_.Next();
    ASSERT_EQ(sheet_.CurrentIndex(), kPageSaveFile);
    auto* save = static_cast<CSaveFilePage*>(sheet_.Page(kPageSaveFile));
    EXPECT_TRUE(save->PathEdit()->text().isEmpty());
    EXPECT_EQ(c.SaveFile().SelectedCount(), 5u);
    // Required space equals the total line's 26.56 KB.
    EXPECT_EQ(save->Pie()->LegendLines().back(), "Required Space : 26.56 KB");
    // An empty path and a hidden folder are refused on the page.
    sheet_.Next();
    EXPECT_EQ(prompts_.informed.back(), "Please select a folder to save the recovered files!");
    // A folder name starting with a dot is refused with a warning, and the sheet stays on the save
    // page.
    save->PathEdit()->setText(QString::fromStdString((dir_.path() / ".hidden").string()));
    sheet_.Next();
    EXPECT_EQ(prompts_.warned.back(), "Invalid path name!");
    ASSERT_EQ(sheet_.CurrentIndex(), kPageSaveFile);

    const std::filesystem::path out = dir_.path() / "recovered";
    save->PathEdit()->setText(QString::fromStdString(out.string()));
    // Once a path is typed, the pie's first legend line shows the destination's used space.
    EXPECT_TRUE(save->Pie()->LegendLines().front().startsWith("Used Space : "));
    sheet_.Next();
    // The copy runs during this Next; the result page reads its counts afterwards.
    ASSERT_EQ(sheet_.CurrentIndex(), kPageSaveResult);
    auto* result = static_cast<CSaveResultPage*>(sheet_.Page(kPageSaveResult));
    EXPECT_EQ(result->ResultLine()->text(), "All files are recovered successfully.");
    EXPECT_EQ(result->CountLine()->text(), "Files need to recover: 5, total recovered files: 5.");
    EXPECT_TRUE(result->UnreadableLine()->isHidden());
    EXPECT_EQ(result->TargetLine()->text().toStdString(), out.string());
    // The single name is the folder the run made inside out; the recovered files sit under it at
    // their manifest paths.
    ASSERT_EQ(result->Names()->count(), 1);
    const std::filesystem::path made = result->Names()->item(0)->text().toStdString();
    EXPECT_EQ(made.parent_path(), out);

    int checked = 0;
    // Files not marked deleted must be absent, so the run wrote only what the tree recovered; each
    // deleted file must match its size and digest.
    for (const auto& [path, file] : ReadManifest()) {
        if (!file.deleted) {
            EXPECT_FALSE(std::filesystem::exists(made / path)) << path;
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(made / path)) << path;
        EXPECT_EQ(std::filesystem::file_size(made / path), file.size) << path;
        EXPECT_EQ(Sha256(made / path), file.sha256) << path;
        ++checked;
    }
    // Five deleted files checked agree with the five selected on the save page.
    EXPECT_EQ(checked, 5);

    // "Return" shows the same tree with its ticks.
    const uint64_t generation = c.FileSelect().TreeGeneration();
    result->ReturnButton()->click();
    EXPECT_EQ(sheet_.CurrentIndex(), kPageFileSelect);
    EXPECT_EQ(c.FileSelect().TreeGeneration(), generation);
    EXPECT_EQ(Selected(), "Selected 26.56 KB in 5 files");
}

// An image cut after the tree was built: the picture whose clusters are gone is still written and
// counted, and the result page names it as holding zeros; copied alone, it is warned about.
TEST_F(FileSelectPageTest, AFileTheCutImageNoLongerHoldsIsNamedOnTheResultPage) {
    CFileNode* picture = FolderAt("Pictures/harbour.bmp");
    ASSERT_TRUE(picture);
    // The run list gives the picture's extents in clusters; the first extent's start is where its
    // data begins.
    const std::unique_ptr<IDataRunList> runs = picture->GetProperties()->GetDataRunList();
    ASSERT_TRUE(runs && !runs->GetExtents().empty());
    const VolumeLocation volume = picture->GetVolumeLocation();
    // Converts that cluster to an image sector as firstSector plus start times sectorsPerCluster:
    // with 2048, 100 and 8 the cut is at sector 2848.
    const int64_t cut = volume.firstSector +
                        static_cast<int64_t>(runs->GetExtents().front().start) * volume.sectorsPerCluster;
    // Truncating at cut times 512 bytes, 1458176 for sector 2848, removes that extent and
    // everything after it, while the tree built earlier still points there.
    std::filesystem::resize_file(dir_.path() / "sample-ntfs.img", static_cast<uintmax_t>(cut) * 512);

    Page()->SelectFolder(FolderAt("Pictures"));
    Page()->SelectFile(picture);
    prompts_.savePath = QString::fromStdString((dir_.path() / "alone.bmp").string());
    Page()->RecoverSelectedFile();
    // The single-file copy is still written, and the only warning says the unreadable parts became
    // zeros.
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "alone.bmp"));
    EXPECT_EQ(
        prompts_.warned,
        QStringList{"Parts of this file could not be read from the source: they are zeros in the copy."});

    // Ticking Pictures selects just the picture, so one file needs recovering.
    Page()->ToggleCheck(FolderAt("Pictures"));
    sheet_.Next();
    ASSERT_EQ(sheet_.CurrentIndex(), kPageSaveFile);
    auto* save = static_cast<CSaveFilePage*>(sheet_.Page(kPageSaveFile));
    save->PathEdit()->setText(QString::fromStdString((dir_.path() / "recovered").string()));
    sheet_.Next();
    ASSERT_EQ(sheet_.CurrentIndex(), kPageSaveResult);
    auto* result = static_cast<CSaveResultPage*>(sheet_.Page(kPageSaveResult));
    // The file counts as recovered, yet the run reports only partial success because part of it is
    // zeros.
    EXPECT_EQ(result->ResultLine()->text(), "Some files are recovered successfully.");
    EXPECT_EQ(result->CountLine()->text(), "Files need to recover: 1, total recovered files: 1.");
    EXPECT_FALSE(result->UnreadableLine()->isHidden());
    const QString line = result->UnreadableLine()->text();
    EXPECT_TRUE(line.startsWith("Files holding zeros where the source could not be read: 1 ("))
        << line.toStdString();
    // The line ends with the picture's path in parentheses.
    EXPECT_TRUE(line.endsWith("/Pictures/harbour.bmp)")) << line.toStdString();
}

TEST_F(FileSelectPageTest, BackAsksBeforeDroppingTheTree) {
    // onAsk answers the confirmation; false stands for No and keeps the page and its tree.
    prompts_.onAsk = [](const QString&) { return false; };
    sheet_.Back();
    EXPECT_EQ(sheet_.CurrentIndex(), kPageFileSelect);
    EXPECT_EQ(prompts_.asked, QStringList{"Are you sure to quit searching?"});
    // The find dialog is opened before the tree is dropped, so it can be checked afterwards.
    Page()->OpenFind();
    prompts_.onAsk = [](const QString&) { return true; };
    sheet_.Back();
    EXPECT_EQ(sheet_.CurrentIndex(), kPageDeleteDevice);
    // A confirmed Back frees the controller's tree.
    EXPECT_EQ(sheet_.Controllers().FileSelect().Tree(), nullptr);
    // The views let go of the freed tree; a find left open finds nothing instead of reading it.
    EXPECT_EQ(Page()->ListModel()->rowCount({}), 0);
    EXPECT_EQ(Page()->FolderModel()->rowCount({}), 0);
    Page()->FindDialog()->NameEdit()->setText("letter");
    EXPECT_EQ(Page()->FindDialog()->FindNext(), kFindNotHere);
}

}  // namespace
}  // namespace keldrin::ui
