// The "Option" dialog against the process-wide scan settings, and the file-type page's keys, on the
// offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/raw/RawFileType.h"
#include "shared/ScanSettings.h"
#include "shared/TypeFilter.h"
#include "tests/ui/UiFixtures.h"
#include "ui/controller/CTypeOfFileToRecoveryController.h"
#include "ui/controller/PageIndex.h"
#include "ui/controller/RawTypeGroups.h"
#include "ui/controller/RecoveredTree.h"
#include "ui/dialogs/CAdvanceSettingMasterDlg.h"
#include "ui/pages/CDeleteRecoveryPartitionDeviceSelectPage.h"
#include "ui/pages/CTypeOfFileToRecoveryPage.h"
#include "ui/wizard/CWizardSheet.h"

namespace keldrin::ui {
namespace {

// Sends only a key press, with no release, and does so synchronously, so its effect can be checked
// on the next line. The text argument is what a line edit inserts; arrow keys need none.
void PressKey(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

// Walks exactly two levels, groups and then their children, and collects the type stored under
// Qt::UserRole for each checked child in tree order. Group items themselves are never counted, so
// a ticked group adds nothing by itself.
std::vector<int> TickedTypes(QTreeWidget* tree) {
    std::vector<int> ticked;
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
        for (int c = 0; c < tree->topLevelItem(g)->childCount(); ++c)
            if (tree->topLevelItem(g)->child(c)->checkState(0) == Qt::Checked)
                ticked.push_back(tree->topLevelItem(g)->child(c)->data(0, Qt::UserRole).toInt());
    return ticked;
}

// Sets the state of every child, so any type not listed is unticked. A listed type with no child
// in the tree is silently ignored.
void TickOnly(QTreeWidget* tree, const std::vector<int>& types) {
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
        for (int c = 0; c < tree->topLevelItem(g)->childCount(); ++c) {
            QTreeWidgetItem* child = tree->topLevelItem(g)->child(c);
            const int type = child->data(0, Qt::UserRole).toInt();
            const bool tick = std::find(types.begin(), types.end(), type) != types.end();
            child->setCheckState(0, tick ? Qt::Checked : Qt::Unchecked);
        }
}

// Each test starts from default scan settings and an empty type filter. dialog_ is built before
// the constructor body runs, so it shows whatever settings were current then; the destructor's
// Reset is what leaves defaults for the next test.
class OptionDialogTest : public ::testing::Test {
  protected:
    OptionDialogTest() { Reset(); }
    ~OptionDialogTest() override { Reset(); }
    static void Reset() {
        GetScanSettings() = DefaultScanSettings();
        SetTypeFilter({});
    }
    // findChild gives null when no child has that object name, and the tests dereference the
    // result directly.
    QCheckBox* Check(const char* name) { return dialog_.findChild<QCheckBox*>(name); }

    // Built with true; the tests that need the other value, or a dialog built after the settings
    // are changed, make their own.
    CAdvanceSettingMasterDlg dialog_{true, nullptr};
};

// With filterOn and not rawOnly, the extra type is dropped: {21} gives {21} instead of {21, 44}.
// When rawOnly is also set, it is added again.
TEST(ChosenTypesFromTicked, OleAndPdfFollowTheirTypesUnlessAFileTypeChoiceLimitsThem) {
    struct Case {
        std::vector<int> ticked;
        bool filterOn;
        bool rawOnly;
        std::vector<int> expected;
    };
    // 33 in the mixed case adds nothing, while 21 and 67 both add 44. Duplicates are kept, so 44
    // appears twice, and an empty tick list yields an empty list.
    const Case cases[] = {
        {{21}, false, false, {21, 44}},
        {{21}, true, false, {21}},
        {{21}, true, true, {21, 44}},
        {{5}, false, false, {5, 46}},
        // Once per OLE type, in order, after all the ticked ones.
        {{21, 5, 67, 33}, false, false, {21, 5, 67, 33, 44, 46, 44}},
        {{}, false, false, {}},
    };
    // Only the returned vector is compared; nothing else is touched, so no fixture is needed.
    for (const Case& c : cases) EXPECT_EQ(ChosenTypesFromTicked(c.ticked, c.filterOn, c.rawOnly), c.expected);
}

// Gathers the types of all groups, sorts them, and compares them with the built-in range minus 20,
// 26, 44 and 55. Because the lists are compared whole after sorting, a type listed in two groups
// shows up as an extra element and fails the test.
TEST(RawTypeGroups, HoldEveryBuiltInTypeOnceExceptTheFourUntickable) {
    std::vector<int> seen;
    for (const RawTypeGroup& group : RawTypeGroups())
        seen.insert(seen.end(), group.types.begin(), group.types.end());
    std::sort(seen.begin(), seen.end());
    std::vector<int> expected;
    for (int i = kFirstBuiltInRawType; i <= kLastBuiltInRawType; ++i)
        if (i != 20 && i != 26 && i != 44 && i != 55) expected.push_back(i);
    EXPECT_EQ(seen, expected);
}

// The button of the current page is disabled and every other one is enabled; a click moves the
// page and swaps those states. Controls on pages that were never shown still exist and already
// hold the current settings, as the last four checks show.
TEST_F(OptionDialogTest, OpensOnTheFatPageWithTheCurrentSettings) {
    EXPECT_EQ(dialog_.windowTitle(), "Option");
    EXPECT_EQ(dialog_.CurrentPage(), kOptionPageFat);
    EXPECT_FALSE(dialog_.PageButton(kOptionPageFat)->isEnabled());
    EXPECT_TRUE(dialog_.PageButton(kOptionPageRaw)->isEnabled());
    dialog_.PageButton(kOptionPageRaw)->click();
    EXPECT_EQ(dialog_.CurrentPage(), kOptionPageRaw);
    EXPECT_FALSE(dialog_.PageButton(kOptionPageRaw)->isEnabled());
    EXPECT_TRUE(dialog_.PageButton(kOptionPageFat)->isEnabled());
    EXPECT_TRUE(Check("fatCheckDate")->isChecked());
    EXPECT_TRUE(Check("useBootRecords")->isChecked());
    EXPECT_FALSE(Check("ntfsShowMftOnlyFiles")->isChecked());
    EXPECT_EQ(dialog_.findChild<QLineEdit*>("maxFileSize")->text(), "50000000");
}

// The FAT page counts as shown because the dialog opens on it, and the common page is shown by the
// click. The NTFS control is changed without its page ever being shown, so ntfsUseMftFile keeps
// its default of true.
TEST_F(OptionDialogTest, OkWritesTheShownPagesAndLeavesTheOthers) {
    Check("fatCheckDate")->setChecked(false);
    dialog_.PageButton(kOptionPageCommon)->click();
    Check("useBootRecords")->setChecked(false);
    // The NTFS page was never shown: its control's value is not taken.
    Check("ntfsUseMftFile")->setChecked(false);
    dialog_.OkButton()->click();
    const ScanSettings& s = GetScanSettings();
    EXPECT_FALSE(s.fatCheckDate);
    EXPECT_FALSE(s.useBootRecords);
    EXPECT_TRUE(s.ntfsUseMftFile);
    EXPECT_EQ(dialog_.result(), QDialog::Accepted);
}

// The raw page is shown and its tree edited, yet Cancel leaves every setting, including the chosen
// list, at the defaults, and the result is Rejected.
TEST_F(OptionDialogTest, CancelDiscardsEveryChange) {
    dialog_.PageButton(kOptionPageRaw)->click();
    Check("fatUseFirstCopy")->setChecked(false);
    Check("recoverRawFiles")->setChecked(false);
    TickOnly(dialog_.RawTypeTree(), {21});
    dialog_.CancelButton()->click();
    const ScanSettings& s = GetScanSettings();
    const ScanSettings defaults = DefaultScanSettings();
    EXPECT_TRUE(s.fatUseFirstCopy);
    EXPECT_TRUE(s.raw.recoverRawFiles);
    EXPECT_EQ(s.raw.chosenTypes, defaults.raw.chosenTypes);
    EXPECT_EQ(dialog_.result(), QDialog::Rejected);
}

// No fixture is used: the dialog has to be built after the settings below are changed, and the
// fixture's dialog_ would already exist by then.
TEST(OptionDialog, DefaultRestoresTheShownPagesOnly) {
    GetScanSettings() = DefaultScanSettings();
    SetTypeFilter({});
    ScanSettings& s = GetScanSettings();
    s.useBootRecords = false;
    s.fatCheckTime = false;
    s.fatUseSecondCopy = false;
    s.ntfsShowMftOnlyFiles = true;
    s.raw.recoverRawFiles = false;
    s.raw.recoverRawFilesOnly = true;
    s.raw.maxFileSize = 7;
    s.raw.chosenTypes = {33};
    {
        // The scope destroys the dialog before the checks. The FAT page was shown at opening, and
        // NTFS and raw were shown by the clicks; the common page never was.
        CAdvanceSettingMasterDlg dialog(true, nullptr);
        dialog.PageButton(kOptionPageNtfs)->click();
        dialog.PageButton(kOptionPageRaw)->click();
        // recoverRawFiles starts false here, which greys the raw-only box and the tree. Default
        // sets it back, so both are enabled again and the default list is ticked.
        dialog.DefaultButton()->click();
        EXPECT_TRUE(dialog.findChild<QCheckBox*>("recoverRawFilesOnly")->isEnabled());
        EXPECT_TRUE(dialog.RawTypeTree()->isEnabled());
        // Default ticks 64 children.
        EXPECT_EQ(TickedTypes(dialog.RawTypeTree()).size(), 64u);
        dialog.OkButton()->click();
    }
    // The changes on the FAT, NTFS and raw pages are undone, while the common page keeps its
    // change.
    EXPECT_FALSE(s.useBootRecords);  // the common page was not shown
    EXPECT_TRUE(s.fatCheckTime);
    EXPECT_TRUE(s.fatUseSecondCopy);
    EXPECT_FALSE(s.ntfsShowMftOnlyFiles);
    EXPECT_TRUE(s.raw.recoverRawFiles);
    EXPECT_FALSE(s.raw.recoverRawFilesOnly);
    EXPECT_EQ(s.raw.maxFileSize, 50000000);
    // Every grouped type; the built-in DLL, EXE and RIFF cannot be chosen from the tree.
    for (int type : {20, 26, 55})
        EXPECT_EQ(std::count(s.raw.chosenTypes.begin(), s.raw.chosenTypes.end(), type), 0) << type;
    // 33 was already chosen before Default, yet it appears only once.
    EXPECT_EQ(std::count(s.raw.chosenTypes.begin(), s.raw.chosenTypes.end(), 33), 1);
    // Nothing else restores the settings, since there is no fixture.
    GetScanSettings() = DefaultScanSettings();
}

// A fresh dialog is needed because dialog_ was built before chosenTypes was set. 20 has no child
// in the tree, so only 9 and 33 are ticked, in tree order rather than list order.
TEST_F(OptionDialogTest, TheTreeTicksTheChosenTypesAndGivesBackTheTickedOnes) {
    GetScanSettings().raw.chosenTypes = {33, 9, 20};
    CAdvanceSettingMasterDlg dialog(true, nullptr);
    EXPECT_EQ(TickedTypes(dialog.RawTypeTree()), (std::vector<int>{9, 33}));
    dialog.PageButton(kOptionPageRaw)->click();

    // Greyed while RAW files are not recovered.
    dialog.findChild<QCheckBox*>("recoverRawFiles")->setChecked(false);
    EXPECT_FALSE(dialog.RawTypeTree()->isEnabled());
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("recoverRawFilesOnly")->isEnabled());
    dialog.findChild<QCheckBox*>("recoverRawFiles")->setChecked(true);
    EXPECT_TRUE(dialog.RawTypeTree()->isEnabled());

    // After OK, ticking 21 alone gives {21, 44}, the same as ChosenTypesFromTicked with no filter.
    TickOnly(dialog.RawTypeTree(), {21});
    dialog.OkButton()->click();
    EXPECT_EQ(GetScanSettings().raw.chosenTypes, (std::vector<int>{21, 44}));
}

// The user's own types (from their scripts) get a group of their own; ticked when chosen, and
// left out of the chosen list once unticked.
TEST_F(OptionDialogTest, UserTypesHaveTheirOwnGroupAndCanBeUnticked) {
    // Clearing first makes the ids start again at 1000, which the two ASSERTs below rely on.
    RawFileType::ClearCustomTypes();
    ASSERT_EQ(RawFileType::AddCustomType("SQLITE", "SQLITE file"), 1000);
    ASSERT_EQ(RawFileType::AddCustomType("KDB", "KDB file"), 1001);
    GetScanSettings().raw.chosenTypes = {33, 1000, 1001};
    {
        CAdvanceSettingMasterDlg dialog(true, nullptr);
        QTreeWidget* tree = dialog.RawTypeTree();
        // The user group is the last top-level item. Each child's label is the description
        // followed by the lowercased name in brackets.
        QTreeWidgetItem* group = tree->topLevelItem(tree->topLevelItemCount() - 1);
        EXPECT_EQ(group->text(0), "My File Types");
        ASSERT_EQ(group->childCount(), 2);
        EXPECT_EQ(group->child(0)->text(0), "SQLITE file(.sqlite)");
        EXPECT_EQ(TickedTypes(tree), (std::vector<int>{33, 1000, 1001}));
        dialog.PageButton(kOptionPageRaw)->click();
        // Unticking 1000 drops it from the list written on OK, while 33 and 1001 keep their order.
        TickOnly(tree, {33, 1001});
        dialog.OkButton()->click();
    }
    EXPECT_EQ(GetScanSettings().raw.chosenTypes, (std::vector<int>{33, 1001}));
    // Cleared so that the plain dialog and any later tests see no user types.
    RawFileType::ClearCustomTypes();
    // Without scripts there is no such group.
    CAdvanceSettingMasterDlg plain(true, nullptr);
    // Six groups remain once there are no user types.
    EXPECT_EQ(plain.RawTypeTree()->topLevelItemCount(), 6);
}

// A choice of file types turns the filter on while the raw-only setting stays off, which is the
// second ChosenTypesFromTicked case: 21 alone. The fixture's Reset clears the filter afterwards.
TEST_F(OptionDialogTest, WithAFileTypeChoiceTheOleTypeIsNotAdded) {
    SetTypeFilter(ExtensionsOfChoice(1));
    dialog_.PageButton(kOptionPageRaw)->click();
    TickOnly(dialog_.RawTypeTree(), {21});
    dialog_.OkButton()->click();
    EXPECT_EQ(GetScanSettings().raw.chosenTypes, (std::vector<int>{21}));
}

TEST_F(OptionDialogTest, SwitchesFromTheOpenerGreyTheRawOnlyBoxAndTheTree) {
    // Built with false and then made not editable. Both the raw-only box and the tree end up
    // greyed.
    CAdvanceSettingMasterDlg afterScan(false, nullptr);
    afterScan.SetTypesEditable(false);
    EXPECT_FALSE(afterScan.findChild<QCheckBox*>("recoverRawFilesOnly")->isEnabled());
    EXPECT_FALSE(afterScan.RawTypeTree()->isEnabled());
    // Types not editable: Default and OK keep the chosen list as it was.
    afterScan.PageButton(kOptionPageRaw)->click();
    // Default and OK on the raw page leave the chosen list equal to the defaults that the fixture
    // set.
    afterScan.DefaultButton()->click();
    afterScan.OkButton()->click();
    EXPECT_EQ(GetScanSettings().raw.chosenTypes, DefaultScanSettings().raw.chosenTypes);
}

// The field is cleared, then "-" and "5" are typed as key events. The shown text ends as "0", and
// OK saves 0.
TEST_F(OptionDialogTest, ANegativeMaximalSizeBecomesZero) {
    dialog_.PageButton(kOptionPageRaw)->click();
    auto* size = dialog_.findChild<QLineEdit*>("maxFileSize");
    size->clear();
    PressKey(size, Qt::Key_Minus, "-");
    PressKey(size, Qt::Key_5, "5");
    EXPECT_EQ(size->text(), "0");
    dialog_.OkButton()->click();
    EXPECT_EQ(GetScanSettings().raw.maxFileSize, 0);
}

// The code page of FAT short names: any one iconv knows is kept (named in capitals); another is
// refused with a warning, the dialog staying open on the FAT page and the settings untouched.
TEST(OptionDialog, TheCodePageIsCheckedBeforeItIsSaved) {
    struct Case {
        const char* typed;
        const char* saved;  // null: refused
    };
    // Typed text is trimmed and uppercased before it is saved: " CP1252 " becomes "CP1252" and
    // "cp437" becomes "CP437". An empty text, an unknown name and UTF-16 are all refused.
    const Case cases[] = {
        {"CP866", "CP866"}, {"cp437", "CP437"},        {" CP1252 ", "CP1252"}, {"CP775", "CP775"},
        {"", nullptr},      {"NO-SUCH-PAGE", nullptr}, {"UTF-16", nullptr},
    };
    for (const Case& c : cases) {
        // Settings and prompts are fresh on every pass, so one refused case cannot leave a warning
        // or a code page for the next.
        GetScanSettings() = DefaultScanSettings();
        testing::ScriptedPrompts prompts;
        CAdvanceSettingMasterDlg dialog(true, nullptr);
        QComboBox* box = dialog.CodePageBox();
        ASSERT_TRUE(box && box->isEditable());
        EXPECT_EQ(box->currentText(), "CP850");
        EXPECT_GE(box->findText("CP932"), 0);
        box->setCurrentText(c.typed);
        // The raw page is current when OK is clicked. A refusal must therefore move the dialog
        // back to the FAT page, as the else branch checks.
        dialog.PageButton(kOptionPageRaw)->click();
        dialog.OkButton()->click();
        if (c.saved) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
            EXPECT_EQ(GetScanSettings().fatCodePage, c.saved);
            EXPECT_TRUE(prompts.warned.isEmpty());
        } else {
            EXPECT_NE(dialog.result(), QDialog::Accepted) << c.typed;
            EXPECT_EQ(dialog.CurrentPage(), kOptionPageFat);
            EXPECT_EQ(GetScanSettings().fatCodePage, "CP850");
            ASSERT_EQ(prompts.warned.size(), 1) << c.typed;
            EXPECT_TRUE(prompts.warned[0].contains("is not known")) << prompts.warned[0].toStdString();
        }
    }
    // A saved code page is shown the next time, and Default brings CP850 back.
    GetScanSettings().fatCodePage = "CP866";
    {
        // The box is filled from fatCodePage when the dialog is built, and Default puts CP850 back
        // into the box.
        CAdvanceSettingMasterDlg dialog(true, nullptr);
        EXPECT_EQ(dialog.CodePageBox()->currentText(), "CP866");
        dialog.DefaultButton()->click();
        EXPECT_EQ(dialog.CodePageBox()->currentText(), "CP850");
    }
    // Restored because this test has no fixture.
    GetScanSettings() = DefaultScanSettings();
}

TEST_F(OptionDialogTest, TheDevicePageOpensItBeforeAScan) {
    // Wizard steps: the device list is left empty, the deleted-file mode is chosen, and two GoNext
    // calls reach the device page.
    CWizardSheet sheet(nullptr);
    sheet.Controllers().DeleteDevice().SetDiskSource([](DiskDeviceList&) {});
    sheet.Controllers().ModeSelect().SetMode(kModeDeletedFile);
    sheet.Controllers().ModeSelect().GoNext();
    sheet.Controllers().TypeOfFile().GoNext();
    bool opened = false;
    // The click below opens the dialog modally and blocks. This timer fires once the dialog's
    // event loop runs, and its OK closes the dialog so that the click can return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CAdvanceSettingMasterDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        opened = true;
        // The raw-only box is enabled when the dialog is opened from this page, unlike in the
        // false/not-editable case above.
        EXPECT_TRUE(dialog->findChild<QCheckBox*>("recoverRawFilesOnly")->isEnabled());
        dialog->findChild<QCheckBox*>("fatCheckDate")->setChecked(false);
        dialog->OkButton()->click();
    });
    sheet.Page(kPageDeleteDevice)->findChild<QPushButton*>("options")->click();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(GetScanSettings().fatCheckDate);
}

