// The recovering dialog copying the deleted files of the sample volume out.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "engine/devices/ImageFileDevice.h"
#include "engine/ntfs/NTFSTreeBuilder.h"
#include "tests/ui/UiFixtures.h"
#include "ui/controller/RecoveredTree.h"
#include "ui/dialogs/CRecoveringDlg.h"
#include "ui/dialogs/CSingleFileCopyDlg.h"

namespace keldrin::ui {
namespace {

class RecoveringDialogTest : public ::testing::Test {
  protected:
    // Builds the NTFS tree of the sample volume, then a filtered copy holding the deleted, lost
    // and cross-linked entries, and joins both into tree_.
    void SetUp() override {
        device_ = std::make_unique<CImageFileDevice>(testing::SampleVolume(dir_.path()).string());
        ASSERT_TRUE(device_->Open());
        CNullDIRBuildCallback callback;
        ntfs::CNTFSTreeBuilder builder(0);
        // The built tree goes into an owner first, so an early return from a failed ASSERT does
        // not leave it unowned.
        TreeOwner<CFileSystemNode> built(builder.BuildTree(0, device_.get(), &callback));
        ASSERT_TRUE(built);
        // The filter is a member, so it outlives SetUp and stays alive for the whole test.
        filter_ = std::make_unique<CFileStateFilter>(kStateDeleted | kStateLost | kStateCrossLink);
        CFilteredTreeBuilder filtered(filter_.get());
        FilteredCopyOwner copy(filtered.Build(built.get()));
        tree_ = RecoveredTree::Make(std::move(built), std::move(copy));
        ASSERT_TRUE(tree_);
    }

    keldrin::testing::ScopedTempDir dir_;
    testing::ScriptedPrompts prompts_;
    std::unique_ptr<CImageFileDevice> device_;
    std::unique_ptr<CFileStateFilter> filter_;
    // Members are destroyed in reverse order: tree_ goes before filter_, and filter_ before
    // device_.
    std::unique_ptr<RecoveredTree> tree_;
};

TEST_F(RecoveringDialogTest, CopiesEveryCheckedFileAndNamesTheFolderItMade) {
    CFileSystemNode* root = tree_->Root();
    // Toggles the check on the root; the statistics then have to show at least one checked file.
    ASSERT_TRUE(root->ToggleCheck(tree_->Copy(), false));
    const SelectionStatistics stats = root->GetStatistics();
    ASSERT_GT(stats.checkedFiles, 0u);
    const std::filesystem::path out = dir_.path() / "out";
    CRecoveringDlg dialog(root, device_.get(), out.string(), nullptr);
    // Escape is Cancel, which asks first (here: No); Enter does nothing. It ends when the copy is done.
    prompts_.onAsk = [](const QString&) { return false; };
    // A zero-delay timer fires only once exec has started the dialog's event loop, so both keys
    // arrive while the copy is running.
    QTimer::singleShot(0, &dialog, [&] {
        for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(&dialog, &press);
        }
    });
    // Escape asked, was answered No, and Return did nothing, so the copy runs to completion and
    // the dialog is accepted.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(prompts_.asked, QStringList{"Quit recovering?"});
    EXPECT_FALSE(dialog.IsCancelled());
    EXPECT_TRUE(dialog.CancelledFile().empty());
    EXPECT_EQ(dialog.SelectedFiles(), stats.checkedFiles);
    EXPECT_EQ(dialog.RecoveredFiles(), stats.checkedFiles);
    // The bytes done equal the total size of the checked files, so every byte of them was copied.
    EXPECT_EQ(dialog.BytesDone(), static_cast<int64_t>(stats.checkedSize));
    // The copy created exactly one folder inside the output path.
    ASSERT_EQ(dialog.ResultFolders().size(), 1);
    EXPECT_TRUE(std::filesystem::is_directory(dialog.ResultFolders()[0].toStdString()));

