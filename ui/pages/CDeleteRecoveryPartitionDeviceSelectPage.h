// The device page of the Deleted File Recovery mode.
#pragma once

#include <QStringList>
#include <functional>

#include "ui/controller/CDeleteRecoveryPartitionDeviceSelectController.h"
#include "ui/pages/CDeviceSelectCtrl.h"
#include "ui/pages/CWizardPage.h"

class QAction;
class QLabel;

namespace keldrin::ui {

class CDeleteRecoveryPartitionDeviceSelectPage final : public CWizardPage {
    Q_OBJECT
  public:
    // next is the frame's Next, for the double click and the "Recover" menu entry.
    CDeleteRecoveryPartitionDeviceSelectPage(CDeleteRecoveryPartitionDeviceSelectController& controller,
                                             std::function<void()> next, QWidget* parent);
    void OnShow() override;
    void OnOpenImage() override;
    CDeviceSelectCtrl* List() const { return list_; }
    // Opens the image at path as the dialog would; false when it holds nothing to list.
    bool OpenImagePath(const QString& path);
    // Opens the images together as the disks of one machine, as "Open Disk Set..." does once its
    // file dialog has closed; false when the set holds nothing to list.
    bool OpenDiskSetPaths(const QStringList& paths);
    // Takes the selected image off the list.
    void DeleteImage();
    // The create wizard for the selected volume.
    void CreateImage();

  private:
    // Selects the first row of the image or set opened last.
    void SelectLastOpened();
    void Reload();
    void ChooseDiskSet();

    CDeleteRecoveryPartitionDeviceSelectController& controller_;
    std::function<void()> next_;
    CDeviceSelectCtrl* list_;
    QLabel* accessNote_ = nullptr;  // why the list may be short
    QAction* deleteImage_;
};

}  // namespace keldrin::ui
