/*
 * Decides whether a file is a Word or Excel document and renders it for the viewer by one of three
 * routes. Render tries a LibreOffice PDF (when asked for), then a text tool chosen by format, then
 * the readable runs of the file's own bytes. Each route that fails adds its note. RunTool starts
 * every program under a time limit, an output limit and a cancel flag. ToPdf works through a link
 * inside the renderer's temporary folder, so the PDF and the profile stay there.
 */
#include "ui/pagelook/DocumentRenderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

#include "ui/app/Prompts.h"

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif

namespace keldrin::ui::pagelook {
namespace {

// 16 << 20 is 16 MiB: the most that is read for detection and for stored text.
constexpr qint64 kScanBytes = 16 << 20;
// Runs shorter than this are dropped in StoredText as noise.
constexpr int kMinRun = 4;

// Source strings are marked with QT_TRANSLATE_NOOP under the Keldrin context and passed through Tr
// when a note is added.
struct RenderTexts {
    static constexpr const char* kNoOffice = QT_TRANSLATE_NOOP(
        "Keldrin", "LibreOffice is not installed: the document's text is shown without its layout.");
    static constexpr const char* kOfficeFailed = QT_TRANSLATE_NOOP(
        "Keldrin", "LibreOffice could not convert the document: its text is shown without its layout.");
    static constexpr const char* kToolMissing = QT_TRANSLATE_NOOP(
        "Keldrin", "%1 is not installed: the readable text stored in the document is shown.");
    static constexpr const char* kToolFailed = QT_TRANSLATE_NOOP(
        "Keldrin", "%1 could not read the document: the readable text stored in it is shown.");
    static constexpr const char* kNotADocument = QT_TRANSLATE_NOOP(
        "Keldrin", "This is not a Word or Excel document: the readable text stored in it is shown.");
    static constexpr const char* kCut = QT_TRANSLATE_NOOP("Keldrin", "The text is cut at 16 MiB.");
    static constexpr const char* kEmpty = QT_TRANSLATE_NOOP("Keldrin", "The document holds no text.");
};

// Reads at most bytes from the start of the file. A file that cannot be opened gives an empty
// array, which DetectFormat treats as unknown and StoredText as no text.
QByteArray Head(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(bytes);
}

// Searches for name as UTF-16LE. Each character becomes its low byte and then its high byte, so
// u"Book" is looked for as B,0,o,0,o,0,k,0.
bool Contains(const QByteArray& bytes, const char16_t* name) {
    QByteArray wide;
    for (const char16_t* c = name; *c; ++c) {
        wide.append(static_cast<char>(*c & 0xff));
        wide.append(static_cast<char>(*c >> 8));
    }
    return bytes.contains(wide);
}

void KillGroup(QProcess& process) {
#ifdef Q_OS_UNIX
    // The converters start helpers of their own (LibreOffice does): the whole group goes.
    if (const qint64 pid = process.processId(); pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
#endif
    // On Unix this runs after the group signal and reaps the direct child; elsewhere it is the
    // only kill. The wait gives up after 5 seconds.
    process.kill();
    process.waitForFinished(5000);
}

// The program of a text route, and its arguments before the path.
struct TextTool {
    const char* program;
    QStringList before;
    QStringList after;
};

// For kUnknown the program is null. Render never passes kUnknown to ToText, because that case goes
// straight to the stored text.
TextTool TextToolFor(DocumentFormat format) {
    switch (format) {
        case DocumentFormat::kWordBinary:
            // before and after go around the path, so catdoc gets -d utf-8 -w PATH and docx2txt
            // gets PATH -.
            return {"catdoc", {"-d", "utf-8", "-w"}, {}};
        case DocumentFormat::kExcelBinary:
            return {"xls2csv", {"-d", "utf-8"}, {}};
        case DocumentFormat::kWordXml:
            return {"docx2txt", {}, {"-"}};
        case DocumentFormat::kExcelXml:
            return {"xlsx2csv", {"-a"}, {}};
        case DocumentFormat::kUnknown:
            break;
    }
    return {nullptr, {}, {}};
}

// The extension of the link that ToPdf makes. It is empty for kUnknown, which never reaches ToPdf.
QString Extension(DocumentFormat format) {
    switch (format) {
        case DocumentFormat::kWordBinary:
            return "doc";
        case DocumentFormat::kExcelBinary:
            return "xls";
        case DocumentFormat::kWordXml:
            return "docx";
        case DocumentFormat::kExcelXml:
            return "xlsx";
        case DocumentFormat::kUnknown:
            break;
    }
    return {};
}

}  // namespace

DocumentFormat DetectFormat(const QString& path, const QString& name) {
    const QByteArray head = Head(path, kScanBytes);
    const bool compound = head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    const bool zip = head.startsWith("PK\x03\x04");
    // A file that is neither compound nor zip is unknown whatever its name, so it never goes to a
    // converter.
    if (!compound && !zip) return DocumentFormat::kUnknown;
    const QString extension = QFileInfo(name).suffix().toLower();
    bool word = extension == "doc" || extension == "docx" || extension == "docm" || extension == "dot";
    bool excel = extension == "xls" || extension == "xlsx" || extension == "xlsm" || extension == "xlt";
    // Used only when the extension names neither. A known extension is believed even when the
    // stored names disagree: a zip called report.xls becomes kExcelXml.
    if (!word && !excel) {
        // The stream names of a compound file and the part names of a zip are stored as they are.
        word = compound ? Contains(head, u"WordDocument") : head.contains("word/document.xml");
        excel = compound ? Contains(head, u"Workbook") || Contains(head, u"Book")
                         : head.contains("xl/workbook.xml");
    }
    // A file whose stored names match both Word and Excel is taken as Word.
    if (word) return compound ? DocumentFormat::kWordBinary : DocumentFormat::kWordXml;
    if (excel) return compound ? DocumentFormat::kExcelBinary : DocumentFormat::kExcelXml;
    return DocumentFormat::kUnknown;
}

// The loop reads output as it comes, so a tool that writes a lot does not stall on a full pipe.
// Between reads it checks the deadline, the cancel flag and the output size.
ToolRun RunTool(const QString& program, const QStringList& arguments, const ToolLimits& limits) {
    ToolRun run;
    QProcess process;
    // With no input to read, a tool that waits for input gets end of input at once instead of
    // running until the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
    // In the child, setpgid(0, 0) makes it the leader of a new group, so KillGroup can signal the
    // group as a whole.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    process.start(program, arguments, QIODevice::ReadOnly);
    // A program that does not start within 10 s leaves started false. Succeeded is then false, and
    // the caller moves on to its next route.
    if (!process.waitForStarted(10000)) return run;
    run.started = true;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = limits.timeoutMs - clock.elapsed();
        // A cancel is recorded as timedOut, so a cancelled run is never Succeeded.
        if (left <= 0 || (limits.cancel && limits.cancel->load())) {
            run.timedOut = true;
            break;
        }
        // It waits up to 100 ms for output, and if none came, as long again for the end, so the
        // limits are checked about every 200 ms.
        if (!process.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 100))))
            process.waitForFinished(static_cast<int>(std::min<qint64>(left, 100)));
        run.output += process.readAllStandardOutput();
        if (run.output.size() > limits.maxOutput) {
            run.cut = true;
            break;
        }
    }
    // Still running here means a limit was hit: the group is killed and exitCode stays -1.
    // Otherwise the last output is drained, and the exit code is kept only for a normal exit, so a
    // crash also leaves -1.
    if (process.state() != QProcess::NotRunning) {
        KillGroup(process);
    } else {
        run.output += process.readAllStandardOutput();
        if (process.exitStatus() == QProcess::NormalExit) run.exitCode = process.exitCode();
    }
    // The last read can overshoot. With the 16 MiB default, 20 MiB read keeps the first 16 MiB and
    // sets cut.
    if (run.output.size() > limits.maxOutput) {
        run.cut = true;
        run.output.truncate(limits.maxOutput);
    }
    return run;
}