    // Stopped before its first file: nothing copied, and the file begun is named, kept as it is.
    CRecoveringDlg stopped(root, device_.get(), (dir_.path() / "stopped").string(), nullptr);
    // Stopping before exec means the copy stops at its first file.
    stopped.Stop();
    EXPECT_EQ(stopped.windowTitle(), "Cancelling...");
    // Even a stopped copy ends with the dialog accepted.
    EXPECT_EQ(stopped.exec(), QDialog::Accepted);
    EXPECT_TRUE(stopped.IsCancelled());
    EXPECT_EQ(stopped.RecoveredFiles(), 0u);
    ASSERT_EQ(stopped.ResultFolders().size(), 1);
    const std::filesystem::path incomplete = stopped.CancelledFile();
    // The unfinished file lies inside the one folder the stopped copy made.
    EXPECT_EQ(incomplete.string().rfind(stopped.ResultFolders()[0].toStdString() + "/", 0), 0u) << incomplete;
    EXPECT_TRUE(std::filesystem::exists(incomplete));
    // The only question asked is still the earlier one.
    EXPECT_EQ(prompts_.asked.size(), 1);  // Stop asks nothing
}

TEST_F(RecoveringDialogTest, NothingCheckedCopiesNothingAndShowsAFullBar) {
    CRecoveringDlg dialog(tree_->Root(), device_.get(), (dir_.path() / "out").string(), nullptr);
    // With nothing checked, the bar's maximum is 1, so the bar can be drawn full.
    EXPECT_EQ(dialog.BarMaximum(), 1);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.RecoveredFiles(), 0u);
    EXPECT_TRUE(dialog.ResultFolders().isEmpty());
    // With nothing to copy, not even the output folder is created.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out"));
}

// The largest deleted file of the sample: Pictures/harbour.bmp.
CFileNode* LargestFile(CFileNode* folder) {
    // A child that has children is treated as a folder and searched recursively; any other child
    // is a file candidate. When sizes tie, the first node found is kept, and a node with no
    // children yields nullptr.
    CFileNode* best = nullptr;
    for (CFileNode* child = folder->GetFirstChild(); child; child = child->GetNextSibling()) {
        CFileNode* candidate = child->GetFirstChild() ? LargestFile(child) : child;
        if (candidate &&
            (!best || candidate->GetProperties()->GetFileSize() > best->GetProperties()->GetFileSize()))
            best = candidate;
    }
    return best;
}

TEST_F(RecoveringDialogTest, OneFileDialogsWriteTheFileOrSayWhyNot) {
    CFileNode* file = LargestFile(tree_->Copy());
    ASSERT_TRUE(file);
    // The copy below must write exactly this many bytes.
    ASSERT_EQ(file->GetProperties()->GetFileSize(), 18486u);
    const std::string path = (dir_.path() / "one.bmp").string();
    {
        CRBClickRecoverFileDlg dialog(device_.get(), file, path, nullptr);
        EXPECT_EQ(dialog.windowTitle(), "Recovering...");
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        // The dialog reports completion as "100%" once the copy is done.
        EXPECT_EQ(dialog.PercentText()->text(), "100%");
        EXPECT_EQ(std::filesystem::file_size(path), 18486u);
    }
    // Abort asks nothing; the copy stops at its first step and nothing is said.
    {
        CRBClickRecoverFileDlg dialog(device_.get(), file, (dir_.path() / "two.bmp").string(), nullptr);
        // Aborting before exec makes the dialog end rejected, with its cancel recorded.
        dialog.Abort();
        EXPECT_EQ(dialog.windowTitle(), "Cancelling...");
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_TRUE(dialog.WasCancelled());
    }
    EXPECT_TRUE(prompts_.asked.isEmpty());
    EXPECT_TRUE(prompts_.warned.isEmpty());
    // A copy that cannot be made: each dialog with its own message.
    {
        // Without a device, nothing can be read; this dialog warns.
        CRBClickRecoverFileDlg dialog(nullptr, file, (dir_.path() / "three.bmp").string(), nullptr);
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_EQ(prompts_.warned, QStringList{"Failed to recover this file."});
    }
    {
        // The preview loader fails in the same way but informs instead of warning, with its own
        // message.
        CPreviewLoadingDlg dialog(nullptr, file, (dir_.path() / "four.bmp").string(), nullptr);
        EXPECT_EQ(dialog.windowTitle(), "Loading...");
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_EQ(prompts_.informed, QStringList{"Cannot preview this file."});
    }
}

}  // namespace
}  // namespace keldrin::ui
