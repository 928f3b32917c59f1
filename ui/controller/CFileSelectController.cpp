/*
 * Holds the recovered tree between the device pages and the saving page. SetTree and Release both
 * bump generation_ and call the listener before the old tree is freed, so views over it can let go
 * first. savePending_ marks a tree not yet written; the next Enter clears it and, in exporting
 * modes, saves the state through the dialog. GoNext hands this page to the save page as its
 * selection source.
 */
#include "ui/controller/CFileSelectController.h"

#include <ctime>

#include "engine/devices/StorageDisk.h"
#include "engine/devices/VolumeEntry.h"
#include "engine/partitions/FoundPartition.h"
#include "engine/state/StateBundle.h"
#include "engine/state/TreeState.h"
#include "platform/DataFolder.h"
#include "ui/controller/CSaveFileController.h"
#include "ui/controller/Messages.h"
#include "ui/controller/PageIndex.h"

namespace keldrin::ui {

CFileSelectController::CFileSelectController(IWizardHost& host, CSaveFileController& save)
    : CWizardPageControllerBase(host, kPageFileSelect), save_(save) {}

void CFileSelectController::SetTree(std::unique_ptr<RecoveredTree> tree) {
    ++generation_;
    // Order matters: listeners run while the old tree is still alive, and the move below is what
    // frees it.
    if (listener_) listener_();
    tree_ = std::move(tree);
    savePending_ = tree_ != nullptr;
}

void CFileSelectController::Release() {
    // Releasing an empty page neither notifies nor bumps the generation.
    if (!tree_) return;
    ++generation_;
    if (listener_) listener_();
    tree_.reset();
    savePending_ = false;
}

bool CFileSelectController::SaveState(IRSData& out, IDIRBuildCallback* callback) {
    return tree_ && WriteTreeSection(out, tree_->Root(), callback);
}

bool CFileSelectController::RestoreState(IRSData& in, IDIRBuildCallback* callback) {
    Release();
    // A section that cannot be read gives a null tree, leaving the page empty (Release already
    // ran) and returning false.
    std::unique_ptr<RecoveredTree> tree = RecoveredTree::MakeScanned(ReadTreeSection(in, callback));
    if (!tree) return false;
    SetTree(std::move(tree));
    // It came from the state file: nothing new to save.
    savePending_ = false;
    return true;
}

bool CFileSelectController::CanExport() const {
    const int mode = GetRecoveryMode();
    return mode == kModeComplete || mode == kModePartition;
}

std::string CFileSelectController::DefaultExportName() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so tm_mon 0 becomes month 1.
    return DefaultBundleName(GetRecoveryMode(), local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                             local.tm_hour, local.tm_min);
}

bool CFileSelectController::ExportState(const std::string& path) {
    std::string target = path;
    // The suffix is added unless the name is longer than four characters and ends in ".rsf":
    // "backup" becomes "backup.rsf", and ".rsf" alone becomes ".rsf.rsf".
    if (target.size() <= 4 || target.compare(target.size() - 4, 4, ".rsf") != 0) target += ".rsf";
    const std::string folder = platform::DataFolder();
    // An empty data folder counts as a failure without trying to export.
    const bool exported = !folder.empty() && ExportStateFile(target, folder) == BundleResult::kOk;
    host_.ShowMessage(exported ? msg::kExported : msg::kExportFailed);
    return exported;
}

SelectionStatistics CFileSelectController::Statistics() const {
    return tree_ ? tree_->Root()->GetStatistics() : SelectionStatistics{};
}

IStorageDevice* CFileSelectController::GetDevice() const {
    const DeviceSource source = GetDeviceSource();
    if (!source.object) return nullptr;
    // The kind selects the cast: 0 a disk, 1 a volume entry (as the device pages give), 2 a found
    // partition; other kinds yield null.
    switch (source.kind) {
        case 0:
            return static_cast<const StorageDisk*>(source.object)->device.get();
        case 1:
            return static_cast<const VolumeEntry*>(source.object)->device.get();
        case 2:
            return static_cast<const FoundPartition*>(source.object)->device.get();
        default:
            return nullptr;
    }
}

void CFileSelectController::Enter() {
    if (!tree_) return;
    if (savePending_) {
        // Cleared before the dialog, so the save is tried at most once per tree, even in modes
        // that cannot export.
        savePending_ = false;
        if (CanExport()) SaveStateWithDialog(host_, *GetStatePage());
    }
    CWizardPageControllerBase::Enter();
}

void CFileSelectController::GoBack() {
    if (!host_.Ask(msg::kQuitSearching)) return;
    CWizardPageControllerBase::GoBack();
}

bool CFileSelectController::GoNext() {
    // Next needs at least one checked file.
    if (Statistics().checkedFiles < 1) {
        host_.ShowMessage(msg::kSelectFilesToSave);
        return false;
    }
    save_.SetSelectionSource(this);
    EnterNext(save_);
    return true;
}

}  // namespace keldrin::ui
