// The device page of the Complete Recovery mode.
#pragma once

#include <QStringList>
#include <functional>

#include "ui/controller/CCompleteRecoveryPartitionDeviceSelectController.h"
#include "ui/pages/CDeviceSelectCtrl.h"
#include "ui/pages/CWizardPage.h"

class QAction;
class QLabel;

namespace keldrin::ui {

class CCompleteRecoveryPartitionDeviceSelectPage final : public CWizardPage {
    Q_OBJECT
  public:
    // next is the frame's Next, for the double click and the "Recover" menu entry.
    CCompleteRecoveryPartitionDeviceSelectPage(CCompleteRecoveryPartitionDeviceSelectController& controller,
                                               std::function<void()> next, QWidget* parent);
    void OnShow() override;
    // Ctrl+O: a raw image, scanned at once.
    void OnOpenImage() override;
    CDeviceSelectCtrl* List() const { return list_; }
    // Lists the image at path as the tools menu would; false when it cannot be listed.
    bool OpenImagePath(const QString& path);
    // Opens the images together as the disks of one machine, as "Open Disk Set..." does once its
    // file dialog has closed; false when the set holds nothing to list.
    bool OpenDiskSetPaths(const QStringList& paths);
    // Scans the image at path as Ctrl+O would.
    bool ScanImagePath(const QString& path);
    void DeleteImage();
    // The create wizard for the selected volume.
    void CreateImage();
    // "Remove" on the "Previous Recovery..." row.
    void DeletePreviousState();
    // Imports the exported state file at path as the load command would; false when it is refused.
    bool ImportStatePath(const QString& path);

  private:
    void Reload();
    void ChooseDiskSet();

    CCompleteRecoveryPartitionDeviceSelectController& controller_;
    std::function<void()> next_;
    CDeviceSelectCtrl* list_;
    QLabel* accessNote_ = nullptr;  // why the list may be short
    QAction* deleteImage_;
};

}  // namespace keldrin::ui
