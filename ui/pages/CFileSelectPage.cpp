/*
 * Builds a wizard page where a folder tree on the left drives a file list on the right, with tick
 * boxes, totals and per-file actions. The list can be swapped for a thumbnail grid that shares the
 * same model and selection. Choosing a folder calls SelectFolder, which sorts that folder's
 * children into the list model. Tick clicks from either model pass through ToggleCheck to the
 * controller's top node, and both views and the statistics lines are then refreshed. The views
 * hold raw nodes of the controller's tree, so the constructor registers a listener that empties
 * the find dialog, thumbnail loader, list and tree when the controller calls it. The destructor
 * stops the loader and unregisters that listener.
 */
#include "ui/pages/CFileSelectPage.h"

#include <sys/stat.h>

#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>

#include "platform/DriveSpace.h"
#include "platform/Worker.h"
#include "ui/app/Prompts.h"
#include "ui/controller/DestinationCheck.h"
#include "ui/controller/FileCells.h"
#include "ui/controller/Format.h"
#include "ui/controller/Messages.h"
#include "ui/controller/PageIndex.h"
#include "ui/dialogs/CFindFileDlg.h"
#include "ui/dialogs/CPropertiesDlg.h"
#include "ui/dialogs/CSearchFileDlg.h"
#include "ui/dialogs/CSingleFileCopyDlg.h"
#include "ui/dialogs/CWaitingDlg.h"
#include "ui/dialogs/FilePreview.h"
#include "ui/pages/CFileListModel.h"
#include "ui/pages/CFolderTreeModel.h"
#include "ui/pages/CThumbnailLoader.h"
#include "ui/pages/CThumbnailView.h"

namespace keldrin::ui {

// The list as "Find file by name" walks it.
class CFileSelectPage::FindList final : public IFindFileList {
  public:
    explicit FindList(CFileSelectPage& page) : page_(page) {}
    // The count is the list model's row count, so the walk follows the list's current sort order.
    size_t GetCount() const override { return static_cast<size_t>(page_.listModel_->rowCount({})); }
    CFileNode* GetEntry(size_t index) const override {
        // Row numbers above INT32_MAX can't be a Qt row, so they give null instead of wrapping in
        // the int cast.
        return index > INT32_MAX ? nullptr : page_.listModel_->NodeAt(static_cast<int>(index));
    }
    ptrdiff_t GetSelected() const override {
        // A row counts as selected only when it is current and also in the selection model, so a
        // current row whose selection was cleared gives -1. The thumbnail view shares this
        // selection model, so a pick made there is seen too.
        const QModelIndex current = page_.list_->currentIndex();
        return current.isValid() && page_.list_->selectionModel()->isSelected(current) ? current.row() : -1;
    }
    // SelectFile ignores a null node or a node that is not in the current list, so an index past
    // the end does nothing.
    void Select(size_t index) override { page_.SelectFile(GetEntry(index)); }

  private:
    CFileSelectPage& page_;
};

// The folder tree as "Find file by name" walks it: in display order.
class CFileSelectPage::FindTree final : public IFindFolderTree {
  public:
    explicit FindTree(CFileSelectPage& page) : page_(page) {}
    CFileNode* GetTop() const override {
        // Subfolders(nullptr) lists the top level under the model's root, building and caching it
        // on first use.
        const auto& top = page_.treeModel_->Subfolders(nullptr);
        return top.empty() ? nullptr : top.front();
    }
    CFileNode* GetSelectedFolder() const override { return page_.SelectedFolder(); }
    CFileNode* GetFirstSubfolder(CFileNode* folder) const override {
        const auto& level = page_.treeModel_->Subfolders(folder);
        return level.empty() ? nullptr : level.front();
    }
    CFileNode* GetNextSibling(CFileNode* folder) const override {
        // GetParent turns the root into null, and Subfolders reads null as the top level, so
        // top-level folders find their siblings too.
        CFileNode* parent = GetParent(folder);
        const auto& level = page_.treeModel_->Subfolders(parent);
        // A linear scan of the parent's displayed level: the last folder, or one not found there,
        // has no next sibling.
        for (size_t i = 0; i + 1 < level.size(); ++i)
            if (level[i] == folder) return level[i + 1];
        return nullptr;
    }
    CFileNode* GetParent(CFileNode* folder) const override {
        CFileNode* up = folder ? folder->GetParent() : nullptr;
        // The model root is never reported as a parent, so the walk stops at the top-level
        // entries.
        return up == page_.treeModel_->Root() ? nullptr : up;
    }
    void SelectFolder(CFileNode* folder) override { page_.SelectFolder(folder); }

