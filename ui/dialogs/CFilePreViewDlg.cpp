/*
 * Shows one copied file three ways in tabs. Each CPagedView formats only the lines that fit its
 * visible page, with a separate scroll bar counting lines, and Refresh rebuilds that page on load,
 * scroll and resize. CImageWindow paints the decoded picture, either fitted to the scroll area or
 * at actual size with scrolling. The dialog loads all three pages at construction and opens on
 * Image when a picture decoded, else on Text. Switching between Text and Hex carries the top
 * line's file offset across, so the same bytes stay in view.
 */
#include "ui/dialogs/CFilePreViewDlg.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "ui/app/Prompts.h"

namespace keldrin::ui {

// Only shrinks, never enlarges. For example, 800x600 in a 400x400 area scales to 400x300 and is
// placed at (0,50). The expandedTo(1,1) keeps a side of a very thin image from scaling to zero.
QRect BestFitRect(QSize image, QSize area) {
    if (image.isEmpty() || area.isEmpty()) return {};
    QSize size = image;
    if (image.width() > area.width() || image.height() > area.height())
        size = image.scaled(area, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return {QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size};
}

QImage LoadPreviewImage(const QString& path) {
    QImageReader reader(path);
    // Auto-transform makes the reader apply the picture's EXIF orientation before returning it.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // A failed or zero-sized decode gives a null image, which CImageWindow paints as the
    // unsupported-format note.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
    // A copy of our own: the temporary file can go while the picture is shown.
    return image.convertToFormat(QImage::Format_ARGB32);
}

CPagedView::CPagedView(Mode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the hex page gets a fixed-font column header above the rows.
    if (mode_ == Mode::kHex) {
        header_ = new QLabel(QString::fromLatin1(preview::HexHeader()).trimmed(), this);
        header_->setFont(fixed);
        header_->setContentsMargins(4, 2, 4, 2);
        layout->addWidget(header_);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    page_ = new QPlainTextEdit(this);
    page_->setObjectName(mode_ == Mode::kHex ? "hexPage" : "textPage");
    page_->setReadOnly(true);
    page_->setFont(fixed);
    page_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The edit only ever holds one page, so its own bar is off and the separate bar_ counts file
    // lines instead.
    page_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page_->setContextMenuPolicy(Qt::NoContextMenu);
    page_->document()->setDocumentMargin(2);
    bar_ = new QScrollBar(Qt::Vertical, this);
    row->addWidget(page_, 1);
    row->addWidget(bar_);
    layout->addLayout(row, 1);
    // The filter sees keys on the edit, and wheel and resize events on its viewport.
    page_->installEventFilter(this);
    page_->viewport()->installEventFilter(this);
    connect(bar_, &QScrollBar::valueChanged, this, [this] { Refresh(); });
}

bool CPagedView::Load(const QString& path) {
    starts_.clear();
    const bool opened = file_.Open(path.toStdString());
    // Line starts are built only for text; hex derives its line count from the file length. A
    // failed open leaves starts_ empty, so LineCount is 0.
    if (opened && mode_ == Mode::kText) starts_ = preview::BuildLineStarts(file_);
    // Reset to the top before Refresh, so a new file never opens mid-way.
    bar_->setValue(0);
    Refresh();
    return opened;
}

uint64_t CPagedView::LineCount() const {
    if (mode_ == Mode::kHex) return preview::HexLineCount(file_.Length());
    // The count is one less than the number of entries, which matches ShowOffset searching all but
    // the last entry.
    return starts_.empty() ? 0 : starts_.size() - 1;
}

int CPagedView::LinesPerPage() const {
    const int spacing = std::max(1, page_->fontMetrics().lineSpacing());
    // The 4 pixels are the 2-pixel document margin at top and bottom. A 300 px viewport with 15 px
    // spacing gives 296/15 = 19 lines; never less than 1.
    return std::max(1, (page_->viewport()->height() - 4) / spacing);
}

uint64_t CPagedView::TopLine() const {
    return static_cast<uint64_t>(bar_->value());
}

void CPagedView::SetTopLine(uint64_t line) {
    // Clamped to the bar's maximum, which Refresh caps at INT32_MAX.
    bar_->setValue(static_cast<int>(std::min<uint64_t>(line, static_cast<uint64_t>(bar_->maximum()))));
}

uint64_t CPagedView::TopOffset() const {
    if (mode_ == Mode::kHex) return TopLine() * preview::kHexBytesPerLine;
    // A top line past the table gives offset 0.
    return TopLine() < starts_.size() ? starts_[TopLine()] : 0;
}

void CPagedView::ShowOffset(uint64_t offset) {
    if (mode_ == Mode::kHex) {
        SetTopLine(offset / preview::kHexBytesPerLine);
        return;
    }
    // The text line whose range holds offset.
    if (starts_.size() < 2) return;
    const auto after = std::upper_bound(starts_.begin(), starts_.end() - 1, offset);
    SetTopLine(static_cast<uint64_t>(after - starts_.begin()) - 1);
}

QString CPagedView::PageText() const {
    return page_->toPlainText();
}

void CPagedView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Refresh();
}

bool CPagedView::eventFilter(QObject* watched, QEvent* event) {
    // The page's own size settles after this widget's: the lines per page follow it.
    if (event->type() == QEvent::Resize && watched == page_->viewport()) Refresh();
    if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // Each wheel event moves exactly one line, whatever its delta. Returning true keeps the
        // edit from handling the wheel itself.
        bar_->setValue(bar_->value() + (wheel->angleDelta().y() > 0 ? -1 : 1));
        return true;
    }
    // Navigation keys become bar actions, so they move the top line, and page steps use the
    // lines-per-page set in Refresh.
    if (event->type() == QEvent::KeyPress && watched == page_) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        switch (key) {
            case Qt::Key_Up:
                bar_->triggerAction(QAbstractSlider::SliderSingleStepSub);
                return true;
            case Qt::Key_Down:
                bar_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                return true;
            case Qt::Key_PageUp:
                bar_->triggerAction(QAbstractSlider::SliderPageStepSub);
                return true;
            case Qt::Key_PageDown:
                bar_->triggerAction(QAbstractSlider::SliderPageStepAdd);
                return true;
            case Qt::Key_Home:
                bar_->triggerAction(QAbstractSlider::SliderToMinimum);
                return true;
            case Qt::Key_End:
                bar_->triggerAction(QAbstractSlider::SliderToMaximum);
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CPagedView::Refresh() {
    const uint64_t lines = LineCount();
    const int perPage = LinesPerPage();
    // Passing the line count as the wanted top gives the highest allowed top line, which becomes
    // the bar's maximum.
    const uint64_t maxTop = preview::ClampTop(lines, lines, static_cast<uint64_t>(perPage));
    {
        // Blocks valueChanged while setRange may clamp the value, which would otherwise re-enter
        // Refresh.
        const QSignalBlocker block(bar_);
        bar_->setRange(0, static_cast<int>(std::min<uint64_t>(maxTop, INT32_MAX)));
        bar_->setPageStep(perPage);
    }
    // Clamped again in 64 bits, because the bar's range is capped to int.
    const uint64_t top = preview::ClampTop(TopLine(), lines, static_cast<uint64_t>(perPage));
    const std::string text = mode_ == Mode::kHex
                                 ? preview::HexPage(file_, top, static_cast<uint64_t>(perPage))
                                 : preview::TextPage(file_, starts_, top, static_cast<uint64_t>(perPage));
    QString shown = QString::fromUtf8(text);
    // Drops the trailing newline so the edit shows no empty last line.
    if (shown.endsWith('\n')) shown.chop(1);
    // Resetting only on a real change spares the edit a rebuild when a resize or scroll leaves the
    // page the same.
    if (shown != page_->toPlainText()) page_->setPlainText(shown);
}

CImageWindow::CImageWindow(QWidget* parent) : QWidget(parent) {
    // Opaque painting holds because paintEvent fills the whole rect white first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CImageWindow::SetImage(QImage image) {
    image_ = std::move(image);
    update();
}

void CImageWindow::SetBestFit(bool fit) {
    fit_ = fit;
    update();
}

QSize CImageWindow::sizeHint() const {
    // Without a picture, 200x150 leaves room for the note; with one, actual size is the hint.
    return image_.isNull() ? QSize(200, 150) : image_.size();
}

void CImageWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (image_.isNull()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, Keldrin::tr("Warning! Not support the image format!"));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    if (fit_) {
        // Smooth scaling only in fit mode, where the picture is resized.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(BestFitRect(image_.size(), size()), image_);
        return;
    }
    // Actual size: centred where the window is larger, else from its top left (the area scrolls).
    const QPoint at(std::max(0, (width() - image_.width()) / 2),
                    std::max(0, (height() - image_.height()) / 2));
    painter.drawImage(at, image_);
}

CFilePreViewDlg::CFilePreViewDlg(const QString& path, const QString& name, const QString& note,
                                 QWidget* parent)
    : QDialog(parent) {
    setObjectName("filePreview");
    setWindowTitle(Keldrin::tr("%1 - File Preview").arg(name));
    setMinimumSize(200, 200);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    note_ = new QLabel(note, this);
    note_->setObjectName("previewNote");
    note_->setWordWrap(true);
    note_->setVisible(!note.isEmpty());
    layout->addWidget(note_);
    tabs_ = new QTabWidget(this);
    text_ = new CPagedView(CPagedView::Mode::kText, tabs_);
    hex_ = new CPagedView(CPagedView::Mode::kHex, tabs_);
    auto* imagePage = new QWidget(tabs_);
    auto* imageLayout = new QVBoxLayout(imagePage);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    area_ = new QScrollArea(imagePage);
    area_->setObjectName("imageArea");
    area_->setAlignment(Qt::AlignCenter);
    image_ = new CImageWindow(area_);
    area_->setWidget(image_);
    imageLayout->addWidget(area_, 1);
    auto* buttons = new QHBoxLayout;
    status_ = new QLabel(imagePage);
    status_->setObjectName("imageStatus");
    fit_ = new QToolButton(imagePage);
    fit_->setObjectName("bestFit");
    fit_->setText(Keldrin::tr("Fit"));
    fit_->setToolTip(Keldrin::tr("Best Fit"));
    actual_ = new QToolButton(imagePage);
    actual_->setObjectName("actualSize");
    actual_->setText(Keldrin::tr("1:1"));
    actual_->setToolTip(Keldrin::tr("Actual Size"));
    buttons->addWidget(status_, 1);
    buttons->addWidget(fit_);
    buttons->addWidget(actual_);
    imageLayout->addLayout(buttons);
    tabs_->addTab(text_, Keldrin::tr("Text"));
    tabs_->addTab(hex_, Keldrin::tr("Hex"));
    tabs_->addTab(imagePage, Keldrin::tr("Image"));
    layout->addWidget(tabs_, 1);

    text_->Load(path);
    hex_->Load(path);
    QImage picture = LoadPreviewImage(path);
    const bool hasImage = !picture.isNull();
    // The pixel size is shown only when a picture decoded; otherwise the status stays empty.
    if (hasImage) status_->setText(Keldrin::tr("%1 x %2 pixels").arg(picture.width()).arg(picture.height()));
    image_->SetImage(std::move(picture));
    // The dialog always opens in best fit, which also sets the buttons and scroll bars.
    SetBestFit(true);
    tabs_->setCurrentIndex(hasImage ? kImageTab : kTextTab);
    // Set to Text even when Image opens first, so the first switch to Hex carries the Text view's
    // offset.
    lastPaged_ = kTextTab;
    connect(tabs_, &QTabWidget::currentChanged, this, &CFilePreViewDlg::TabChanged);
    connect(fit_, &QToolButton::clicked, this, [this] { SetBestFit(true); });
    connect(actual_, &QToolButton::clicked, this, [this] { SetBestFit(false); });
    resize(640, 480);
}

void CFilePreViewDlg::SetBestFit(bool fit) {
    image_->SetBestFit(fit);
    fit_->setEnabled(!fit);
    actual_->setEnabled(fit);
    // Best fit fills the area and needs no scroll bars; actual size scrolls where the picture is
    // larger than the area.
    area_->setWidgetResizable(fit);
    const Qt::ScrollBarPolicy policy = fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    area_->setHorizontalScrollBarPolicy(policy);
    area_->setVerticalScrollBarPolicy(policy);
    // In actual size the window takes the picture's size, which is what gives the area something
    // to scroll.
    if (!fit && !image_->Image().isNull()) image_->resize(image_->Image().size());
}

void CFilePreViewDlg::TabChanged(int index) {
    // Leaving lastPaged_ untouched on Image means returning to a paged tab still carries the
    // offset of the paged view left before.
    if (index == kImageTab) return;
    if (index != lastPaged_) {
        const CPagedView* from = lastPaged_ == kHexTab ? hex_ : text_;
        CPagedView* to = index == kHexTab ? hex_ : text_;
        // The top offset of the view left becomes the top line of the view entered, e.g. the Hex
        // row holding a text line's first byte.
        to->ShowOffset(from->TopOffset());
    }
    lastPaged_ = index;
}

}  // namespace keldrin::ui
