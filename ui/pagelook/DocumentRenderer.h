// How the document viewer turns a Word or Excel file into something to show, through programs made
// for it rather than parsers of our own: LibreOffice (when installed) makes a PDF of the pages;
// otherwise catdoc/xls2csv (binary files) or docx2txt/xlsx2csv (Open XML) give its text; without
// them the readable runs of the stored bytes are shown. Every missing or failing program leaves a
// one-line note and the next route, never an error. The programs run without a shell, in a process
// group of their own that is killed after the time limit, and write only into a private folder
// (mode 0700) removed with the renderer.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>

namespace keldrin::ui::pagelook {

enum class DocumentFormat { kUnknown, kWordBinary, kExcelBinary, kWordXml, kExcelXml };

// By content (compound file or zip) first, then by the name's extension for which of Word and Excel;
// a name that does not tell is decided by the stream or part names stored in the file.
DocumentFormat DetectFormat(const QString& path, const QString& name);

struct ToolLimits {
    int timeoutMs = 60000;
    qint64 maxOutput = 16 << 20;
    const std::atomic<bool>* cancel = nullptr;  // polled while the program runs
};

struct ToolRun {
    bool started = false;
    bool timedOut = false;  // killed at the time limit (or cancelled)
    bool cut = false;       // output over the limit: the program was stopped, the output shortened
    int exitCode = -1;      // -1 unless it ended by itself
    QByteArray output;
    bool Succeeded() const { return started && !timedOut && exitCode == 0; }
};

// Runs program with arguments (no shell), standard input empty, standard error dropped.
ToolRun RunTool(const QString& program, const QStringList& arguments, const ToolLimits& limits);

// The readable runs (at least 4 characters, 8-bit or UTF-16LE) of the first 16 MiB of the file.
QString StoredText(const QString& path);

enum class RenderRoute { kPdf, kText, kStoredText };

struct Rendering {
    RenderRoute route = RenderRoute::kStoredText;
    QString text;     // kText, kStoredText
    QString pdfPath;  // kPdf: inside the renderer's private folder
    QStringList notes;
};

struct RenderOptions {
    ToolLimits limits;
    bool pdf = true;  // try LibreOffice and a PDF; false when the PDF cannot be shown
};

// True when this build can show PDF pages.
bool PdfViewAvailable();

class CDocumentRenderer {
  public:
    CDocumentRenderer();
    // The private folder; empty when it could not be made (then only the text routes run).
    QString Folder() const;
    Rendering Render(const QString& path, const QString& name, const RenderOptions& options);

  private:
    bool ToPdf(const QString& path, DocumentFormat format, const ToolLimits& limits, Rendering& out);
    bool ToText(const QString& path, DocumentFormat format, const ToolLimits& limits, Rendering& out);

    QTemporaryDir folder_;
};

}  // namespace keldrin::ui::pagelook