  private:
    CFileSelectPage& page_;
};

CFileSelectPage::CFileSelectPage(CFileSelectController& controller, QWidget* parent)
    : CWizardPage(&controller, HelpContextId(kPageFileSelect), parent),
      controller_(controller),
      findList_(std::make_unique<FindList>(*this)),
      findTree_(std::make_unique<FindTree>(*this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 4);
    layout->setSpacing(2);
    auto* tabs = new QTabWidget(this);
    auto* files = new QWidget(tabs);
    auto* filesLayout = new QVBoxLayout(files);
    filesLayout->setContentsMargins(4, 4, 4, 4);
    auto* splitter = new QSplitter(Qt::Horizontal, files);
    splitter->setObjectName("fileSelectSplitter");
    tree_ = new QTreeView(splitter);
    tree_->setObjectName("folderTree");
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    // Volume names carry their label and file system at the end ("1 NTFS (Data)"): keep both ends.
    tree_->setTextElideMode(Qt::ElideMiddle);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    treeModel_ = new CFolderTreeModel(this);
    tree_->setModel(treeModel_);
    auto* views = new QStackedWidget(splitter);
    views_ = views;
    list_ = new QTreeView(views);
    list_->setObjectName("fileList");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setSortingEnabled(true);
    listModel_ = new CFileListModel(this);
    list_->setModel(listModel_);
    // SelectFolder reads this sort indicator to order each folder's rows, so a newly shown folder
    // starts sorted by name, ascending.
    list_->header()->setSortIndicator(kColumnName, Qt::AscendingOrder);
    views->addWidget(list_);
    // The thumbnail view reads the same list model.
    thumbs_ = new CThumbnailView(listModel_, views);
    // Sharing the list's selection model keeps the current row and the selection identical in both
    // views, so SelectedFile and SelectFile work the same whichever view is shown.
    thumbs_->setSelectionModel(list_->selectionModel());
    views->addWidget(thumbs_);
    for (int c = 0; c < kFileListColumnCount; ++c) list_->setColumnWidth(c, FileListColumnWidth(c));
    // The pane widths start at 200 and 520 pixels; the stretch factor gives any extra width to the
    // file side.
    splitter->setSizes({200, 520});
    splitter->setStretchFactor(1, 1);
    filesLayout->addWidget(splitter);
    tabs->addTab(files, Keldrin::tr("Files"));

    auto* corner = new QWidget(tabs);
    auto* cornerLayout = new QHBoxLayout(corner);
    // A little room on the right: the last button's menu arrow was cut at the edge.
    cornerLayout->setContentsMargins(0, 0, 4, 2);
    auto* findButton = new QPushButton(Keldrin::tr("Find by name"), corner);
    findButton->setObjectName("findByName");
    auto* searchButton = new QPushButton(Keldrin::tr("Search"), corner);
    searchButton->setObjectName("searchFiles");
    // A push button counts its menu arrow in its width, so a longer word ("Ansicht") fits whole.
    auto* view = new QPushButton(Keldrin::tr("View"), corner);
    view->setObjectName("viewMenu");
    auto* viewMenu = new QMenu(view);
    QAction* listView = viewMenu->addAction(Keldrin::tr("List"));
    listView->setCheckable(true);
    listView->setChecked(true);
    QAction* thumbnailView = viewMenu->addAction(Keldrin::tr("Thumbnail"));
    thumbnailView->setCheckable(true);
    // The group makes List and Thumbnail exclusive. Picking List unchecks Thumbnail, and its
    // toggled(false) switches back to the list, so one connection covers both entries.
    auto* viewGroup = new QActionGroup(viewMenu);
    viewGroup->addAction(listView);
    viewGroup->addAction(thumbnailView);
    connect(thumbnailView, &QAction::toggled, this, &CFileSelectPage::SetThumbnailView);
    view->setMenu(viewMenu);
    preview_ = new QPushButton(Keldrin::tr("Preview"), corner);
    preview_->setObjectName("previewFile");
    export_ = new QPushButton(Keldrin::tr("Export"), corner);
    export_->setObjectName("exportState");
    cornerLayout->addWidget(preview_);
    cornerLayout->addWidget(export_);
    cornerLayout->addWidget(findButton);
    cornerLayout->addWidget(searchButton);
    cornerLayout->addWidget(view);
    // The buttons sit in the tab bar's top-right corner, beside the single "Files" tab.
    tabs->setCornerWidget(corner, Qt::TopRightCorner);
    layout->addWidget(tabs, 1);

    total_ = new QLabel(this);
    total_->setObjectName("totalLine");
    selected_ = new QLabel(this);
    selected_->setObjectName("selectedLine");
    layout->addWidget(total_);
    layout->addWidget(selected_);

    // The views hold nodes of the tree: they let go before it is freed.
    controller_.SetTreeListener([this] {
        if (find_) {
            // The find dialog walks nodes through FindList and FindTree, so its position is
            // dropped and it is hidden.
            find_->Reset();
            find_->hide();
        }
        // The loader lets go of the nodes (and finishes the copy under way) before they go.
        thumbs_->Loader()->Reset(nullptr);
        // The list is emptied before the tree model loses its root, so neither model keeps a
        // pointer into the tree being released.
        listModel_->Clear();
        treeModel_->SetRoot(nullptr);
    });
    connect(thumbs_, &CThumbnailView::PreviewRequested, this, [this](const QModelIndex& index) {
        CFileNode* node = listModel_->NodeAt(index.row());
        // In the thumbnail grid, activating a folder opens it; activating a file selects it and
        // previews it.
        if (IsFolderNode(node)) {
            SelectFolder(node);
            return;
        }
        SelectFile(node);
        PreviewSelectedFile();
    });
    connect(findButton, &QPushButton::clicked, this, &CFileSelectPage::OpenFind);
    connect(export_, &QPushButton::clicked, this, [this] { ExportState(); });
    connect(preview_, &QPushButton::clicked, this, [this] { PreviewSelectedFile(); });
    connect(searchButton, &QPushButton::clicked, this, [this] { OpenSearch(); });
    connect(treeModel_, &CFolderTreeModel::CheckToggled, this, &CFileSelectPage::ToggleCheck);
    connect(listModel_, &CFileListModel::CheckToggled, this, &CFileSelectPage::ToggleCheck);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // A folder already shown in the list is not rebuilt. SelectFolder blocks this
                // signal when it moves the tree's current index itself, so the two never call each
                // other in a loop.
                if (CFileNode* folder = treeModel_->NodeAt(current); folder && folder != listModel_->Folder())
                    SelectFolder(folder);
            });
    connect(list_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        CFileNode* node = listModel_->NodeAt(index.row());
        // Double-clicking a file row does nothing here; only folders are opened.
        if (IsFolderNode(node)) SelectFolder(node);
    });
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ListMenu(list_, at); });
    connect(thumbs_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ListMenu(thumbs_, at); });
    connect(tree_, &QWidget::customContextMenuRequested, this, &CFileSelectPage::TreeMenu);
}