// The results of the two passes are added one after the other: every 8-bit run first, then every
// UTF-16LE run. Each run is trimmed and put on its own line.
QString StoredText(const QString& path) {
    const QByteArray bytes = Head(path, kScanBytes);
    QString text;
    QString run;
    const auto flush = [&] {
        if (run.size() >= kMinRun) text += run.trimmed() + '\n';
        run.clear();
    };
    // Readable means any code from space upward except DEL, or a tab; any other control code ends
    // a run.
    const auto readable = [](uint32_t c) { return (c >= 0x20 && c != 0x7f) || c == '\t'; };
    // 8-bit runs first; a UTF-16LE run reads as single letters there and is taken in the second pass.
    for (const char byte : bytes) {
        const auto c = static_cast<uint8_t>(byte);
        // Bytes from 0x80 upward end an 8-bit run, so this pass keeps only ASCII.
        if (c < 0x80 && readable(c)) {
            run += QChar(c);
        } else {
            flush();
        }
    }
    flush();
    // Pairs are taken from even offsets. For example, the bytes A,0,B,0 give the code units 0x41
    // and 0x42, one run of AB.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const uint32_t c = static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
        // ASCII and the alphabets up to Arabic; wider ranges turn random bytes into runs of letters.
        const bool letter = c < 0x80 ? readable(c) : c >= 0xa0 && c < 0x0700 && QChar(c).isPrint();
        if (letter) {
            run += QChar(static_cast<char16_t>(c));
        } else {
            flush();
        }
    }
    flush();
    return text;
}

