/*
 * Builds every page controller of the wizard and links them into the chains of the modes.
 * Constructors take references to the pages they lead to, so construction runs backwards, from the
 * save result page to the mode select page. Links that cannot exist at construction are set
 * afterwards: the save result return target and the state page lookup. The wizard frame's Home,
 * Back and Next buttons are then passed to whichever controller owns the current page index.
 */
#include "ui/controller/CWizardControllers.h"

namespace keldrin::ui {

CWizardControllers::CWizardControllers(IWizardHost& host) {
    saveResult_ = std::make_unique<CSaveResultController>(host);
    saveFile_ = std::make_unique<CSaveFileController>(host, *saveResult_);
    fileSelect_ = std::make_unique<CFileSelectController>(host, *saveFile_);
    // The file select controller did not exist yet when the save result controller was built, so
    // this link is set only now.
    saveResult_->SetReturnTarget(fileSelect_.get());
    deleteDevice_ = std::make_unique<CDeleteRecoveryPartitionDeviceSelectController>(host, *fileSelect_);
    completeScan_ =
        std::make_unique<CCompleteRecoveryScanPartitionDeviceSelectController>(host, *fileSelect_);
    completeDevice_ = std::make_unique<CCompleteRecoveryPartitionDeviceSelectController>(host, *completeScan_,
                                                                                         *fileSelect_);
    lostScan_ = std::make_unique<CLostRecoveryScanPartitionDeviceSelectController>(host, *fileSelect_);
    lostPartition_ =
        std::make_unique<CLostRecoveryPartitionDeviceSelectController>(host, *lostScan_, *fileSelect_);
    lostDisk_ = std::make_unique<CLostRecoveryDiskDeviceSelectController>(host, *lostPartition_);
    // The order of these three pointers fixes the meaning of mode_ in the type-of-file page: 0
    // deleted, 1 complete, 2 lost disk.
    typeOfFile_ = std::make_unique<CTypeOfFileToRecoveryController>(host, deleteDevice_.get(),
                                                                    completeDevice_.get(), lostDisk_.get());
    modeSelect_ = std::make_unique<CRecoveryModeSelectController>(host, *typeOfFile_);
    // The lambda captures this, so the lookup stays valid only as long as this object lives. Only
    // the complete device and lost disk controllers receive it.
    const StatePageLookup lookup = [this](int kind) { return StatePageOfKind(kind); };
    completeDevice_->SetStatePageLookup(lookup);
    lostDisk_->SetStatePageLookup(lookup);
}

// Maps a state kind to the state page of the one controller that holds it; any other kind gives
// null.
IStatePage* CWizardControllers::StatePageOfKind(int kind) const {
    switch (kind) {
        case kStateCompleteDevice:
            return completeDevice_->GetStatePage();
        case kStateCompleteScan:
            return completeScan_->GetStatePage();
        case kStatePartitionDisk:
            return lostDisk_->GetStatePage();
        case kStatePartitions:
            return lostPartition_->GetStatePage();
        case kStatePartitionScan:
            return lostScan_->GetStatePage();
        case kStateFileSelect:
            return fileSelect_->GetStatePage();
        default:
            return nullptr;
    }
}

// The unique_ptr members are destroyed only after this body, in reverse declaration order, so
// every Release below runs while all the controllers still exist.
CWizardControllers::~CWizardControllers() {
    // Each step frees what it holds before the controllers go, the files before the devices.
    fileSelect_->Release();
    completeScan_->Release();
    completeDevice_->Release();
    lostScan_->Release();
    lostPartition_->Release();
    lostDisk_->Release();
    deleteDevice_->Release();
}

// Unknown page indexes give null, which Home and Back ignore and for which Next answers false.
IWizardPageController* CWizardControllers::Controller(int pageIndex) const {
    switch (pageIndex) {
        case kPageModeSelect:
            return modeSelect_.get();
        case kPageDeleteDevice:
            return deleteDevice_.get();
        case kPageCompleteDevice:
            return completeDevice_.get();
        case kPageCompleteScan:
            return completeScan_.get();
        case kPageLostDisk:
            return lostDisk_.get();
        case kPageLostPartition:
            return lostPartition_.get();
        case kPageLostScan:
            return lostScan_.get();
        case kPageFileSelect:
            return fileSelect_.get();
        case kPageSaveFile:
            return saveFile_.get();
        case kPageSaveResult:
            return saveResult_.get();
        case kPageTypeOfFile:
            return typeOfFile_.get();
        default:
            return nullptr;
    }
}

void CWizardControllers::Home(int currentPage) {
    if (IWizardPageController* c = Controller(currentPage)) c->GoHome();
}

void CWizardControllers::Back(int currentPage) {
    if (IWizardPageController* c = Controller(currentPage)) c->GoBack();
}

bool CWizardControllers::Next(int currentPage) {
    IWizardPageController* c = Controller(currentPage);
    // Short-circuits, so a page without a controller returns false without calling anything.
    return c && c->GoNext();
}

}  // namespace keldrin::ui
