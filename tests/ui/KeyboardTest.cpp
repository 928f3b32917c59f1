// The wizard by keyboard alone: one whole Deleted File Recovery of the sample volume with Enter,
// the arrows, Space, Tab and the strip's mnemonics.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "tests/ui/UiFixtures.h"
#include "ui/controller/PageIndex.h"
#include "ui/pages/CDeleteRecoveryPartitionDeviceSelectPage.h"
#include "ui/pages/CSaveResultPage.h"
#include "ui/wizard/CWizardSheet.h"

namespace keldrin::ui {
namespace {

// A key as the user types it: to whatever has the focus.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
}

TEST(KeyboardTest, ADeletedFileRecoveryOfTheSampleByKeysAlone) {
    keldrin::testing::ScopedTempDir dir;
    testing::ScriptedPrompts prompts;
    CWizardSheet sheet(nullptr);
    sheet.Controllers().DeleteDevice().SetDiskSource([](DiskDeviceList&) {});
    sheet.resize(760, 496);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));

    // The first mode has the focus; Enter presses it, then "Next >" on the file-type page.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "mode0");
    Press(Qt::Key_Return);
    ASSERT_EQ(sheet.CurrentIndex(), kPageTypeOfFile);
    Press(Qt::Key_Enter);
    ASSERT_EQ(sheet.CurrentIndex(), kPageDeleteDevice);

    // The image comes in through the page (its file dialog is the desktop's); the list has the
    // focus, Down selects the row and Enter builds the tree.
    auto* device = static_cast<CDeleteRecoveryPartitionDeviceSelectPage*>(sheet.Page(kPageDeleteDevice));
    ASSERT_TRUE(device->OpenImagePath(QString::fromStdString(testing::SampleVolume(dir.path()).string())));
    EXPECT_TRUE(QApplication::focusWidget()->inherits("QTreeWidget"));
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    ASSERT_EQ(sheet.CurrentIndex(), kPageFileSelect);

    // The folder tree has the focus: Home, Space ticks the whole volume.
    auto* page = sheet.Page(kPageFileSelect);
    auto* tree = page->findChild<QTreeView*>();
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->hasFocus());
    Press(Qt::Key_Home);
    Press(Qt::Key_Space);
    EXPECT_EQ(sheet.Controllers().FileSelect().Statistics().checkedFiles, 5u);
    Press(Qt::Key_Return);
    ASSERT_EQ(sheet.CurrentIndex(), kPageSaveFile);

    // Alt+N with no folder is refused on the page; Alt+B goes back and Alt+N forward again.
    prompts.informed.clear();
    Press(Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(sheet.CurrentIndex(), kPageSaveFile);
    EXPECT_EQ(prompts.informed, QStringList{"Please select a folder to save the recovered files!"});
    Press(Qt::Key_B, Qt::AltModifier);
    ASSERT_EQ(sheet.CurrentIndex(), kPageFileSelect);
    Press(Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(sheet.CurrentIndex(), kPageSaveFile);

    // Tab to the folder's field, type it, Enter copies.
    for (int tabs = 0; tabs < 12 && !qobject_cast<QLineEdit*>(QApplication::focusWidget()); ++tabs)
        Press(Qt::Key_Tab);
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    const std::filesystem::path out = dir.path() / "recovered";
    QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(out.string()));
    Press(Qt::Key_Return);
    ASSERT_EQ(sheet.CurrentIndex(), kPageSaveResult);
    auto* result = static_cast<CSaveResultPage*>(sheet.Page(kPageSaveResult));
    EXPECT_EQ(result->ResultLine()->text(), "All files are recovered successfully.");
    EXPECT_EQ(result->CountLine()->text(), "Files need to recover: 5, total recovered files: 5.");
    ASSERT_EQ(result->Names()->count(), 1);
    EXPECT_EQ(std::filesystem::path(result->Names()->item(0)->text().toStdString()).parent_path(), out);

    // Enter on the result page is "Return", to the same tree.
    Press(Qt::Key_Return);
    EXPECT_EQ(sheet.CurrentIndex(), kPageFileSelect);
    EXPECT_TRUE(prompts.warned.isEmpty());
}

}  // namespace
}  // namespace keldrin::ui