CFileSelectPage::~CFileSelectPage() {
    // No copy of a thumbnail may outlive the tree it reads.
    thumbs_->Loader()->Stop();
    // An empty function unregisters the listener, so the controller can't call back into a
    // destroyed page.
    controller_.SetTreeListener({});
}

void CFileSelectPage::OnShow() {
    // Back from the saving or result page the same tree stays as the user left it.
    if (shownGeneration_ != controller_.TreeGeneration()) ShowTree();
    RefreshStatistics();
    // Only the scanning flows keep state files to export.
    export_->setVisible(controller_.CanExport());
}

bool CFileSelectPage::ExportState() {
    const QString path =
        GetPrompts().savePath(window(), QString::fromStdString(controller_.DefaultExportName()),
                              Keldrin::tr("Recovery State File(*.rsf)"));
    // An empty path means the save dialog was cancelled, so nothing is exported and false is
    // returned.
    return !path.isEmpty() && controller_.ExportState(path.toStdString());
}

void CFileSelectPage::ShowTree() {
    // The generation is recorded first, so OnShow skips this rebuild until the controller's tree
    // changes again.
    shownGeneration_ = controller_.TreeGeneration();
    if (find_) find_->Reset();
    // The list is cleared before the tree model is given its new root, so the list never shows
    // nodes from the old tree.
    listModel_->Clear();
    treeModel_->SetRoot(controller_.TopRoot());
    const auto& top = treeModel_->Subfolders(nullptr);
    // With no top-level entry the tree stays empty and so does the list.
    if (top.empty()) return;
    const QModelIndex first = treeModel_->IndexOf(top.front());
    tree_->expand(first);
    tree_->setCurrentIndex(first);
    // The first top-level entry is expanded, made current and opened, so the page starts with its
    // contents shown.
    SelectFolder(top.front());
}

