// The preview: where a picture is drawn, the window's tabs on text, hex and pictures (the place kept
// when the view switches, the EXIF orientation applied), which window a copied file gets, and the
// whole preview from the file-selection page with its copy gone afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QMenu>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/preview/PreviewTempFolder.h"
#include "tests/output/OutputFixtures.h"
#include "tests/ui/UiFixtures.h"
#include "ui/dialogs/CFilePreViewDlg.h"
#include "ui/dialogs/FilePreview.h"
#include "ui/pages/CDeleteRecoveryPartitionDeviceSelectPage.h"
#include "ui/pages/CFileListModel.h"
#include "ui/pages/CFileSelectPage.h"
#include "ui/pages/CThumbnailLoader.h"
#include "ui/pages/CThumbnailView.h"
#include "ui/wizard/CWizardSheet.h"

namespace keldrin::ui {
namespace {

namespace fs = std::filesystem;

// Wide case: 400x100 scaled into 200x200 is 200x50, centred at y = (200 - 50) / 2 = 75. Small
// images are not enlarged ("fits" sits at 75, 90). A 4000x1 line keeps one pixel of height at y =
// 99. An empty image gives an empty rect.
TEST(FilePreview, BestFitKeepsTheAspectAndCentres) {
    const struct {
        const char* label;
        QSize image, area;
        QRect expected;
    } cases[] = {
        {"wide", {400, 100}, {200, 200}, {0, 75, 200, 50}},
        {"tall", {100, 400}, {200, 200}, {75, 0, 50, 200}},
        {"fits", {50, 20}, {200, 200}, {75, 90, 50, 20}},
        {"a line", {4000, 1}, {200, 200}, {0, 99, 200, 1}},
        {"no image", {0, 0}, {200, 200}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(BestFitRect(c.image, c.area), c.expected) << c.label;
}

TEST(FilePreview, SwitchingTextAndHexKeepsThePlace) {
    keldrin::testing::ScopedTempDir dir;
    const fs::path path = dir.path() / "lines.txt";
    std::ofstream out(path);
    // Lines vary in length (i % 50 x's), so most line starts do not fall on a multiple of 16
    // bytes.
    for (int i = 0; i < 2000; ++i) out << "line " << i << " " << std::string(i % 50, 'x') << "\n";
    out.close();
    // The second argument is the name shown in the title. The file on disk is the temporary copy.
    CFilePreViewDlg window(QString::fromStdString(path.string()), "lines.txt", {}, nullptr);
    window.show();
    EXPECT_EQ(window.windowTitle(), "lines.txt - File Preview");
    EXPECT_EQ(window.Tabs()->currentIndex(), CFilePreViewDlg::kTextTab);  // no picture
    EXPECT_EQ(window.TextView()->LineCount(), 2000u);
    EXPECT_TRUE(window.TextView()->PageText().startsWith("line 0 \nline 1 x\n"));
    window.TextView()->SetTopLine(1000);
    ASSERT_EQ(window.TextView()->TopLine(), 1000u);
    const uint64_t offset = window.TextView()->TopOffset();
    window.Tabs()->setCurrentIndex(CFilePreViewDlg::kHexTab);
    // A hex line holds 16 bytes, so the text's top byte offset falls in hex line offset / 16. That
    // line's page starts with its address as eight uppercase hex digits.
    EXPECT_EQ(window.HexView()->TopLine(), offset / 16);
    EXPECT_TRUE(window.HexView()->PageText().startsWith(
        QString("%1").arg(offset / 16 * 16, 8, 16, QChar('0')).toUpper()));
    // Back on the text: the line holding the hex line's first byte, which lies in line 1000 or,
    // when that line does not start on a multiple of 16, in the line before it.
    window.Tabs()->setCurrentIndex(CFilePreViewDlg::kTextTab);
    const uint64_t hexStart = offset / 16 * 16;
    EXPECT_EQ(window.TextView()->TopLine(), hexStart == offset ? 1000u : 999u);
    EXPECT_LE(window.TextView()->TopOffset(), hexStart);
}

TEST(FilePreview, PicturesOpenInBestFitTurnedAsTheirExifSays) {
    keldrin::testing::ScopedTempDir dir;
    QImage picture(60, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The copies carry a .tmp extension, so the picture is recognised by its content, not by its
    // name.
    const QString plain = QString::fromStdString((dir.path() / "a.tmp").string());
    ASSERT_TRUE(picture.save(plain, "PNG"));
    const QString turned = QString::fromStdString((dir.path() / "b.tmp").string());
    QImageWriter writer(turned, "jpeg");
    // The JPEG is written with a rotate-90 tag, so LoadPreviewImage returns it turned, 20x60
    // instead of 60x20.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(picture));
    EXPECT_EQ(LoadPreviewImage(turned).size(), QSize(20, 60));

    CFilePreViewDlg window(plain, "a.png", {}, nullptr);
    window.show();
    EXPECT_EQ(window.Tabs()->currentIndex(), CFilePreViewDlg::kImageTab);
    EXPECT_EQ(window.ImageWindow()->Image().size(), QSize(60, 20));
    EXPECT_TRUE(window.ImageWindow()->BestFit());
    // The fit and actual-size buttons are each disabled while their own mode is active, so only
    // the other button can be clicked.
    EXPECT_FALSE(window.FitButton()->isEnabled());
    window.ActualButton()->click();
    EXPECT_FALSE(window.ImageWindow()->BestFit());
    EXPECT_TRUE(window.FitButton()->isEnabled());
    EXPECT_FALSE(window.ActualButton()->isEnabled());

    // Not a picture: the note instead, and the text tab.
    const QString text = QString::fromStdString((dir.path() / "c.tmp").string());
    std::ofstream(text.toStdString()) << "hello\n";
    CFilePreViewDlg other(text, "c.txt", {}, nullptr);
    EXPECT_EQ(other.Tabs()->currentIndex(), CFilePreViewDlg::kTextTab);
    EXPECT_TRUE(other.ImageWindow()->Image().isNull());
}

// The content is checked before the name: RTF content wins over ".doc". Office extensions match
// without case. A .doc or .xls holding plain text falls back to the plain window with a note.
TEST(FilePreview, ChoosesTheWindowByContentThenByName) {
    keldrin::testing::ScopedTempDir dir;
    const fs::path rtf = dir.path() / "r.tmp";
    std::ofstream(rtf) << "{\\rtf1 hello}\r\n";
    const fs::path text = dir.path() / "t.tmp";
    std::ofstream(text) << "plain text\n";
    const struct {
        fs::path path;
        const char* name;
        PreviewKind kind;
        bool note;
    } cases[] = {
        {rtf, "letter.doc", PreviewKind::kRichText, false},
        {text, "report.docx", PreviewKind::kDocument, false},
        {text, "sheet.XLSX", PreviewKind::kDocument, false},
        {text, "fake.doc", PreviewKind::kPlain, true},
        {text, "fake.xls", PreviewKind::kPlain, true},
        {text, "notes.txt", PreviewKind::kPlain, false},
    };
    for (const auto& c : cases) {
        QString note;
        EXPECT_EQ(ChoosePreviewKind(QString::fromStdString(c.path.string()), c.name, &note), c.kind)
            << c.name;
        EXPECT_EQ(!note.isEmpty(), c.note) << c.name;
    }
}

// The rich-text window shows the document's text, not its control words; a file unrtf cannot read
// shows nothing, so the caller falls back to the plain window.
TEST(FilePreview, RichTextWindowShowsTheText) {
    // The test is skipped when unrtf is not found on the path.
    if (QStandardPaths::findExecutable("unrtf").isEmpty()) GTEST_SKIP() << "needs unrtf";
    keldrin::testing::ScopedTempDir dir;
    const fs::path rtf = dir.path() / "r.tmp";
    std::ofstream(rtf) << "{\\rtf1\\ansi {\\b Dear} reader\\par}\r\n";
    // The runner is swapped so that the dialog is handed to the capturing lambda instead of being
    // run. The saved runner is put back at the end.
    const std::function<void(QDialog&)> saved = PreviewWindowRunner();
    QString shown;
    QString title;
    PreviewWindowRunner() = [&](QDialog& window) {
        title = window.windowTitle();
        if (auto* text = window.findChild<QTextBrowser*>("rtfText")) shown = text->toPlainText();
    };
    EXPECT_TRUE(ShowRichTextFile(nullptr, QString::fromStdString(rtf.string()), "letter.rtf"));
    EXPECT_EQ(title, "letter.rtf");
    EXPECT_TRUE(shown.contains("Dear reader")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("rtf1"));
    PreviewWindowRunner() = saved;
}

// The fixture steps the wizard into deleted-file mode, opens the sample volume image and advances
// to the file-selection page that each test drives.
class PreviewPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CWizardControllers& c = sheet_.Controllers();
        // The disk source adds no disks, so the image opened below is entry 0.
        c.DeleteDevice().SetDiskSource([](DiskDeviceList&) {});
        c.ModeSelect().SetMode(kModeDeletedFile);
        c.ModeSelect().GoNext();
        c.TypeOfFile().GoNext();
        auto* device = static_cast<CDeleteRecoveryPartitionDeviceSelectPage*>(sheet_.Page(kPageDeleteDevice));
        ASSERT_TRUE(
            device->OpenImagePath(QString::fromStdString(testing::SampleVolume(dir_.path()).string())));
        ASSERT_TRUE(c.DeleteDevice().SelectEntry(0));
        sheet_.Next();
        ASSERT_EQ(sheet_.CurrentIndex(), kPageFileSelect);
        // Prompts raised during setup are cleared so each test sees only its own.
        prompts_.informed.clear();
        saved_ = PreviewWindowRunner();
    }
    void TearDown() override { PreviewWindowRunner() = saved_; }
    CFileSelectPage* Page() { return static_cast<CFileSelectPage*>(sheet_.Page(kPageFileSelect)); }
    // The siblings are searched one by one. The result is null when the node is null or no child
    // has that name.
    CFileNode* Child(CFileNode* node, const std::string& name) {
        for (CFileNode* c = node ? node->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
            if (name == c->GetProperties()->GetName()) return c;
        return nullptr;
    }
    // Files in the shared copy folder just now.
    int CopiesLeft() {
        // No folder, or one not yet created, counts as zero copies.
        const std::string folder = preview::PreviewTempFolder::Shared().Folder();
        if (folder.empty() || !fs::exists(folder)) return 0;
        return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    keldrin::testing::ScopedTempDir dir_;
    testing::ScriptedPrompts prompts_;
    CWizardSheet sheet_{nullptr};
    std::function<void(QDialog&)> saved_;
};

TEST_F(PreviewPageTest, PreviewsTheSelectedPictureAndRemovesItsCopy) {
    CFileNode* pictures = Child(sheet_.Controllers().FileSelect().Tree()->Copy(), "Pictures");
    ASSERT_NE(pictures, nullptr);
    Page()->SelectFolder(pictures);
    // With a folder but no file selected, preview refuses and tells the user why.
    EXPECT_FALSE(Page()->PreviewSelectedFile());
    EXPECT_EQ(prompts_.informed, QStringList{"Please select a file to preview!"});
    ASSERT_EQ(Page()->ListModel()->rowCount({}), 1);
    Page()->SelectFile(Page()->ListModel()->NodeAt(0));
    QSize shown;
    int tab = -1;
    int copiesWhileShown = 0;
    PreviewWindowRunner() = [&](QDialog& window) {
        auto* preview = qobject_cast<CFilePreViewDlg*>(&window);
        // An ASSERT inside the lambda returns only from the lambda. The checks after the call
        // still run.
        ASSERT_NE(preview, nullptr);
        shown = preview->ImageWindow()->Image().size();
        tab = preview->Tabs()->currentIndex();
        copiesWhileShown = CopiesLeft();
    };
    EXPECT_TRUE(Page()->PreviewSelectedFile());
    EXPECT_EQ(tab, CFilePreViewDlg::kImageTab);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(copiesWhileShown, 1);
    EXPECT_EQ(CopiesLeft(), 0);
}

// Runs the event loop until done answers true or ten seconds passed.
bool WaitFor(const std::function<bool()>& done) {
    // Each pass handles events for at most 20 ms. The final call to done() reports the state even
    // when the time ran out.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST_F(PreviewPageTest, ThumbnailsOfTheShownFilesAndNoCopyLeft) {
    sheet_.resize(760, 496);
    sheet_.show();
    CFileNode* pictures = Child(sheet_.Controllers().FileSelect().Tree()->Copy(), "Pictures");
    ASSERT_NE(pictures, nullptr);
    Page()->SetThumbnailView(true);
    ASSERT_TRUE(Page()->ThumbnailView());
    Page()->SelectFolder(pictures);
    CThumbnailLoader* loader = Page()->Thumbnails()->Loader();
    // Thumbnails are made in the background, so the test pumps events until the first one is
    // ready.
    ASSERT_TRUE(WaitFor([&] { return loader->Picture(0).has_value(); }));
    const QImage picture = *loader->Picture(0);
    ASSERT_FALSE(picture.isNull());
    // The thumbnail is scaled so that its longer side is 80 pixels.
    EXPECT_EQ(std::max(picture.width(), picture.height()), 80);
    EXPECT_EQ(CopiesLeft(), 0);
    // A right click offers the list's menu for the file under it.
    QStringList offered;
    // The zero-delay timer fires while the menu's own event loop runs. It records the menu's
    // actions and closes the menu so that the emit below returns.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions()) offered << action->text();
            menu->close();
        }
    });
    CThumbnailView* thumbs = Page()->Thumbnails();
    emit thumbs->customContextMenuRequested(thumbs->visualRect(Page()->ListModel()->index(0, 0)).center());
    EXPECT_EQ(offered, (QStringList{"Preview", "Recovery", "Properties"}));
    // The right click also selects the file under the pointer.
    EXPECT_EQ(Page()->SelectedFile(), Page()->ListModel()->NodeAt(0));
    // A double click previews, as "Preview" does.
    int previews = 0;
    PreviewWindowRunner() = [&](QDialog&) { ++previews; };
    emit Page()->Thumbnails()->PreviewRequested(Page()->ListModel()->index(0, 0));
    EXPECT_EQ(previews, 1);
    Page()->SetThumbnailView(false);
    EXPECT_FALSE(Page()->ThumbnailView());
}

TEST(ThumbnailLoader, StopsWhenTheListGoesAndMakesNothingOfNothing) {
    CThumbnailLoader loader;
    EXPECT_TRUE(loader.Running());
    loader.Reset(nullptr);
    // Rows 0 to 3 are hinted, but every node lookup returns null, so each of those rows gets a
    // null image. Row 4 was never asked for and has no entry.
    loader.Hint(0, 3, [](int) { return nullptr; });
    ASSERT_TRUE(WaitFor([&] { return loader.Picture(0).has_value(); }));
    EXPECT_TRUE(loader.Picture(3).has_value());
    EXPECT_TRUE(loader.Picture(0)->isNull());  // no file, no picture: the icon is drawn instead
    EXPECT_FALSE(loader.Picture(4).has_value());
    // Stop ends the loader's work, and Running then reports false.
    loader.Stop();
    EXPECT_FALSE(loader.Running());
}

// A folder of many files: the items on screen get their pictures (here: none, there is no device)
// wherever the view stands, not only the last rows of the folder.
TEST(ThumbnailView, AsksForTheItemsOnScreen) {
    // The volume has no device behind it, so every thumbnail comes out null. The test checks only
    // that one was made for each visible row.
    auto root = keldrin::testing::MakeVolume(0, 1);
    std::vector<CFileNode*> files;
    for (int i = 0; i < 300; ++i)
        files.push_back(keldrin::testing::AddNode(
            root.get(), new keldrin::testing::TestProperties("photo" + std::to_string(i) + ".jpg", 100)));
    CFileListModel model(nullptr);
    model.SetRows(root.get(), files);
    CThumbnailView view(&model, nullptr);
    view.resize(760, 496);  // the corner of the view falls beside the last column
    view.show();
    QCoreApplication::processEvents();
    // This answers true only when every visible row has an entry and the range is valid (first >=
    // 0).
    const auto onScreenMade = [&] {
        const auto [first, last] = view.VisibleRows();
        for (int row = first; row <= last; ++row)
            if (!view.Loader()->Picture(row)) return false;
        return first >= 0;
    };
    view.Restart(nullptr);
    auto [first, last] = view.VisibleRows();
    // At the top, the first row is 0, and the view shows more than 5 rows but fewer than 40.
    EXPECT_EQ(first, 0);
    EXPECT_GT(last, 4);
    EXPECT_LT(last, 40);
    EXPECT_TRUE(WaitFor(onScreenMade));
    // Scrolling to half the range moves the visible rows into the middle of the 300, and those
    // rows must get their pictures as well.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    std::tie(first, last) = view.VisibleRows();
    EXPECT_GT(first, 40);
    EXPECT_LT(last, 260);
    EXPECT_TRUE(WaitFor(onScreenMade));
    // Row 299 was never visible, so the loader never made its picture.
    EXPECT_FALSE(view.Loader()->Picture(299).has_value());  // never on screen, never made
}

}  // namespace
}  // namespace keldrin::ui
