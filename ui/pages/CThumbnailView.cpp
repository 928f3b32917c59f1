#include "ui/pages/CThumbnailView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "engine/model/FileProperties.h"
#include "ui/controller/FileCells.h"
#include "ui/pages/CFileListModel.h"
#include "ui/pages/CThumbnailLoader.h"

namespace keldrin::ui {
namespace {

constexpr int kCell = 112;
constexpr int kPicture = 80;
constexpr int kIcon = 42;
constexpr int kCheckBox = 16;

QRect CheckBoxRect(const QRect& cell) {
    return {cell.left() + 2, cell.top() + 2, kCheckBox, kCheckBox};
}

class ThumbnailDelegate final : public QStyledItemDelegate {
  public:
    ThumbnailDelegate(CFileListModel* model, CThumbnailLoader* loader, QObject* parent)
        : QStyledItemDelegate(parent), model_(model), loader_(loader) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {kCell, kCell}; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const QRect cell = option.rect.adjusted(2, 2, -2, -2);
        const QRect pictureArea(cell.left() + (cell.width() - kPicture) / 2, cell.top() + 4, kPicture,
                                kPicture);
        const std::optional<QImage> picture = loader_->Picture(index.row());
        if (picture && !picture->isNull()) {
            const QRect at(pictureArea.left() + (kPicture - picture->width()) / 2,
                           pictureArea.top() + (kPicture - picture->height()) / 2, picture->width(),
                           picture->height());
            painter->drawImage(at, *picture);
        } else {
            const QIcon icon =
                model_->data(index.siblingAtColumn(kColumnName), Qt::DecorationRole).value<QIcon>();
            icon.paint(painter,
                       QRect(pictureArea.center() - QPoint(kIcon / 2, kIcon / 2), QSize(kIcon, kIcon)));
        }
        // The check box.
        QStyleOptionButton box;
        box.rect = CheckBoxRect(option.rect);
        const QVariant check = model_->data(index.siblingAtColumn(kColumnName), Qt::CheckStateRole);
        box.state = QStyle::State_Enabled | (check.toInt() == Qt::Checked            ? QStyle::State_On
                                             : check.toInt() == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                                                     : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
        const CFileNode* node = model_->NodeAt(index.row());
        const IFileProperties* properties = node ? node->GetProperties() : nullptr;
        // Deleted files: a red cross in a circle at the top right.
        if (properties && (properties->GetState() & kStateDeleted)) {
            const QRect mark(option.rect.right() - 18, option.rect.top() + 3, 14, 14);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(200, 30, 30));
            painter->drawEllipse(mark);
            painter->setPen(QPen(Qt::white, 2));
            painter->drawLine(mark.topLeft() + QPoint(4, 4), mark.bottomRight() - QPoint(4, 4));
            painter->drawLine(mark.topRight() + QPoint(-4, 4), mark.bottomLeft() + QPoint(4, -4));
        }
        // The name, blue for compressed and green for encrypted files as in the list.
        QColor text = option.palette.color(QPalette::Text);
        if (properties && (properties->GetAttributes() & kAttrCompressed)) text = Qt::blue;
        if (properties && (properties->GetAttributes() & kAttrEncrypted)) text = QColor(0, 200, 0);
        painter->setPen(text);
        const QRect label(cell.left(), pictureArea.bottom() + 4, cell.width(),
                          cell.bottom() - pictureArea.bottom() - 4);
        const QString name = model_->data(index.siblingAtColumn(kColumnName), Qt::DisplayRole).toString();
        painter->drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                          option.fontMetrics.elidedText(name, Qt::ElideMiddle, label.width()));
        if (option.state & QStyle::State_Selected) {
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(QColor(51, 94, 168, 200), 2));
            painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
        }
        painter->restore();
    }

  private:
    CFileListModel* model_;
    CThumbnailLoader* loader_;
};

}  // namespace

CThumbnailView::CThumbnailView(CFileListModel* model, QWidget* parent)
    : QListView(parent), model_(model), loader_(new CThumbnailLoader(this)) {
    setObjectName("thumbnailList");
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setGridSize(QSize(kCell, kCell));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);  // the page's file menu
    setModel(model_);
    setModelColumn(kColumnName);
    setItemDelegate(new ThumbnailDelegate(model_, loader_, this));
    connect(loader_, &CThumbnailLoader::Loaded, this, [this](int row) {
        if (row < model_->rowCount({})) update(model_->index(row, kColumnName));
    });
    connect(this, &QListView::doubleClicked, this, &CThumbnailView::PreviewRequested);
}

void CThumbnailView::Restart(IStorageDevice* device) {
    loader_->Reset(device);
    RequestVisible();
    viewport()->update();
}

void CThumbnailView::RequestVisible() {
    const auto [first, last] = VisibleRows();
    if (first < 0) return;
    loader_->Hint(first, last, [this](int row) { return model_->NodeAt(row); });
}

std::pair<int, int> CThumbnailView::VisibleRows() const {
    const int rows = model_->rowCount({});
    if (!isVisible() || rows == 0) return {-1, -1};
    // The items flow left to right, then down, so their tops never decrease with the row: the first
    // item reaching into view is found by halving, the last by walking on from it. (A corner of the
    // view often falls into an empty cell; asking there would claim every row to the end.)
    const QRect shown = viewport()->rect();
    const auto cell = [this](int row) { return visualRect(model_->index(row, kColumnName)); };
    int low = 0;
    int high = rows;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (cell(middle).bottom() < shown.top()) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low >= rows || !cell(low).intersects(shown)) return {-1, -1};
    int last = low;
    while (last + 1 < rows && cell(last + 1).top() <= shown.bottom()) ++last;
    return {low, last};
}

void CThumbnailView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    RequestVisible();
}

void CThumbnailView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    RequestVisible();
}

void CThumbnailView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && CheckBoxRect(visualRect(index)).contains(event->pos())) {
        model_->setData(index.siblingAtColumn(kColumnName), {}, Qt::CheckStateRole);
        viewport()->update();
        return;
    }
    QListView::mousePressEvent(event);
}

}  // namespace keldrin::ui
