// Corpus files of every kind the preview shows, each copied under a name of ours as the preview
// copies a found file, through the window it gets: pictures on the image tab, text, rich text, Word
// and Excel documents through the viewer's renderer, and a JPEG cut in half shown without harm.
#include <gtest/gtest.h>

#include <QDialog>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBrowser>
#include <filesystem>
#include <fstream>

#include "tests/support/TestFiles.h"
#include "ui/dialogs/CFilePreViewDlg.h"
#include "ui/dialogs/FilePreview.h"
#include "ui/pagelook/CPagelookWindow.h"
#include "ui/pagelook/DocumentRenderer.h"

namespace keldrin::ui {
namespace {

namespace fs = std::filesystem;

// Says which window, and which checks, each corpus file goes through.
enum class Expect { kPicture, kText, kRichText, kDocument, kDamagedPicture };

TEST(PreviewCorpus, EveryKindGoesThroughItsWindow) {
    const fs::path corpus = keldrin::testing::CorpusDir();
    // Without a corpus directory, the whole test is skipped.
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    keldrin::testing::ScopedTempDir dir;
    // The cut JPEG: its first half, the scan data ending in the middle.
    const fs::path whole = corpus / "textract/jpg/standardized_text.jpg";
    const fs::path cut = dir.path() / "cut.jpg";
    // When the source JPEG is missing, no cut copy is written, and its case is skipped at the
    // exists check below.
    if (fs::exists(whole)) {
        std::ifstream in(whole, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Only the first size / 2 bytes are written; for an odd size, the rounded-down half.
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    const struct {
        fs::path file;
        Expect expect;
    } cases[] = {
        {whole, Expect::kPicture},
        {corpus / "exiftool/Canon.jpg", Expect::kPicture},
        {corpus / "exiftool/PNG.png", Expect::kPicture},
        {corpus / "exiftool/GIF.gif", Expect::kPicture},
        {corpus / "hachoir/formats/article01.bmp", Expect::kPicture},
        {corpus / "textract/tiff/standardized_text.tiff", Expect::kPicture},
        {corpus / "dftt/5-fat-daylight/readme.txt", Expect::kText},
        {corpus / "magika/basic/rtf/doc.rtf", Expect::kRichText},
        {corpus / "textract/doc/raw_text.doc", Expect::kDocument},
        {corpus / "textract/xls/raw_text.xls", Expect::kDocument},
        {corpus / "textract/docx/paragraphs_and_tables.docx", Expect::kDocument},
        {corpus / "textract/xlsx/standardized_text.xlsx", Expect::kDocument},
        {cut, Expect::kDamagedPicture},
    };
    // The document routes are checked only when all four converters are on the path. Without them,
    // a document only has to show some text.
    const bool converters = !QStandardPaths::findExecutable("catdoc").isEmpty() &&
                            !QStandardPaths::findExecutable("xls2csv").isEmpty() &&
                            !QStandardPaths::findExecutable("docx2txt").isEmpty() &&
                            !QStandardPaths::findExecutable("xlsx2csv").isEmpty();
    // The current window runner is saved here, so that it can be restored after the rich-text case
    // replaces it and at the end of the test.
    const std::function<void(QDialog&)> saved = PreviewWindowRunner();
    int copy = 0;
    for (const auto& c : cases) {
        if (!fs::exists(c.file)) continue;
        const std::string label = c.file.filename().string();
        // The copy is given a temporary name that says nothing of its type. The display name is
        // passed separately, so the kind is chosen without relying on the file name on disk. The
        // counter keeps every copy distinct.
        const fs::path temp = dir.path() / ("~@!" + std::to_string(++copy) + ".tmp");
        fs::copy_file(c.file, temp);
        const QString path = QString::fromStdString(temp.string());
        const QString name = QString::fromStdString(label);
        QString note;
        const PreviewKind kind = ChoosePreviewKind(path, name, &note);
        // No corpus file may produce a note when its kind is chosen.
        EXPECT_TRUE(note.isEmpty()) << label;
        switch (c.expect) {
            case Expect::kPicture:
            case Expect::kText:
            case Expect::kDamagedPicture: {
                EXPECT_EQ(kind, PreviewKind::kPlain) << label;
                // Pictures, text and the cut JPEG all open in the plain preview window.
                CFilePreViewDlg window(path, name, {}, nullptr);
                window.show();
                EXPECT_EQ(window.windowTitle(), name + " - File Preview");
                if (c.expect == Expect::kPicture) {
                    EXPECT_EQ(window.Tabs()->currentIndex(), CFilePreViewDlg::kImageTab) << label;
                    EXPECT_FALSE(window.ImageWindow()->Image().isNull()) << label;
                }
                if (c.expect == Expect::kText) {
                    EXPECT_EQ(window.Tabs()->currentIndex(), CFilePreViewDlg::kTextTab) << label;
                    EXPECT_FALSE(window.TextView()->PageText().trimmed().isEmpty()) << label;
                }
                // The damaged picture: whatever its decoder made of the half, the hex view has
                // every byte of the file.
                EXPECT_EQ(window.HexView()->LineCount(), (fs::file_size(temp) + 15) / 16) << label;
                break;
            }
            case Expect::kRichText: {
                EXPECT_EQ(kind, PreviewKind::kRichText) << label;
                // Without unrtf, only the chosen kind is checked.
                if (QStandardPaths::findExecutable("unrtf").isEmpty()) break;
                QString shown;
                // The replaced runner does not run the dialog. It only copies the text of the
                // "rtfText" browser, if that browser is present.
                PreviewWindowRunner() = [&](QDialog& window) {
                    if (auto* text = window.findChild<QTextBrowser*>("rtfText")) shown = text->toPlainText();
                };
                EXPECT_TRUE(ShowRichTextFile(nullptr, path, name)) << label;
                EXPECT_FALSE(shown.trimmed().isEmpty()) << label;
                // The shown text must not contain raw RTF control words.
                EXPECT_FALSE(shown.contains("\\rtf")) << label;
                PreviewWindowRunner() = saved;
                break;
            }
            case Expect::kDocument: {
                EXPECT_EQ(kind, PreviewKind::kDocument) << label;
                pagelook::CDocumentRenderer renderer;
                pagelook::RenderOptions options;
                // The document is rendered without the PDF output, since the window checks below
                // read only its text.
                options.pdf = false;
                const pagelook::Rendering rendering = renderer.Render(path, name, options);
                pagelook::CPagelookWindow window(name);
                ASSERT_TRUE(window.Show(rendering)) << label;
                EXPECT_EQ(window.windowTitle(), name + " - Pagelook");
                EXPECT_FALSE(window.Text().trimmed().isEmpty()) << label;
                if (converters) {
                    // With the converters available, Word and Excel files go through the text
                    // route and leave no note.
                    EXPECT_EQ(rendering.route, pagelook::RenderRoute::kText) << label;
                    EXPECT_TRUE(window.Note().isEmpty()) << label << ": " << window.Note().toStdString();
                }
                break;
            }
        }
    }
    PreviewWindowRunner() = saved;
}

}  // namespace
}  // namespace keldrin::ui