void CFileSelectPage::RefreshStatistics() {
    const SelectionStatistics stats = controller_.Statistics();
    // Both sizes are cast to int64_t for FormatSize; the file counts are passed unchanged to
    // FormatCount.
    total_->setText(Keldrin::tr("Total %1 in %2 files")
                        .arg(QString::fromStdString(FormatSize(static_cast<int64_t>(stats.totalSize))))
                        .arg(QString::fromStdString(FormatCount(stats.files))));
    // With no ticked file the second line says so, instead of showing zero bytes in zero files.
    if (stats.checkedFiles == 0)
        selected_->setText(Keldrin::tr("Nothing selected"));
    else
        selected_->setText(
            Keldrin::tr("Selected %1 in %2 files")
                .arg(QString::fromStdString(FormatSize(static_cast<int64_t>(stats.checkedSize))))
                .arg(QString::fromStdString(FormatCount(stats.checkedFiles))));
}

void CFileSelectPage::SelectFolder(CFileNode* folder) {
    if (!folder) return;
    const QModelIndex index = treeModel_->IndexOf(folder);
    if (index.isValid() && tree_->currentIndex() != index) {
        // The blocker keeps the tree's currentChanged handler from calling SelectFolder again for
        // this same folder.
        QSignalBlocker block(tree_->selectionModel());
        tree_->setCurrentIndex(index);
        tree_->scrollTo(index);
    }
    size_t count = 0;
    // Counting stops at one past the threshold. With the default of 20000, a folder of a million
    // children is walked only 20001 steps to decide that it is large.
    for (CFileNode* c = folder->GetFirstChild(); c && count <= manyFiles_; c = c->GetNextSibling()) ++count;
    const int column = list_->header()->sortIndicatorSection();
    const bool ascending = list_->header()->sortIndicatorOrder() == Qt::AscendingOrder;
    std::vector<CFileNode*> rows;
    // Above the threshold the rows are built by platform::RunWorker while the "too many files"
    // notice is shown; smaller folders are built directly on this thread.
    if (count > manyFiles_) {
        CWaitingDlg waiting(window(), Tr(msg::kTooManyFiles));
        waiting.ShowNow();
        platform::RunWorker([&] { rows = DisplayChildren(folder, column, ascending); });
    } else {
        rows = DisplayChildren(folder, column, ascending);
    }
    listModel_->SetRows(folder, std::move(rows));
    // The thumbnails restart only when they are visible; SetThumbnailView restarts them when the
    // user switches to them.
    if (ThumbnailView()) thumbs_->Restart(controller_.GetDevice());
    RefreshStatistics();
}

