// The preview window of a copied file: "Text" and "Hex" pages read through a 1 MiB window (only
// the lines on screen are formatted, so 100 MiB show as fast as 1 KiB), and "Image" through Qt's
// image readers with the EXIF orientation applied, in "Best Fit" or "Actual Size".
#pragma once

#include <QDialog>
#include <QImage>
#include <QWidget>
#include <memory>
#include <vector>

#include "engine/preview/PagedFile.h"

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QScrollBar;
class QTabWidget;
class QToolButton;

namespace keldrin::ui {

// Where an image of size image is drawn in area: centred where it fits, else scaled down keeping
// its aspect ratio to the largest size that fits, centred on the other axis.
QRect BestFitRect(QSize image, QSize area);

// One page of text or hex lines at a time with its own scroll bar; the wheel moves one line a notch.
class CPagedView final : public QWidget {
    Q_OBJECT
  public:
    enum class Mode { kText, kHex };
    CPagedView(Mode mode, QWidget* parent);
    // False when the file cannot be opened or is beyond the preview limit.
    bool Load(const QString& path);

    uint64_t LineCount() const;
    uint64_t TopLine() const;
    void SetTopLine(uint64_t line);
    int LinesPerPage() const;
    // The file offset of the first line shown; a line holding offset becomes the top.
    uint64_t TopOffset() const;
    void ShowOffset(uint64_t offset);
    QString PageText() const;
    QScrollBar* ScrollBar() const { return bar_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Refresh();

    Mode mode_;
    preview::PagedFile file_;
    std::vector<uint64_t> starts_;  // text lines
    QLabel* header_ = nullptr;      // hex column titles
    QPlainTextEdit* page_;
    QScrollBar* bar_;
};

// The picture of the "Image" tab, white around it, or the note that the format is not supported.
class CImageWindow final : public QWidget {
    Q_OBJECT
  public:
    explicit CImageWindow(QWidget* parent);
    void SetImage(QImage image);
    const QImage& Image() const { return image_; }
    void SetBestFit(bool fit);
    bool BestFit() const { return fit_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
    bool fit_ = true;
};

class CFilePreViewDlg final : public QDialog {
    Q_OBJECT
  public:
    // note: a line shown above the tabs (a copy with unreadable parts, a document shown as text);
    // empty for none.
    CFilePreViewDlg(const QString& path, const QString& name, const QString& note, QWidget* parent);

    enum Tab { kTextTab = 0, kHexTab = 1, kImageTab = 2 };
    QTabWidget* Tabs() const { return tabs_; }
    CPagedView* TextView() const { return text_; }
    CPagedView* HexView() const { return hex_; }
    CImageWindow* ImageWindow() const { return image_; }
    QToolButton* FitButton() const { return fit_; }
    QToolButton* ActualButton() const { return actual_; }
    QScrollArea* ImageArea() const { return area_; }
    QLabel* NoteLine() const { return note_; }
    void SetBestFit(bool fit);

  private:
    void TabChanged(int index);

    QTabWidget* tabs_;
    CPagedView* text_;
    CPagedView* hex_;
    CImageWindow* image_;
    QScrollArea* area_;
    QToolButton* fit_;
    QToolButton* actual_;
    QLabel* status_;
    QLabel* note_;
    int lastPaged_ = kTextTab;
};

// Reads a picture as Qt's image readers can, turned as its EXIF orientation says; null when none.
QImage LoadPreviewImage(const QString& path);

}  // namespace keldrin::ui
