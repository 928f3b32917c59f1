/*
 * Holds one content widget under a note label that starts hidden, and swaps between a read-only
 * text view and a PDF page view. SetContent replaces the content, and Show picks the widget by the
 * rendering's route. Show keeps text_, pages_ and pageCount_ in step with what is shown. The
 * window owns the loaded PDF itself in document_, so Show and the destructor detach a PDF view
 * from its document before that document goes.
 */
#include "ui/pagelook/CPagelookWindow.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <memory>

#include "ui/app/Prompts.h"
#include "ui/pagelook/PagelookArgument.h"

#ifdef KELDRIN_HAVE_QTPDF
#include <QPdfDocument>
#include <QPdfView>
#endif

namespace keldrin::ui::pagelook {

CPagelookWindow::CPagelookWindow(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName("pagelook");
    setWindowTitle(WindowTitle(name));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    note_ = new QLabel(this);
    note_->setObjectName("pagelookNote");
    note_->setWordWrap(true);
    note_->setContentsMargins(8, 4, 8, 4);
    // Plain text, so a note's characters are shown as they are and never read as markup.
    note_->setTextFormat(Qt::PlainText);
    note_->hide();
    layout_->addWidget(note_);
    resize(760, 900);
}

CPagelookWindow::~CPagelookWindow() {
#ifdef KELDRIN_HAVE_QTPDF
    // A document that outlives its view's private part calls into it as it closes: the view lets go
    // of it first.
    if (auto* view = qobject_cast<QPdfView*>(pages_)) view->setDocument(nullptr);
    // document_ is parented to no widget, so it is deleted here, after the view has let go of it.
    delete document_;
#endif
}

void CPagelookWindow::SetContent(QWidget* content) {
    if (content_) {
        layout_->removeWidget(content_);
        // The old widget is deleted once control returns to the event loop, after the layout has
        // already dropped it.
        content_->deleteLater();
    }
    content_ = content;
    layout_->addWidget(content_, 1);
}

void CPagelookWindow::ShowOpening() {
    auto* text = new QPlainTextEdit(this);
    text->setReadOnly(true);
    text->setPlainText(Keldrin::tr("Opening the document..."));
    SetContent(text);
    text_ = text;
    pages_ = nullptr;
}

bool CPagelookWindow::Show(const Rendering& rendering) {
    if (rendering.route == RenderRoute::kPdf) {
#ifdef KELDRIN_HAVE_QTPDF
        auto document = std::make_unique<QPdfDocument>();
        // A load error or a document with no pages returns false before anything changes. The
        // caller can then fall back to text while the old content stays shown.
        if (document->load(rendering.pdfPath) != QPdfDocument::Error::None || document->pageCount() <= 0)
            return false;
        // The old view lets go of document_ before document_ is deleted a few lines below.
        if (auto* old = qobject_cast<QPdfView*>(pages_)) old->setDocument(nullptr);
        auto* view = new QPdfView(this);
        view->setObjectName("pagelookPages");
        view->setDocument(document.get());
        view->setPageMode(QPdfView::PageMode::MultiPage);
        view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        pageCount_ = document->pageCount();
        delete document_;
        // The new document leaves the unique_ptr only after the old one is deleted; from then on
        // the window owns it.
        document_ = document.release();
        SetContent(view);
        pages_ = view;
        text_ = nullptr;
#else
        return false;
#endif
    } else {
#ifdef KELDRIN_HAVE_QTPDF
        if (auto* old = qobject_cast<QPdfView*>(pages_)) old->setDocument(nullptr);
#endif
        auto* text = new QPlainTextEdit(this);
        text->setObjectName("pagelookText");
        text->setReadOnly(true);
        text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        text->setPlainText(rendering.text);
        SetContent(text);
        text_ = text;
        pages_ = nullptr;
        pageCount_ = 0;
    }
    // Notes are joined one per line, and the label is shown only when there is at least one note.
    note_->setText(rendering.notes.join('\n'));
    note_->setVisible(!rendering.notes.isEmpty());
    return true;
}

QString CPagelookWindow::Note() const {
    return note_->text();
}

QString CPagelookWindow::Text() const {
    return text_ ? text_->toPlainText() : QString();
}

int CPagelookWindow::PageCount() const {
    return pageCount_;
}

}  // namespace keldrin::ui::pagelook