CFileNode* CFileSelectPage::SelectedFolder() const {
    return listModel_->Folder();
}

CFileNode* CFileSelectPage::SelectedFile() const {
    // The selected file follows the same rule as the find dialog: the current row must also be
    // selected, or the result is null.
    const ptrdiff_t row = findList_->GetSelected();
    return row < 0 ? nullptr : listModel_->NodeAt(static_cast<int>(row));
}

void CFileSelectPage::SelectFile(CFileNode* node) {
    const int row = listModel_->RowOf(node);
    // A null node, or one that is not in the folder now listed, leaves the selection unchanged.
    if (row < 0) return;
    const QModelIndex index = listModel_->index(row, 0);
    list_->setCurrentIndex(index);
    if (ThumbnailView()) thumbs_->scrollTo(index);
    // The whole row is selected alone; both views scroll to it because they share the model and
    // the selection.
    list_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_->scrollTo(index);
}

void CFileSelectPage::ToggleCheck(CFileNode* node) {
    CFileSystemNode* top = controller_.TopRoot();
    if (!top || !node) return;
    // The tick is changed through the top node, which holds the whole tree's state.
    top->ToggleCheck(node, false);
    listModel_->RefreshChecks();
    // The tree is repainted directly because the tick states of the folders above the node may
    // have changed, and the tree model reads them when it paints.
    tree_->viewport()->update();
    RefreshStatistics();
}

void CFileSelectPage::RecoverSelectedFile() {
    CFileNode* node = SelectedFile();
    const IFileProperties* p = node ? node->GetProperties() : nullptr;
    // A folder, or a node without properties, can't be recovered alone, so the user is told to
    // pick a file.
    if (!p || IsFolderNode(node)) {
        GetPrompts().inform(window(), Tr(msg::kSelectFileToRecover));
        return;
    }
    const QString name = QString::fromUtf8(p->GetName());
    const qsizetype dot = name.lastIndexOf('.');
    // The extension starts at the last dot, and a dot at position 0 doesn't count. "photo.jpg"
    // gives ".jpg", but ".profile" gives none and only "All Files (*)" is offered.
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    QString filter = Keldrin::tr("All Files (*)");
    if (!extension.isEmpty()) {
        static const QMimeDatabase mimes;
        QString type = mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
        // The filter for the file's own type comes first so it is preselected, as "<type
        // description> (*.jpg);;All Files (*)".
        filter = QStringLiteral("%1 (*%2);;").arg(type, extension) + filter;
    }
    const QString chosen = GetPrompts().savePath(window(), name, filter);
    if (chosen.isEmpty()) return;
    const std::string path = chosen.toStdString();
    // The destination's folder is used for the same-drive question and the free-space query.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // The file dialog would let the copy overwrite the image being read.
    if (const int code = CheckDestinationAgainstSources(path, controller_.SourceFiles());
        code != kDestinationOk) {
        GetPrompts().warn(window(), Tr(MessageForDestination(code).text));
        return;
    }
    // Writing to the drive being recovered goes ahead only if the user agrees to the warning.
    if (controller_.IsSameDrive(folder) && !GetPrompts().ask(window(), Tr(msg::kSameDrive))) return;
    const platform::DriveSpace space = platform::QueryDriveSpace(folder);
    // Free space that can't be determined counts as too little, and so does space smaller than the
    // file's size.
    if (!space.known || space.available < p->GetFileSize()) {
        GetPrompts().warn(window(), Tr(msg::kFreeSpaceShortOneFile));
        return;
    }
    CRBClickRecoverFileDlg dialog(controller_.GetDevice(), node, path, window());
    dialog.exec();
    // The writer may have made the copy read-only like its source; the user's copy is an ordinary
    // file. A cancelled copy is not kept.
    struct stat st {};
    // Only the permission bits (st_mode & 07777) are kept, with owner write added. The cancelled
    // file is deleted after this step.
    if (stat(path.c_str(), &st) == 0) chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
    if (dialog.WasCancelled()) std::remove(path.c_str());
}

