// The partition page of the Partition Recovery mode: the lost partitions found and the "Full Scan"
// box for when the one wanted is not among them.
#pragma once

#include <functional>
#include <memory>

#include "ui/controller/CLostRecoveryPartitionDeviceSelectController.h"
#include "ui/pages/CDeviceSelectCtrl.h"
#include "ui/pages/CWizardPage.h"

class QCheckBox;

namespace keldrin::ui {

class CScanPartitionPropertiesDlg;

class CLostRecoveryPartitionDeviceSelectPage final : public CWizardPage {
    Q_OBJECT
  public:
    // next is the frame's Next, for the double click and the "Recover" menu entry.
    CLostRecoveryPartitionDeviceSelectPage(CLostRecoveryPartitionDeviceSelectController& controller,
                                           std::function<void()> next, QWidget* parent);
    void OnShow() override;
    CDeviceSelectCtrl* List() const { return list_; }
    QCheckBox* FullScanBox() const { return fullScan_; }
    // The start and size of a row's partition; null for no row.
    std::unique_ptr<CScanPartitionPropertiesDlg> MakeProperties(int row);

  private:
    void ShowProperties();

    CLostRecoveryPartitionDeviceSelectController& controller_;
    std::function<void()> next_;
    QCheckBox* fullScan_;
    CDeviceSelectCtrl* list_;
    bool filling_ = false;
};

}  // namespace keldrin::ui
