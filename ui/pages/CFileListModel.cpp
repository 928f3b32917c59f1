/*
 * Presents a folder's child nodes as a flat table for a Qt view. SetRows replaces the node list
 * within a model reset. A mutex guards that list, so NodeAt, RowOf, rowCount, SetRows and sort
 * each hold the lock only briefly, and data reads its cells through the node's properties.
 * Checking a box does not change the node itself: setData emits CheckToggled and leaves the change
 * to the signal's receiver, and RefreshChecks then repaints the check states. File icons are found
 * through the MIME database by extension and are cached per extension.
 */
#include "ui/pages/CFileListModel.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>

#include "ui/app/Prompts.h"
#include "ui/app/ShownNames.h"
#include "ui/controller/FileCells.h"

namespace keldrin::ui {

CFileListModel::CFileListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CFileListModel::SetRows(CFileNode* folder, std::vector<CFileNode*> rows) {
    // The reset brackets the swap, so views drop their indexes into the old rows before the list
    // changes.
    beginResetModel();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        folder_ = folder;
        rows_ = std::move(rows);
    }
    endResetModel();
}

CFileNode* CFileListModel::NodeAt(int row) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A negative or out-of-range row gives null, which data and setData treat as no row.
    return row >= 0 && static_cast<size_t>(row) < rows_.size() ? rows_[static_cast<size_t>(row)] : nullptr;
}

int CFileListModel::RowOf(const CFileNode* node) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i] == node) return static_cast<int>(i);
    return -1;
}

void CFileListModel::RefreshChecks() {
    const int count = rowCount({});
    // This covers every row of column 0 for the check-state role only. Nothing is emitted for an
    // empty list.
    if (count > 0) emit dataChanged(index(0, 0), index(count - 1, 0), {Qt::CheckStateRole});
}

int CFileListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    // The view counts rows as int, so a list longer than INT32_MAX reports INT32_MAX.
    return static_cast<int>(std::min<size_t>(rows_.size(), INT32_MAX));
}

int CFileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFileListColumnCount;
}

QIcon CFileListModel::IconFor(const CFileNode* node) const {
    if (IsFolderNode(node)) return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    const QString name = QString::fromUtf8(node->GetProperties()->GetName());
    const qsizetype dot = name.lastIndexOf('.');
    // The extension keeps its dot and is lowercased. For example, "A.TXT" and "b.txt" share the
    // key ".txt", and a name without a dot uses the empty key.
    const QString extension = dot >= 0 ? name.mid(dot).toLower() : QString();
    auto found = icons_.constFind(extension);
    if (found != icons_.constEnd()) return *found;
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const QIcon fallback = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    // The type's own theme icon is tried first, then its generic icon, then the style's plain file
    // icon.
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
    icons_.insert(extension, icon);
    return icon;
}

QVariant CFileListModel::data(const QModelIndex& index, int role) const {
    CFileNode* node = NodeAt(index.row());
    const IFileProperties* p = node ? node->GetProperties() : nullptr;
    if (!p) return {};
    switch (role) {
        case Qt::DisplayRole:
            // The name column goes through ShownName only when the type code has kHasName. Other
            // cells, and nameless nodes, use CellText.
            if (index.column() == kColumnName && p->GetTypeCode() & kHasName) return ShownName(node);
            return QString::fromStdString(CellText(p, index.column()));
        case Qt::DecorationRole:
            return index.column() == kColumnName ? QVariant(IconFor(node)) : QVariant();
        case Qt::CheckStateRole:
            if (index.column() != kColumnName) return {};
            // Any state other than checked or partly checked is shown as unchecked.
            return p->GetCheckState() == kChecked         ? Qt::Checked
                   : p->GetCheckState() == kPartlyChecked ? Qt::PartiallyChecked
                                                          : Qt::Unchecked;
        case Qt::ToolTipRole: {
            const char* tip = CellTip(p, index.column());
            return tip ? QVariant(Tr(tip)) : QVariant();
        }
        case Qt::TextAlignmentRole:
            return index.column() == kColumnSize ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        default:
            return {};
    }
}

bool CFileListModel::setData(const QModelIndex& index, const QVariant&, int role) {
    CFileNode* node = NodeAt(index.row());
    // The value passed in is ignored, because the receiver of CheckToggled decides the new state.
    if (role != Qt::CheckStateRole || index.column() != kColumnName || !node) return false;
    emit CheckToggled(node);
    return true;
}

QVariant CFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return Tr(FileListColumnTitle(section));
}

Qt::ItemFlags CFileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kColumnName) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void CFileListModel::sort(int column, Qt::SortOrder order) {
    // The layout signals keep the views' persistent indexes valid while SortForDisplay reorders
    // the rows in place under the lock.
    emit layoutAboutToBeChanged();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        SortForDisplay(rows_, column, order == Qt::AscendingOrder);
    }
    emit layoutChanged();
}

}  // namespace keldrin::ui
