// The document viewer: its argument and title, which route a document takes with the converters
// present, missing, failing or hanging (stub programs on PATH stand in for them), the corpus
// documents through the real converters, and the wizard starting the viewer program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "tests/output/OutputFixtures.h"
#include "tests/support/MemoryDevice.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiFixtures.h"
#include "ui/dialogs/CFilePreViewDlg.h"
#include "ui/dialogs/FilePreview.h"
#include "ui/pagelook/CPagelookWindow.h"
#include "ui/pagelook/DocumentRenderer.h"
#include "ui/pagelook/PagelookArgument.h"
#include "ui/pagelook/PagelookLauncher.h"

namespace keldrin::ui::pagelook {
namespace {

namespace fs = std::filesystem;

// The argument is split at the first bar only: the path is the part before it, and the name is
// everything after it, including any later bars. With no bar, or nothing after it, the name is
// empty and the title is just "Pagelook"; otherwise the title is the name followed by " -
// Pagelook".
TEST(Pagelook, SplitsItsArgumentAtTheFirstBar) {
    const struct {
        const char* argument;
        const char* path;
        const char* name;
        const char* title;
    } cases[] = {
        {"/tmp/k/~@!1.tmp|report.doc", "/tmp/k/~@!1.tmp", "report.doc", "report.doc - Pagelook"},
        {"/tmp/k/~@!1.tmp|a|b.xls", "/tmp/k/~@!1.tmp", "a|b.xls", "a|b.xls - Pagelook"},
        {"/tmp/k/~@!1.tmp|", "/tmp/k/~@!1.tmp", "", "Pagelook"},
        {"/tmp/k/~@!1.tmp", "/tmp/k/~@!1.tmp", "", "Pagelook"},
        {"|name.doc", "", "name.doc", "name.doc - Pagelook"},
    };
    for (const auto& c : cases) {
        const PagelookArgument split = SplitArgument(c.argument);
        EXPECT_EQ(split.path, c.path) << c.argument;
        EXPECT_EQ(split.name, c.name) << c.argument;
        EXPECT_EQ(WindowTitle(split.name), c.title) << c.argument;
        // The window's title must match WindowTitle for the same name; a temporary window is built
        // for each case.
        EXPECT_EQ(CPagelookWindow(split.name).windowTitle(), c.title) << c.argument;
    }
    // JoinArgument and SplitArgument round-trip a name that contains " | ".
    const PagelookArgument back = SplitArgument(JoinArgument("/tmp/x.tmp", "weird | name.docx"));
    EXPECT_EQ(back.path, "/tmp/x.tmp");
    EXPECT_EQ(back.name, "weird | name.docx");
}

// A compound file with a Word stream name and some text, as small as the detection needs.
QByteArray CompoundBytes(const char16_t* stream, const char* text) {
    // The first 512 bytes are the 8-byte signature followed by zero padding. The stream name
    // follows at two bytes per character, the low byte and then zero, so each char16_t is cut to
    // its low byte by the cast.
    QByteArray bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    bytes.append(504, '\0');
    for (const char16_t* c = stream; *c; ++c) bytes.append(static_cast<char>(*c)).append('\0');
    bytes.append(64, '\0');
    bytes.append(text);
    bytes.append(64, '\x01');
    return bytes;
}

// Opens in binary mode and truncates, so the file holds exactly these bytes.
void Write(const fs::path& path, const QByteArray& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

// For a compound file, a .doc or .xls name decides the format, and a name such as found.dat falls
// back to the stream name. For a zip, the member paths decide even with an empty name. Plain text
// named .docx, and a missing file, are both kUnknown.
TEST(Pagelook, TellsTheFormatByContentThenName) {
    keldrin::testing::ScopedTempDir dir;
    const fs::path word = dir.path() / "w.tmp";
    Write(word, CompoundBytes(u"WordDocument", "hello"));
    const fs::path book = dir.path() / "b.tmp";
    Write(book, CompoundBytes(u"Workbook", "sheet"));
    const fs::path wordZip = dir.path() / "wx.tmp";
    Write(wordZip, QByteArray("PK\x03\x04", 4) + "....[Content_Types].xml....word/document.xml");
    const fs::path bookZip = dir.path() / "bx.tmp";
    Write(bookZip, QByteArray("PK\x03\x04", 4) + "....xl/workbook.xml");
    const fs::path text = dir.path() / "t.tmp";
    Write(text, "just text, named like a document");
    const struct {
        fs::path path;
        const char* name;
        DocumentFormat format;
    } cases[] = {
        {word, "a.doc", DocumentFormat::kWordBinary},
        {word, "a.XLS", DocumentFormat::kExcelBinary},  // the name decides between the two
        {word, "found.dat", DocumentFormat::kWordBinary},
        {book, "found.dat", DocumentFormat::kExcelBinary},
        {wordZip, "", DocumentFormat::kWordXml},
        {bookZip, "x.xlsx", DocumentFormat::kExcelXml},
        {bookZip, "", DocumentFormat::kExcelXml},
        {text, "fake.docx", DocumentFormat::kUnknown},
        {dir.path() / "missing", "a.doc", DocumentFormat::kUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectFormat(QString::fromStdString(c.path.string()), c.name), c.format)
            << c.path.filename() << " " << c.name;
}

// PATH holds only a folder of stub programs for the life of the fixture.
class PagelookRoutes : public ::testing::Test {
  protected:
    // PATH becomes the stub folder alone, so no real converter is found. The saved value is put
    // back in TearDown.
    void SetUp() override {
        saved_ = qgetenv("PATH");
        bin_ = dir_.path() / "bin";
        fs::create_directories(bin_);
        qputenv("PATH", QByteArray::fromStdString(bin_.string()));
        document_ = dir_.path() / "doc.tmp";
        Write(document_, CompoundBytes(u"WordDocument", "Readable words of the letter"));
    }
    void TearDown() override { qputenv("PATH", saved_); }
    // Overwrites any earlier stub of the same name. owner_all makes the script executable.
    void Stub(const char* name, const std::string& body) {
        const fs::path path = bin_ / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    // Every render uses "letter.doc" as the shown name. The 20 s default timeout is only shortened
    // by the test that stubs a hanging converter.
    Rendering Render(bool pdf = false, int timeoutMs = 20000) {
        RenderOptions options;
        options.pdf = pdf;
        options.limits.timeoutMs = timeoutMs;
        return renderer_.Render(QString::fromStdString(document_.string()), "letter.doc", options);
    }

    keldrin::testing::ScopedTempDir dir_;
    fs::path bin_;
    fs::path document_;
    QByteArray saved_;
    // A member, so Folder() can be checked after a render.
    CDocumentRenderer renderer_;
};

// Pages were asked for, but soffice is missing, so text from catdoc is shown along with the note.
// The window then shows text, not pages.
TEST_F(PagelookRoutes, TextFromTheConverterWhenItIsThere) {
    Stub("catdoc", "printf 'converted text\\n'");
    const Rendering shown = Render(true);
    EXPECT_EQ(shown.route, RenderRoute::kText);
    EXPECT_EQ(shown.text, "converted text\n");
    // LibreOffice is missing: said in one line, not an error.
    ASSERT_EQ(shown.notes.size(), 1);
    EXPECT_TRUE(shown.notes[0].startsWith("LibreOffice is not installed")) << shown.notes[0].toStdString();

    CPagelookWindow window("letter.doc");
    ASSERT_TRUE(window.Show(shown));
    EXPECT_EQ(window.Text(), "converted text\n");
    EXPECT_EQ(window.Note(), shown.notes[0]);
    EXPECT_FALSE(window.ShowsPages());
}

TEST_F(PagelookRoutes, StoredTextWhenTheConverterIsMissingFailsOrHangs) {
    const struct {
        const char* label;
        const char* body;  // nullptr: no catdoc at all
        const char* note;
    } cases[] = {
        {"missing", nullptr, "catdoc is not installed"},
        {"fails", "exit 3", "catdoc could not read"},
        {"hangs", "exec /bin/sleep 30", "catdoc could not read"},
    };
    for (const auto& c : cases) {
        // Removed first so the previous case's stub cannot answer. In the missing case no stub is
        // written at all.
        fs::remove(bin_ / "catdoc");
        if (c.body) Stub("catdoc", c.body);
        // With a 500 ms timeout, the sleeping stub is stopped and counted as a failure, like exit
        // 3.
        const Rendering shown = Render(false, 500);
        EXPECT_EQ(shown.route, RenderRoute::kStoredText) << c.label;
        ASSERT_EQ(shown.notes.size(), 1) << c.label;
        EXPECT_TRUE(shown.notes[0].startsWith(c.note)) << c.label << ": " << shown.notes[0].toStdString();
        EXPECT_TRUE(shown.text.contains("Readable words of the letter")) << c.label;
        // The stored-text route takes text straight from the document's bytes, including the
        // stream name from CompoundBytes.
        EXPECT_TRUE(shown.text.contains("WordDocument")) << c.label;  // the UTF-16 run
    }
}

TEST_F(PagelookRoutes, ConverterOutputIsCutAtTheLimit) {
    // yes writes without end, so only the output limit can stop this render.
    Stub("catdoc", "exec /usr/bin/yes converted");
    RenderOptions options;
    options.pdf = false;
    options.limits.maxOutput = 4096;
    const Rendering shown = renderer_.Render(QString::fromStdString(document_.string()), "a.doc", options);
    EXPECT_EQ(shown.route, RenderRoute::kText);
    // The text stops at exactly the 4096 bytes of maxOutput, and a note about the cut is added.
    EXPECT_EQ(shown.text.size(), 4096);
    EXPECT_TRUE(shown.notes.contains("The text is cut at 16 MiB.")) << shown.notes.join('|').toStdString();
}

TEST_F(PagelookRoutes, PagesFromLibreOfficeAndTextWhenItFails) {
    if (!PdfViewAvailable()) GTEST_SKIP() << "built without Qt PDF";
    const QString pdf = QString::fromStdString((dir_.path() / "made.pdf").string());
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.drawText(200, 200, "page one");
        writer.newPage();
        painter.drawText(200, 200, "page two");
    }
    Stub("catdoc", "printf 'converted text\\n'");
    // The stub copies the made PDF to where LibreOffice writes it: --outdir DIR, then the input.
    Stub("soffice",
         "while [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && out=\"$2\"; shift; done\n"
         "case \"$1\" in */document.doc) ;; *) exit 9;; esac\n"
         "exec /bin/cp '" +
             pdf.toStdString() + "' \"$out/document.pdf\"");
    const Rendering shown = Render(true);
    ASSERT_EQ(shown.route, RenderRoute::kPdf) << shown.notes.join('|').toStdString();
    EXPECT_TRUE(shown.notes.isEmpty());
    // The PDF is kept in the renderer's own folder, which has neither group nor other read
    // permission.
    EXPECT_TRUE(shown.pdfPath.startsWith(renderer_.Folder()));
    EXPECT_EQ(QFile::permissions(renderer_.Folder()) & (QFile::ReadGroup | QFile::ReadOther), 0);
    CPagelookWindow window("letter.doc");
    ASSERT_TRUE(window.Show(shown));
    EXPECT_TRUE(window.ShowsPages());
    EXPECT_EQ(window.PageCount(), 2);

    // When soffice fails, catdoc's text is used instead, with one note saying why.
    Stub("soffice", "exit 1");
    const Rendering failed = Render(true);
    EXPECT_EQ(failed.route, RenderRoute::kText);
    ASSERT_EQ(failed.notes.size(), 1);
    EXPECT_TRUE(failed.notes[0].startsWith("LibreOffice could not convert"));
}

TEST(PagelookCorpus, WordAndExcelSamplesShowTheirText) {
    const fs::path corpus = keldrin::testing::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    for (const char* tool : {"catdoc", "xls2csv", "docx2txt", "xlsx2csv"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << "needs " << tool;
    const struct {
        const char* file;
        const char* words;
    } cases[] = {
        {"textract/doc/raw_text.doc", "I love word documents"},
        {"mimetype/doc.doc", "Simple doc"},
        {"textract/xls/raw_text.xls", "IFERROR"},
        {"textract/docx/paragraphs_and_tables.docx", "the paragraph before the table"},
        {"magika/basic/docx/magika_test.docx", ""},
        {"textract/xlsx/standardized_text.xlsx", "the,quick,brown,fox"},
        {"mimetype/xlsx.xlsx", "example"},
    };
    CDocumentRenderer renderer;
    RenderOptions options;
    options.pdf = false;
    for (const auto& c : cases) {
        const fs::path path = corpus / c.file;
        // Samples missing from the corpus are skipped rather than failed.
        if (!fs::exists(path)) continue;
        // The copy has a name of ours; the document's name comes with it.
        const Rendering shown = renderer.Render(QString::fromStdString(path.string()),
                                                QString::fromStdString(path.filename().string()), options);
        EXPECT_EQ(shown.route, RenderRoute::kText) << c.file;
        EXPECT_TRUE(shown.notes.isEmpty()) << c.file << ": " << shown.notes.join('|').toStdString();
        // The magika sample expects an empty string, which any text contains, so for it only the
        // non-empty check below applies.
        EXPECT_TRUE(shown.text.contains(c.words)) << c.file;
        EXPECT_FALSE(shown.text.trimmed().isEmpty()) << c.file;
    }
}

// With LibreOffice installed, the samples of each format come out as pages.
TEST(PagelookCorpus, LibreOfficeMakesPagesOfTheSamples) {
    const fs::path corpus = keldrin::testing::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    if (!PdfViewAvailable()) GTEST_SKIP() << "built without Qt PDF";
    if (QStandardPaths::findExecutable("soffice").isEmpty()) GTEST_SKIP() << "needs LibreOffice";
    CDocumentRenderer renderer;
    for (const char* file :
         {"textract/doc/raw_text.doc", "textract/xls/raw_text.xls",
          "textract/docx/paragraphs_and_tables.docx", "textract/xlsx/standardized_text.xlsx"}) {
        const fs::path path = corpus / file;
        if (!fs::exists(path)) continue;
        // Default RenderOptions here, unlike the text test above, which turns pdf off.
        const Rendering shown = renderer.Render(QString::fromStdString(path.string()),
                                                QString::fromStdString(path.filename().string()), {});
        ASSERT_EQ(shown.route, RenderRoute::kPdf) << file << ": " << shown.notes.join('|').toStdString();
        CPagelookWindow window(QString::fromStdString(path.filename().string()));
        ASSERT_TRUE(window.Show(shown)) << file;
        EXPECT_GE(window.PageCount(), 1) << file;
    }
}

// Closes the wait of the viewer once the viewer said it is up.
void CloseWaitWhenUp() {
    // Polls every 200 ms for the modal wait and rejects it once its viewerShown property is true.
    // Otherwise it schedules itself again, and keeps doing so for as long as the property stays
    // false.
    QTimer::singleShot(200, [] {
        auto* wait = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (wait && wait->property("viewerShown").toBool()) {
            wait->reject();
        } else {
            CloseWaitWhenUp();
        }
    });
}

TEST(PagelookLauncher, StartsTheViewerAndFallsBackWhenItCannot) {
    keldrin::testing::ScopedTempDir dir;
    const QString document = QString::fromStdString((dir.path() / "~@!1.tmp").string());
    Write(dir.path() / "~@!1.tmp", CompoundBytes(u"WordDocument", "Readable words"));
    // Short limits keep the three failing starts quick.
    ViewerLimits quick;
    quick.showMs = 3000;
    quick.graceMs = 100;
    // A program path that does not exist.
    EXPECT_FALSE(RunDocumentViewer(nullptr, QString::fromStdString((dir.path() / "none").string()), document,
                                   "a.doc", quick));
    // A viewer that ends without showing a window, and one that never shows one.
    const fs::path quiet = dir.path() / "quiet";
    std::ofstream(quiet) << "#!/bin/sh\nexit 0\n";
    fs::permissions(quiet, fs::perms::owner_all);
    EXPECT_FALSE(
        RunDocumentViewer(nullptr, QString::fromStdString(quiet.string()), document, "a.doc", quick));
    const fs::path mute = dir.path() / "mute";
    std::ofstream(mute) << "#!/bin/sh\nexec /bin/sleep 30\n";
    fs::permissions(mute, fs::perms::owner_all);
    // The sleeping script never reports itself, so the shorter 300 ms showMs ends the wait.
    quick.showMs = 300;
    EXPECT_FALSE(RunDocumentViewer(nullptr, QString::fromStdString(mute.string()), document, "a.doc", quick));

    // The real viewer gets its one argument and comes up; closing the wait ends it, and it removes
    // its private folder (made in TMPDIR) as it goes.
    const QByteArray savedTemp = qgetenv("TMPDIR");
    const fs::path viewerTemp = dir.path() / "viewer-temp";
    fs::create_directories(viewerTemp);
    // The viewer makes its folder under TMPDIR, so pointing TMPDIR here lets the loop below find
    // any folder it leaves behind.
    qputenv("TMPDIR", QByteArray::fromStdString(viewerTemp.string()));
    // Scheduled before the call, because RunDocumentViewer blocks while the wait is open.
    CloseWaitWhenUp();
    // The name contains " | ", so the single argument must reach the viewer with the name whole.
    EXPECT_TRUE(RunDocumentViewer(nullptr, KELDRIN_PAGELOOK_PATH, document, "letter | one.doc"));
    // An unset TMPDIR is unset again rather than set to an empty value.
    if (savedTemp.isNull()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", savedTemp);
    }
    for (const auto& entry : fs::directory_iterator(viewerTemp))  // Qt's runtime folder may be there
        EXPECT_EQ(entry.path().filename().string().rfind("keldrin-pagelook", 0), std::string::npos)
            << entry.path();
}

// Ended by a signal (the session closing, a kill from the shell), the viewer still removes its
// private folder with the converted copy.
TEST(PagelookLauncher, ViewerRemovesItsFolderWhenTerminated) {
    keldrin::testing::ScopedTempDir dir;
    Write(dir.path() / "copy.tmp", CompoundBytes(u"WordDocument", "Readable words"));
    QProcess viewer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", QString::fromStdString(dir.path().string()));
    viewer.setProcessEnvironment(environment);
    // The viewer is given the joined path and name as its single argument.
    viewer.start(KELDRIN_PAGELOOK_PATH,
                 {JoinArgument(QString::fromStdString((dir.path() / "copy.tmp").string()), "a.doc")});
    // The viewer prints "shown" once its window is up. Until then, its folder may not exist yet.
    ASSERT_TRUE(viewer.waitForReadyRead(20000));
    EXPECT_TRUE(viewer.readAllStandardOutput().contains("shown"));
    const auto folders = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            count += entry.path().filename().string().rfind("keldrin-pagelook", 0) == 0;
        return count;
    };
    EXPECT_EQ(folders(), 1);
    // On Unix, terminate sends SIGTERM. NormalExit then shows that the viewer caught the signal
    // and exited by itself.
    viewer.terminate();
    ASSERT_TRUE(viewer.waitForFinished(20000));
    EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(folders(), 0);
}

// The page's preview hands a document's copy and name to the viewer and shows nothing else; a viewer
// that cannot start leaves the copy to the plain window, which says so.
TEST(PagelookPreview, DocumentsGoToTheViewerElseToThePlainWindow) {
    const QByteArray document = CompoundBytes(u"WordDocument", "Readable words");
    // Sixteen 512-byte sectors, with the document copied from byte 1024, that is sector 2.
    std::vector<uint8_t> sectors(16 * 512);
    std::copy(document.begin(), document.end(), sectors.begin() + 2 * 512);
    keldrin::test::MemoryDevice device(sectors);
    auto root = keldrin::testing::MakeVolume(0, 1);
    CFileNode* node = keldrin::testing::AddNode(
        root.get(), new keldrin::testing::TestProperties(
                        "report.docx", static_cast<uint64_t>(document.size()), 0, {{2, 2}}));
    keldrin::ui::testing::ScriptedPrompts prompts;
    // Both runners are global hooks. They are saved here and put back at the end, so later tests
    // get the real ones.
    const auto savedViewer = DocumentViewerRunner();
    const auto savedWindow = PreviewWindowRunner();
    QString name;
    QByteArray copied;
    int plain = 0;
    QString note;
    // Stands in for the viewer: it records the shown name, reads the copy it was given, and
    // reports a successful start.
    DocumentViewerRunner() = [&](QWidget*, const QString& path, const QString& shownName) {
        name = shownName;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) copied = file.readAll();
        return true;
    };
    PreviewWindowRunner() = [&](QDialog& window) {
        ++plain;
        if (auto* preview = qobject_cast<CFilePreViewDlg*>(&window)) note = preview->NoteLine()->text();
    };
    // The viewer gets the node's name and a byte-exact copy, and the plain window is never opened.
    EXPECT_TRUE(PreviewFile(nullptr, &device, node));
    EXPECT_EQ(name, "report.docx");
    EXPECT_EQ(copied, document);
    EXPECT_EQ(plain, 0);

    // A viewer that cannot start sends the copy to the plain window once. Its note line says why,
    // and no message box is raised.
    DocumentViewerRunner() = [](QWidget*, const QString&, const QString&) { return false; };
    EXPECT_TRUE(PreviewFile(nullptr, &device, node));
    EXPECT_EQ(plain, 1);
    EXPECT_TRUE(note.startsWith("The document viewer could not be started")) << note.toStdString();
    EXPECT_TRUE(prompts.informed.isEmpty() && prompts.warned.isEmpty());
    DocumentViewerRunner() = savedViewer;
    PreviewWindowRunner() = savedWindow;
}

}  // namespace
}  // namespace keldrin::ui::pagelook