TEST(TypeOfFilePage, UpAndDownMoveTheChoiceBetweenTheSixButtons) {
    CWizardSheet sheet(nullptr);
    auto* page = static_cast<CTypeOfFileToRecoveryPage*>(sheet.Page(kPageTypeOfFile));
    CTypeOfFileToRecoveryController& controller = sheet.Controllers().TypeOfFile();
    struct Step {
        QWidget* target;  // nullptr: the page itself
        int key;
        int expected;
    };
    auto* button2 = page->findChild<QRadioButton*>("choice2");
    // A key on the focused button2 moves from the controller's current choice, not from that
    // button's own index. At choice 5, Up on button2 gives 4, not 1.
    const Step steps[] = {
        {nullptr, Qt::Key_Up, 0},  // stops at the first
        {nullptr, Qt::Key_Down, 1}, {button2, Qt::Key_Down, 2},
        {nullptr, Qt::Key_Down, 3}, {nullptr, Qt::Key_Down, 4},
        {nullptr, Qt::Key_Down, 5}, {nullptr, Qt::Key_Down, 5},  // and at the last
        {button2, Qt::Key_Up, 4},                                // a focused button passes the key on
    };
    for (const Step& step : steps) {
        PressKey(step.target ? step.target : page, step.key);
        EXPECT_EQ(controller.GetChoice(), step.expected);
        // Each radio button is named "choice" followed by its index, and the expected one must be
        // the checked one.
        auto* checked = page->findChild<QRadioButton*>(QString("choice%1").arg(step.expected));
        EXPECT_TRUE(checked->isChecked()) << step.expected;
    }
}

