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

// A key as the user types it: to whatever has the focus. The window manager gives the window
// back its activation after the short-lived notices: here the events are let through for it.
void Press(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
    // A mnemonic presses its button as a short animated click.
    if (modifiers & Qt::AltModifier) QTest::qWait(250);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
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
    Press(sheet, Qt::Key_Return);
    ASSERT_EQ(sheet.CurrentIndex(), kPageTypeOfFile);
    Press(sheet, Qt::Key_Enter);
    ASSERT_EQ(sheet.CurrentIndex(), kPageDeleteDevice);
    ASSERT_NE(QApplication::focusWidget(), nullptr);

    // The image comes in through the page (its file dialog is the desktop's); the list has the
    // focus, Down selects the row and Enter builds the tree.
    auto* device = static_cast<CDeleteRecoveryPartitionDeviceSelectPage*>(sheet.Page(kPageDeleteDevice));
    ASSERT_TRUE(device->OpenImagePath(QString::fromStdString(testing::SampleVolume(dir.path()).string())));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(QApplication::focusWidget()->inherits("QTreeWidget"))
        << QApplication::focusWidget()->metaObject()->className();
    Press(sheet, Qt::Key_Down);
    Press(sheet, Qt::Key_Return);
    ASSERT_EQ(sheet.CurrentIndex(), kPageFileSelect);

    // The folder tree has the focus: Home, Space ticks the whole volume.
    auto* page = sheet.Page(kPageFileSelect);
    auto* tree = page->findChild<QTreeView*>();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->hasFocus()) << QApplication::focusWidget()->metaObject()->className() << " "
                                  << QApplication::focusWidget()->objectName().toStdString();
    Press(sheet, Qt::Key_Home);
    Press(sheet, Qt::Key_Space);
    EXPECT_EQ(sheet.Controllers().FileSelect().Statistics().checkedFiles, 5u);
    Press(sheet, Qt::Key_Return);
    ASSERT_EQ(sheet.CurrentIndex(), kPageSaveFile);

    // Alt+N with no folder is refused on the page; Alt+B goes back and Alt+N forward again.
    prompts.informed.clear();
    Press(sheet, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(sheet.CurrentIndex(), kPageSaveFile);
    EXPECT_EQ(prompts.informed, QStringList{"Please select a folder to save the recovered files!"});
    Press(sheet, Qt::Key_B, Qt::AltModifier);
    ASSERT_EQ(sheet.CurrentIndex(), kPageFileSelect);
    Press(sheet, Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(sheet.CurrentIndex(), kPageSaveFile);

    // Tab to the folder's field, type it, Enter copies.
    for (int tabs = 0; tabs < 12 && !qobject_cast<QLineEdit*>(QApplication::focusWidget()); ++tabs)
        Press(sheet, Qt::Key_Tab);
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    const std::filesystem::path out = dir.path() / "recovered";
    QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(out.string()));
    Press(sheet, Qt::Key_Return);
    ASSERT_EQ(sheet.CurrentIndex(), kPageSaveResult);
    auto* result = static_cast<CSaveResultPage*>(sheet.Page(kPageSaveResult));
    EXPECT_EQ(result->ResultLine()->text(), "All files are recovered successfully.");
    EXPECT_EQ(result->CountLine()->text(), "Files need to recover: 5, total recovered files: 5.");
    ASSERT_EQ(result->Names()->count(), 1);
    EXPECT_EQ(std::filesystem::path(result->Names()->item(0)->text().toStdString()).parent_path(), out);

    // Enter on the result page is "Return", to the same tree.
    Press(sheet, Qt::Key_Return);
    EXPECT_EQ(sheet.CurrentIndex(), kPageFileSelect);
    EXPECT_TRUE(prompts.warned.isEmpty());
}

}  // namespace
}  // namespace keldrin::ui