bool CFileSelectPage::PreviewSelectedFile() {
    CFileNode* node = SelectedFile();
    if (!node) {
        GetPrompts().inform(window(), Keldrin::tr("Please select a file to preview!"));
        return false;
    }
    // One reader of the device at a time: the thumbnails wait for the preview's copy.
    thumbs_->Loader()->Pause();
    const bool shown = PreviewFile(window(), controller_.GetDevice(), node);
    thumbs_->Loader()->Resume();
    return shown;
}

bool CFileSelectPage::ThumbnailView() const {
    // Thumbnails count as shown only while the grid is the stacked widget's current page.
    return views_->currentWidget() == thumbs_;
}

void CFileSelectPage::SetThumbnailView(bool thumbnails) {
    // Switching to the list leaves the loader as it was; only switching to thumbnails restarts it
    // on the current device.
    views_->setCurrentWidget(thumbnails ? static_cast<QWidget*>(thumbs_) : list_);
    if (thumbnails) thumbs_->Restart(controller_.GetDevice());
}

// Properties of a null node show nothing, so a right-click with no row found is harmless.
void CFileSelectPage::ShowProperties(const CFileNode* node) {
    if (!node) return;
    CPropertiesDlg dialog(node, window());
    dialog.exec();
}

void CFileSelectPage::OpenFind() {
    // The dialog is made once and parented to the page. find_ is a QPointer, so it reads null
    // after the dialog is destroyed, and a new one is made on the next call.
    if (!find_) find_ = new CFindFileDlg(*findList_, findTree_.get(), this);
    find_->show();
    find_->raise();
    find_->activateWindow();
}

QWidget* CFileSelectPage::FirstFocus() const {
    return tree_;  // the folders: arrows to move, Space to tick
}

bool CFileSelectPage::OpenSearch() {
    CFileSystemNode* top = controller_.TopRoot();
    // Without a top node there is nothing to search, so no dialog opens and false is returned.
    if (!top) return false;
    CSearchFileDlg dialog(top, SelectedFolder(), window());
    // The ticks and totals below are refreshed whether or not the dialog was accepted.
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    // The matches are not listed; with "Auto select files" they are ticked.
    listModel_->RefreshChecks();
    tree_->viewport()->update();
    RefreshStatistics();
    return confirmed;
}

void CFileSelectPage::ListMenu(QAbstractItemView* view, const QPoint& at) {
    const QModelIndex index = view->indexAt(at);
    // A right-click on empty space shows no menu.
    if (!index.isValid()) return;
    // The clicked row is selected first, because every menu action reads SelectedFile.
    SelectFile(listModel_->NodeAt(index.row()));
    QMenu menu(this);
    menu.addAction(Keldrin::tr("Preview"), this, &CFileSelectPage::PreviewSelectedFile);
    menu.addAction(Keldrin::tr("Recovery"), this, &CFileSelectPage::RecoverSelectedFile);
    menu.addAction(Keldrin::tr("Properties"), this, [this] { ShowProperties(SelectedFile()); });
    menu.exec(view->viewport()->mapToGlobal(at));
}

void CFileSelectPage::TreeMenu(const QPoint& at) {
    // Only a folder row gets a menu; a click on empty space gives a null node.
    CFileNode* node = treeModel_->NodeAt(tree_->indexAt(at));
    if (!node) return;
    QMenu menu(this);
    // The node is captured by value, so Properties shows the folder that was right-clicked even if
    // the selection moves.
    menu.addAction(Keldrin::tr("Properties"), this, [this, node] { ShowProperties(node); });
    menu.exec(tree_->viewport()->mapToGlobal(at));
}

}  // namespace keldrin::ui