// A 1.44 MB floppy whose one deleted file has the short name "?AF" 0x90 0x9B ".TXT": "É" and "ø"
// in CP850, "É" and "¢" in CP437. mtools writes an ASCII name; the two bytes are set after.
bool MakeFloppyWithOemName(const std::filesystem::path& dir, std::string& image) {
    // Paths are put in single quotes for the shell. mkfs.fat -C makes a 1440 KiB image; mcopy
    // writes the file and mdel deletes it, which leaves its directory entry with a deleted mark in
    // the first byte. Any failing command makes the function return false.
    image = (dir / "floppy.img").string();
    const std::filesystem::path content = dir / "content.txt";
    std::ofstream(content) << "du lait\n";
    const std::string at = "'" + image + "'";
    if (std::system(("mkfs.fat -C " + at + " 1440 >/dev/null 2>&1").c_str()) != 0 ||
        std::system(("mcopy -i " + at + " '" + content.string() + "' ::/CAFEX.TXT").c_str()) != 0 ||
        std::system(("mdel -i " + at + " ::/CAFEX.TXT").c_str()) != 0)
        return false;
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    // Reads the whole image through the stream buffer and then writes in place through the same
    // fstream.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The 8.3 entry without its first byte, which the deletion replaced. found + 2 is where "EX"
    // starts, and those two bytes are overwritten.
    const size_t found = bytes.find("AFEX   TXT");
    if (found == std::string::npos) return false;
    file.seekp(static_cast<std::streamoff>(found + 2));
    file.write("\x90\x9B", 2);
    return static_cast<bool>(file);
}

