// The file-selection page: the folder tree and the file list of the found files with their check
// boxes, the statistics lines, "Preview", "Find by name", "Search", and the menus with "Preview" and
// "Recovery" of one file and "Properties".
#pragma once

#include <QPointer>
#include <cstddef>
#include <memory>

#include "engine/filters/FindByName.h"
#include "ui/controller/CFileSelectController.h"
#include "ui/dialogs/CFindFileDlg.h"
#include "ui/pages/CWizardPage.h"

class QAbstractItemView;
class QLabel;
class QPushButton;
class QTreeView;
class QStackedWidget;

namespace keldrin::ui {

class CFileListModel;
class CFolderTreeModel;
class CThumbnailView;

class CFileSelectPage final : public CWizardPage {
    Q_OBJECT
  public:
    CFileSelectPage(CFileSelectController& controller, QWidget* parent);
    ~CFileSelectPage() override;
    void OnShow() override;

    QTreeView* FolderTree() const { return tree_; }
    QWidget* FirstFocus() const override;
    QTreeView* FileList() const { return list_; }
    CFolderTreeModel* FolderModel() const { return treeModel_; }
    CFileListModel* ListModel() const { return listModel_; }
    QLabel* TotalLine() const { return total_; }
    QLabel* SelectedLine() const { return selected_; }
    CFindFileDlg* FindDialog() const { return find_; }

    // Shows folder's children in the list; above the threshold the list is made on a worker
    // under the "too many files" notice.
    void SelectFolder(CFileNode* folder);
    CFileNode* SelectedFolder() const;
    CFileNode* SelectedFile() const;
    void SelectFile(CFileNode* node);
    // A check box clicked: node and everything below it.
    void ToggleCheck(CFileNode* node);
    // "Recovery" of the file selected in the list, with its checks and the one-file dialog.
    void RecoverSelectedFile();
    // "Preview" of the file selected in the list; false when nothing was shown.
    bool PreviewSelectedFile();
    QPushButton* PreviewButton() const { return preview_; }
    // The "List" / "Thumbnail" switch of the "View" menu.
    void SetThumbnailView(bool thumbnails);
    bool ThumbnailView() const;
    CThumbnailView* Thumbnails() const { return thumbs_; }
    void ShowProperties(const CFileNode* node);
    void OpenFind();
    // "Search"; true when it was confirmed with results.
    bool OpenSearch();
    void RefreshStatistics();
    // "Export": the state files packed into the ".rsf" file the save dialog names; false when none
    // was written.
    bool ExportState();
    QPushButton* ExportButton() const { return export_; }
    void SetManyFilesThreshold(size_t count) { manyFiles_ = count; }

  private:
    class FindList;
    class FindTree;
    void ShowTree();
    // The menu of a file in the list or the thumbnail view.
    void ListMenu(QAbstractItemView* view, const QPoint& at);
    void TreeMenu(const QPoint& at);

    CFileSelectController& controller_;
    uint64_t shownGeneration_ = ~uint64_t{0};
    size_t manyFiles_ = 20000;
    QTreeView* tree_;
    QTreeView* list_;
    QStackedWidget* views_;
    CThumbnailView* thumbs_;
    CFolderTreeModel* treeModel_;
    CFileListModel* listModel_;
    QLabel* total_;
    QLabel* selected_;
    QPushButton* export_;
    QPushButton* preview_;
    std::unique_ptr<FindList> findList_;
    std::unique_ptr<FindTree> findTree_;
    QPointer<CFindFileDlg> find_;
};

}  // namespace keldrin::ui
