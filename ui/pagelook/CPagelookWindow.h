// The document viewer's window: a note line above either the document's pages (a PDF) or its text.
#pragma once

#include <QWidget>

#include "ui/pagelook/DocumentRenderer.h"

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace keldrin::ui::pagelook {

class CPagelookWindow final : public QWidget {
    Q_OBJECT
  public:
    // name: the document's own name, for the title.
    explicit CPagelookWindow(const QString& name, QWidget* parent = nullptr);
    ~CPagelookWindow() override;

    // Shows what the renderer made; false when a PDF cannot be shown (nothing changed then).
    bool Show(const Rendering& rendering);
    // The waiting text while the document is converted.
    void ShowOpening();

    QString Note() const;
    // The text shown, empty while pages are shown.
    QString Text() const;
    bool ShowsPages() const { return pages_ != nullptr; }
    int PageCount() const;

  private:
    void SetContent(QWidget* content);

    QVBoxLayout* layout_ = nullptr;
    QLabel* note_ = nullptr;
    QWidget* content_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QWidget* pages_ = nullptr;
    QObject* document_ = nullptr;  // the PDF of pages_, not its child (see the destructor)
    int pageCount_ = 0;
};

}  // namespace keldrin::ui::pagelook