// Depth first, in sibling order. A node with a child is treated as a folder and descended into; a
// leaf gives the name of its properties, and a leaf without properties is skipped.
std::vector<std::string> FileNames(const CFileNode* folder) {
    std::vector<std::string> names;
    for (const CFileNode* child = folder->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->GetFirstChild()) {
            const std::vector<std::string> below = FileNames(child);
            names.insert(names.end(), below.begin(), below.end());
        } else if (child->GetProperties()) {
            names.push_back(child->GetProperties()->GetName());
        }
    }
    return names;
}

// The code page chosen in the dialog opened from the device page is the one the FAT build reads
// the short names through.
TEST_F(OptionDialogTest, TheFatBuildReadsShortNamesThroughTheChosenCodePage) {
    // Only mkfs.fat and mcopy are probed; mdel is taken to come with mcopy.
    if (std::system("command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null") != 0)
        GTEST_SKIP() << "needs mkfs.fat and mtools";
    keldrin::testing::ScopedTempDir dir;
    std::string image;
    ASSERT_TRUE(MakeFloppyWithOemName(dir.path(), image));
    struct Case {
        const char* codePage;
        const char* name;  // after the deleted mark
    };
    // The same two bytes on disk read as different characters under each code page.
    for (const Case& c : {Case{"CP850", "AFÉø.TXT"}, Case{"CP437", "AFÉ¢.TXT"}, Case{"CP866", "AFРЫ.TXT"}}) {
        testing::ScriptedPrompts prompts;
        CWizardSheet sheet(nullptr);
        CWizardControllers& controllers = sheet.Controllers();
        controllers.DeleteDevice().SetDiskSource([](DiskDeviceList&) {});
        controllers.ModeSelect().SetMode(kModeDeletedFile);
        controllers.ModeSelect().GoNext();
        controllers.TypeOfFile().GoNext();
        auto* page = static_cast<CDeleteRecoveryPartitionDeviceSelectPage*>(sheet.Page(kPageDeleteDevice));
        // Each pass builds a new wizard, opens the same image as a source, and selects its first
        // entry.
        ASSERT_TRUE(page->OpenImagePath(QString::fromStdString(image)));
        ASSERT_TRUE(controllers.DeleteDevice().SelectEntry(0));
        // As in the device-page test, the timer answers the modal dialog that the click below
        // opens.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CAdvanceSettingMasterDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            dialog->CodePageBox()->setCurrentText(c.codePage);
            dialog->OkButton()->click();
        });
        page->findChild<QPushButton*>("options")->click();
        // The code page must be saved before Next starts the FAT build that reads it.
        ASSERT_EQ(GetScanSettings().fatCodePage, c.codePage);
        sheet.Next();
        ASSERT_EQ(sheet.CurrentIndex(), kPageFileSelect) << c.codePage;
        const std::vector<std::string> names = FileNames(controllers.FileSelect().Tree()->Copy());
        ASSERT_EQ(names.size(), 1u) << c.codePage;
        // substr(1) skips the first character, which is the deleted mark.
        EXPECT_EQ(names[0].substr(1), c.name) << names[0];
    }
}

}  // namespace
}  // namespace keldrin::ui
