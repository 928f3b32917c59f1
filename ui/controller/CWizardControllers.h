// The page controllers of one wizard, one per page, wired into the chains of the modes.
#pragma once

#include <memory>

#include "ui/controller/CCompleteRecoveryPartitionDeviceSelectController.h"
#include "ui/controller/CDeleteRecoveryPartitionDeviceSelectController.h"
#include "ui/controller/CFileSelectController.h"
#include "ui/controller/CLostRecoveryDiskDeviceSelectController.h"
#include "ui/controller/CLostRecoveryPartitionDeviceSelectController.h"
#include "ui/controller/CRecoveryModeSelectController.h"
#include "ui/controller/CSaveFileController.h"
#include "ui/controller/CTypeOfFileToRecoveryController.h"
#include "ui/controller/PageIndex.h"
#include "ui/controller/ScanPageController.h"

namespace keldrin::ui {

// Owns one controller per page. The unique_ptr members make it non-copyable, and the user-declared
// destructor removes the implicit move, so the this captured by the state page lookup cannot be
// left dangling by a move.
class CWizardControllers {
  public:
    // Controllers keep the host by reference, so host must outlive this object.
    explicit CWizardControllers(IWizardHost& host);
    // Releases the device and file steps before any controller is destroyed.
    ~CWizardControllers();

    // Null for a page index that no controller handles.
    IWizardPageController* Controller(int pageIndex) const;
    // These accessors dereference without a check, which is valid because the constructor fills
    // every member.
    CRecoveryModeSelectController& ModeSelect() { return *modeSelect_; }
    CTypeOfFileToRecoveryController& TypeOfFile() { return *typeOfFile_; }
    CDeleteRecoveryPartitionDeviceSelectController& DeleteDevice() { return *deleteDevice_; }
    CCompleteRecoveryPartitionDeviceSelectController& CompleteDevice() { return *completeDevice_; }
    CCompleteRecoveryScanPartitionDeviceSelectController& CompleteScan() { return *completeScan_; }
    CLostRecoveryDiskDeviceSelectController& LostDisk() { return *lostDisk_; }
    CLostRecoveryPartitionDeviceSelectController& LostPartition() { return *lostPartition_; }
    CLostRecoveryScanPartitionDeviceSelectController& LostScan() { return *lostScan_; }
    CFileSelectController& FileSelect() { return *fileSelect_; }
    CSaveFileController& SaveFile() { return *saveFile_; }
    CSaveResultController& SaveResult() { return *saveResult_; }

    // The process-wide page of a state kind, as "Previous Recovery..." relinks the saved chain; null
    // for a kind no page has.
    IStatePage* StatePageOfKind(int kind) const;

    // The frame's buttons, on the controller of the current page.
    void Home(int currentPage);
    void Back(int currentPage);
    // False when the page has no controller or its controller refuses to advance.
    bool Next(int currentPage);

  private:
    // Members are destroyed in reverse of this order, from modeSelect_ up to saveResult_. Each
    // controller therefore goes before the controllers it was given references to at construction.
    std::unique_ptr<CSaveResultController> saveResult_;
    std::unique_ptr<CSaveFileController> saveFile_;
    std::unique_ptr<CFileSelectController> fileSelect_;
    std::unique_ptr<CDeleteRecoveryPartitionDeviceSelectController> deleteDevice_;
    std::unique_ptr<CCompleteRecoveryScanPartitionDeviceSelectController> completeScan_;
    std::unique_ptr<CCompleteRecoveryPartitionDeviceSelectController> completeDevice_;
    std::unique_ptr<CLostRecoveryScanPartitionDeviceSelectController> lostScan_;
    std::unique_ptr<CLostRecoveryPartitionDeviceSelectController> lostPartition_;
    std::unique_ptr<CLostRecoveryDiskDeviceSelectController> lostDisk_;
    std::unique_ptr<CTypeOfFileToRecoveryController> typeOfFile_;
    std::unique_ptr<CRecoveryModeSelectController> modeSelect_;
};

}  // namespace keldrin::ui