// Decided when the program is built, by the same KELDRIN_HAVE_QTPDF switch that builds the PDF
// view into the window.
bool PdfViewAvailable() {
#ifdef KELDRIN_HAVE_QTPDF
    return true;
#else
    return false;
#endif
}

CDocumentRenderer::CDocumentRenderer() = default;

QString CDocumentRenderer::Folder() const {
    // Empty when QTemporaryDir could not create the folder.
    return folder_.isValid() ? folder_.path() : QString();
}

Rendering CDocumentRenderer::Render(const QString& path, const QString& name, const RenderOptions& options) {
    Rendering out;
    const DocumentFormat format = DetectFormat(path, name);
    // An unknown format skips both tool routes. Otherwise a route that fails adds its note and
    // returns false, and the next route is tried, with the stored text last.
    if (format == DocumentFormat::kUnknown) {
        out.notes << Tr(RenderTexts::kNotADocument);
    } else if (options.pdf && ToPdf(path, format, options.limits, out)) {
        return out;
    } else if (ToText(path, format, options.limits, out)) {
        return out;
    }
    out.route = RenderRoute::kStoredText;
    out.text = StoredText(path);
    // The note about empty text comes after any notes from the routes that failed.
    if (out.text.isEmpty()) out.notes << Tr(RenderTexts::kEmpty);
    return out;
}

bool CDocumentRenderer::ToPdf(const QString& path, DocumentFormat format, const ToolLimits& limits,
                              Rendering& out) {
    // soffice is looked for on the PATH first, then libreoffice.
    QString office = QStandardPaths::findExecutable("soffice");
    if (office.isEmpty()) office = QStandardPaths::findExecutable("libreoffice");
    if (office.isEmpty()) {
        out.notes << Tr(RenderTexts::kNoOffice);
        return false;
    }
    // Without the folder there is nowhere for the link, the PDF or the profile.
    if (!folder_.isValid()) {
        out.notes << Tr(RenderTexts::kOfficeFailed);
        return false;
    }
    // LibreOffice names its output after the input and reads the kind from the extension: it gets
    // a link of a name of ours, and a profile of its own so a running copy is not disturbed.
    const QDir folder(folder_.path());
    const QString input = folder.filePath("document." + Extension(format));
    const QString outDir = folder.filePath("pdf");
    // Files left by an earlier Render in the same folder are removed first, so an old document.pdf
    // never passes for this conversion's output.
    QFile::remove(input);
    folder.mkpath("pdf");
    const QString pdf = QDir(outDir).filePath("document.pdf");
    QFile::remove(pdf);
    // The link points at the absolute path of the file instead of copying it. If it cannot be
    // made, the route ends with the conversion note.
    if (!QFile::link(QFileInfo(path).absoluteFilePath(), input)) {
        out.notes << Tr(RenderTexts::kOfficeFailed);
        return false;
    }
    // The profile folder is given as a file URL, which is the form the -env:UserInstallation
    // option takes.
    const QString profile = QUrl::fromLocalFile(folder.filePath("profile")).toString();
    const ToolRun run = RunTool(office,
                                {"-env:UserInstallation=" + profile, "--headless", "--norestore",
                                 "--convert-to", "pdf", "--outdir", outDir, input},
                                limits);
    // The link goes as soon as the tool ends, whatever the outcome. The PDF stays in the folder
    // for the window to load.
    QFile::remove(input);
    // A zero exit is not enough: a PDF that is missing or empty also fails the route.
    if (!run.Succeeded() || QFileInfo(pdf).size() <= 0) {
        out.notes << Tr(RenderTexts::kOfficeFailed);
        return false;
    }
    out.route = RenderRoute::kPdf;
    out.pdfPath = pdf;
    return true;
}

bool CDocumentRenderer::ToText(const QString& path, DocumentFormat format, const ToolLimits& limits,
                               Rendering& out) {
    const TextTool tool = TextToolFor(format);
    const QString program = QStandardPaths::findExecutable(tool.program);
    if (program.isEmpty()) {
        out.notes << Tr(RenderTexts::kToolMissing).arg(tool.program);
        return false;
    }
    // The arguments are before, then the path, then after, each passed on its own with no shell,
    // so spaces in the path need no quoting.
    const ToolRun run = RunTool(program, tool.before + QStringList{path} + tool.after, limits);
    // A run stopped for too much output still counts: its first maxOutput bytes are shown with a
    // note.
    if (!run.Succeeded() && !run.cut) {
        out.notes << Tr(RenderTexts::kToolFailed).arg(tool.program);
        return false;
    }
    out.route = RenderRoute::kText;
    out.text = QString::fromUtf8(run.output);
    if (run.cut) out.notes << Tr(RenderTexts::kCut);
    // Output that is only whitespace adds the note, but the route still succeeds and the stored
    // text is not tried.
    if (out.text.trimmed().isEmpty()) out.notes << Tr(RenderTexts::kEmpty);
    return true;
}

}  // namespace keldrin::ui::pagelook
