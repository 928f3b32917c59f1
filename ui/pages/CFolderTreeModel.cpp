/*
 * Presents the controller's file-system tree as a Qt item model with folders only; each index's
 * internal pointer is the node itself. Each level is listed lazily by Subfolders and cached in
 * levels_, and rows_ records every listed folder's row for parent() and IndexOf to read. SetRoot
 * drops both caches inside a model reset. Tick clicks are not applied here; they are emitted as
 * CheckToggled for the page to apply.
 */
#include "ui/pages/CFolderTreeModel.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

#include "ui/app/ShownNames.h"
#include "ui/controller/FileCells.h"

namespace keldrin::ui {
namespace {

Qt::CheckState ToQt(uint8_t state) {
    // Any value other than kChecked or kPartlyChecked shows as unchecked.
    return state == kChecked ? Qt::Checked : state == kPartlyChecked ? Qt::PartiallyChecked : Qt::Unchecked;
}

}  // namespace

CFolderTreeModel::CFolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void CFolderTreeModel::SetRoot(CFileSystemNode* top) {
    // The reset makes attached views drop every index, since those indexes point into the old
    // tree's nodes.
    beginResetModel();
    top_ = top;
    levels_.clear();
    rows_.clear();
    endResetModel();
}

CFileNode* CFolderTreeModel::NodeAt(const QModelIndex& index) const {
    return index.isValid() ? static_cast<CFileNode*>(index.internalPointer()) : nullptr;
}

const std::vector<CFileNode*>& CFolderTreeModel::Subfolders(CFileNode* folder) const {
    // A null folder stands for the top level under top_, so top-level folders are keyed by the
    // root.
    const CFileNode* key = folder ? folder : top_;
    auto found = levels_.find(key);
    if (found != levels_.end()) return found->second;
    std::vector<CFileNode*>& level = levels_[key];
    // A level is listed and ordered once; later calls return the cached vector until SetRoot
    // clears it.
    level = DisplaySubfolders(key);
    for (size_t i = 0; i < level.size(); ++i) rows_[level[i]] = static_cast<int>(i);
    return level;
}

QModelIndex CFolderTreeModel::IndexOf(CFileNode* folder) const {
    // The root and null have no index; they are the invisible parent of the top level.
    if (!top_ || !folder || folder == top_) return {};
    // The chain from the top down, each level listed on the way.
    std::vector<CFileNode*> chain;
    for (CFileNode* n = folder; n && n != top_; n = n->GetParent()) chain.push_back(n);
    // If the walk upward ended at null instead of top_, the folder is not under this root, and an
    // invalid index is returned.
    if (chain.empty() || chain.back()->GetParent() != top_) return {};
    QModelIndex index;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // Listing each level from the top down fills rows_ on the way. For top/A/B/C the chain is
        // C, B, A, and the top level, A and B are listed in turn before C's row in B is read.
        Subfolders((*it)->GetParent() == top_ ? nullptr : (*it)->GetParent());
        auto row = rows_.find(*it);
        if (row == rows_.end()) return {};
        index = createIndex(row->second, 0, *it);
    }
    return index;
}

QModelIndex CFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!top_ || column != 0 || row < 0) return {};
    const std::vector<CFileNode*>& level = Subfolders(NodeAt(parent));
    if (static_cast<size_t>(row) >= level.size()) return {};
    return createIndex(row, 0, level[static_cast<size_t>(row)]);
}

QModelIndex CFolderTreeModel::parent(const QModelIndex& child) const {
    CFileNode* node = NodeAt(child);
    CFileNode* up = node ? node->GetParent() : nullptr;
    // Top-level folders have the invisible root as their parent.
    if (!up || up == top_) return {};
    // The parent's row was recorded when its own level was listed, which happened before any of
    // its children had an index.
    auto row = rows_.find(up);
    return row == rows_.end() ? QModelIndex() : createIndex(row->second, 0, up);
}

int CFolderTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children.
    if (!top_ || parent.column() > 0) return 0;
    return static_cast<int>(Subfolders(NodeAt(parent)).size());
}

bool CFolderTreeModel::hasChildren(const QModelIndex& parent) const {
    if (!top_) return false;
    // Every shown row can have an expand arrow without its level being built and sorted. The scan
    // stops at the first child folder.
    CFileNode* node = parent.isValid() ? NodeAt(parent) : top_;
    // Without listing the level: is any child a folder?
    for (CFileNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        if (IsFolderNode(child)) return true;
    return false;
}

QVariant CFolderTreeModel::data(const QModelIndex& index, int role) const {
    CFileNode* node = NodeAt(index);
    const IFileProperties* p = node ? node->GetProperties() : nullptr;
    if (!p) return {};
    switch (role) {
        case Qt::DisplayRole: {
            QString text = ShownName(node);
            if (node->IsFileSystemNode()) {
                const char* label = static_cast<CFileSystemNode*>(node)->GetDisplayName();
                // A volume's label is added only when it is non-empty and differs from its name.
                if (*label && std::string_view(label) != p->GetName())
                    text += QStringLiteral(" (%1)").arg(QString::fromUtf8(label));
            }
            return text;
        }
        case Qt::ToolTipRole:
            // A narrow pane elides long names in the middle; the tip gives the name whole.
            return data(index, Qt::DisplayRole);
        case Qt::DecorationRole:
            return QApplication::style()->standardIcon(node->IsFileSystemNode() ? QStyle::SP_DriveHDIcon
                                                                                : QStyle::SP_DirIcon);
        case Qt::CheckStateRole:
            return ToQt(p->GetCheckState());
        default:
            return {};
    }
}

// The new value is ignored: any tick click on a row emits one toggle request, and the page decides
// the result.
bool CFolderTreeModel::setData(const QModelIndex& index, const QVariant&, int role) {
    CFileNode* node = NodeAt(index);
    if (role != Qt::CheckStateRole || !node) return false;
    emit CheckToggled(node);
    return true;
}

Qt::ItemFlags CFolderTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

}  // namespace keldrin::ui
