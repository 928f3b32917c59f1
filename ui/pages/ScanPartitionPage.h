// The scan page: the header naming the scanned source, the layout bar and the candidate rows with
// their check boxes and sub-options. Serves every mode that scans sector by sector.
#pragma once

#include <QString>
#include <memory>

#include "ui/controller/ScanPageController.h"
#include "ui/pages/CWizardPage.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QCheckBox;

namespace keldrin::ui {

class CScanPartitionPropertiesDlg;
class LayoutBar;

// The columns of the candidate list.
enum ScanColumn : int {
    kColumnPartition = 0,
    kColumnSize,
    kColumnSuggestion,
    kColumnOption,
    kColumnFilesMatch,
    kColumnFolderMatch,
    kScanColumnCount,
};

class ScanPartitionPage final : public CWizardPage {
    Q_OBJECT
  public:
    ScanPartitionPage(ScanPageController& controller, QWidget* parent);
    void OnShow() override;

    QTreeWidget* List() const { return list_; }
    LayoutBar* Bar() const { return bar_; }
    QString HeaderText() const;
    // The check box of one sub-option of a row; null when the row does not offer it.
    QCheckBox* SubOptionBox(int row, SubOption option) const;
    // The properties dialog of a row; null for none.
    std::unique_ptr<CScanPartitionPropertiesDlg> MakeProperties(int row);

  private:
    void Reload();
    void ShowProperties();
    void OnItemChanged(QTreeWidgetItem* item, int column);

    ScanPageController& controller_;
    QLabel* header_;
    QLabel* size_;
    LayoutBar* bar_;
    QTreeWidget* list_;
    bool filling_ = false;
};

}  // namespace keldrin::ui
