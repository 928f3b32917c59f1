#include "ui/dialogs/FilePreview.h"

#include <sys/stat.h>

#include <QDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "engine/model/FileProperties.h"
#include "engine/preview/PreviewChecks.h"
#include "engine/preview/PreviewTempFolder.h"
#include "ui/app/Prompts.h"
#include "ui/dialogs/CFilePreViewDlg.h"
#include "ui/dialogs/CSingleFileCopyDlg.h"
#include "ui/pagelook/PagelookLauncher.h"

namespace keldrin::ui {
namespace {

struct PreviewTexts {
    static constexpr const char* kNotADocument = QT_TRANSLATE_NOOP(
        "Keldrin", "Failed to preview the file. The file is neither a valid Word nor Excel document.");
    static constexpr const char* kUnreadable = QT_TRANSLATE_NOOP(
        "Keldrin", "Parts of this file could not be read from the source: they show as zeros.");
    static constexpr const char* kNoDocumentViewer = QT_TRANSLATE_NOOP(
        "Keldrin", "The document viewer could not be started: the document is shown as it is stored.");
    static constexpr const char* kNoRtfConverter =
        QT_TRANSLATE_NOOP("Keldrin", "unrtf is not installed: the rich text is shown as it is stored.");
};

// Refusals of CanPreview as the wizard says them.
const char* CheckText(preview::PreviewCheck check) {
    switch (check) {
        case preview::PreviewCheck::kNoContent:
            return QT_TRANSLATE_NOOP("Keldrin", "Cannot preview this file.");
        case preview::PreviewCheck::kFolder:
            return QT_TRANSLATE_NOOP("Keldrin", "Cannot preview directory.");
        case preview::PreviewCheck::kEncrypted:
            return QT_TRANSLATE_NOOP("Keldrin", "Cannot preview encrypted file.");
        case preview::PreviewCheck::kTooBig:
            return QT_TRANSLATE_NOOP("Keldrin", "The file is too big to preview. (Max size: 100M)");
        case preview::PreviewCheck::kCanPreview:
            break;
    }
    return "";
}

// The copy goes however the preview ends.
struct TempCopy {
    std::string path = preview::PreviewTempFolder::Shared().MakePath();
    ~TempCopy() { preview::RemoveTempFile(path); }
};

// RTF as HTML through unrtf; empty when it is not installed or fails.
QString RtfAsHtml(const QString& path) {
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    if (unrtf.isEmpty()) return {};
    QProcess process;
    process.start(unrtf, {"--html", path});
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        process.kill();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The rich-text window: read-only, its caption the file's name.
void ShowRichText(QWidget* parent, const QString& name, const QString& html) {
    QDialog window(parent);
    window.setObjectName("rtfPreview");
    window.setWindowTitle(name);
    window.setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QTextBrowser(&window);
    text->setObjectName("rtfText");
    text->setOpenLinks(false);
    text->setHtml(html);
    layout->addWidget(text);
    window.resize(640, 480);
    PreviewWindowRunner()(window);
}

}  // namespace

std::function<void(QDialog& window)>& PreviewWindowRunner() {
    static std::function<void(QDialog&)> runner = [](QDialog& window) { window.exec(); };
    return runner;
}

std::function<bool(QWidget*, const QString&, const QString&)>& DocumentViewerRunner() {
    static std::function<bool(QWidget*, const QString&, const QString&)> runner =
        [](QWidget* parent, const QString& path, const QString& name) {
            return pagelook::RunDocumentViewer(parent, pagelook::PagelookProgram(), path, name);
        };
    return runner;
}

bool ShowRichTextFile(QWidget* parent, const QString& path, const QString& name) {
    const QString html = RtfAsHtml(path);
    if (html.isEmpty()) return false;
    ShowRichText(parent, name, html);
    return true;
}

PreviewKind ChoosePreviewKind(const QString& path, const QString& name, QString* note) {
    const std::string file = path.toStdString();
    if (preview::IsRtfFile(file)) return PreviewKind::kRichText;
    if (preview::IsOfficeDocument(file)) return PreviewKind::kDocument;
    const QString extension = QFileInfo(name).suffix().toUpper();
    if (extension == "DOCX" || extension == "XLSX") return PreviewKind::kDocument;
    if ((extension == "DOC" || extension == "XLS") && note) *note = Tr(PreviewTexts::kNotADocument);
    return PreviewKind::kPlain;
}

bool PreviewFile(QWidget* parent, IStorageDevice* device, CFileNode* node) {
    if (!node) return false;
    if (const preview::PreviewCheck check = preview::CanPreview(node);
        check != preview::PreviewCheck::kCanPreview) {
        GetPrompts().inform(parent, Tr(CheckText(check)));
        return false;
    }
    TempCopy copy;
    if (copy.path.empty()) {
        GetPrompts().inform(parent, Tr(CheckText(preview::PreviewCheck::kNoContent)));
        return false;
    }
    CPreviewLoadingDlg loading(device, node, copy.path, parent);
    if (loading.exec() != QDialog::Accepted) return false;
    // The writer may have given the copy its source's read-only mode.
    chmod(copy.path.c_str(), S_IRUSR | S_IWUSR);
    const IFileProperties* properties = node->GetProperties();
    const QString name =
        QString::fromUtf8(properties->GetName(), static_cast<qsizetype>(properties->GetNameLength()));
    const QString path = QString::fromStdString(copy.path);
    QStringList notes;
    if (loading.WasUnreadable()) notes << Tr(PreviewTexts::kUnreadable);
    QString kindNote;
    const PreviewKind kind = ChoosePreviewKind(path, name, &kindNote);
    if (!kindNote.isEmpty()) GetPrompts().warn(parent, kindNote);
    if (kind == PreviewKind::kRichText) {
        // A copy with unreadable parts goes to the plain window, which can say so.
        if (notes.isEmpty() && ShowRichTextFile(parent, path, name)) return true;
        if (notes.isEmpty()) notes << Tr(PreviewTexts::kNoRtfConverter);
    } else if (kind == PreviewKind::kDocument) {
        if (notes.isEmpty() && DocumentViewerRunner()(parent, path, name)) return true;
        if (notes.isEmpty()) notes << Tr(PreviewTexts::kNoDocumentViewer);
    }
    CFilePreViewDlg window(path, name, notes.join('\n'), parent);
    PreviewWindowRunner()(window);
    return true;
}

}  // namespace keldrin::ui
