#include "ui/controller/CSaveFileController.h"

#include "engine/output/SpaceCheck.h"
#include "ui/controller/CFileSelectController.h"
#include "ui/controller/DestinationCheck.h"
#include "ui/controller/Messages.h"
#include "ui/controller/PageIndex.h"

namespace keldrin::ui {

CSaveFileController::CSaveFileController(IWizardHost& host, IWizardPageController& result)
    : CWizardPageControllerBase(host, kPageSaveFile), result_(result) {}

void CSaveFileController::SetSelectionSource(CFileSelectController* source) {
    source_ = source;
    const SelectionStatistics stats = source ? source->Statistics() : SelectionStatistics{};
    required_ = stats.checkedSize;
    selected_ = stats.checkedFiles;
    SetPath({});
}

void CSaveFileController::SetPath(const std::string& path) {
    path_ = path;
    space_ = path.empty() ? platform::DriveSpace{} : platform::QueryDriveSpace(path);
}

bool CSaveFileController::GoNext() {
    if (!source_) return false;
    const auto refused = [this](int code) {
        if (code == kDestinationOk) return false;
        const DestinationMessage message = MessageForDestination(code);
        if (message.warning)
            host_.ShowWarning(message.text);
        else
            host_.ShowMessage(message.text);
        return true;
    };
    if (refused(CheckDestinationAgainstSources(path_, source_->SourceFiles()))) return false;
    if (refused(CheckDestinationName(path_))) return false;
    // Asked before the write probe: a folder on the source that the user refuses gets nothing
    // written, not even a probe file.
    if (source_->IsSameDrive(path_) && !host_.Ask(msg::kSameDrive)) return false;
    if (refused(CheckDestinationWritable(path_))) return false;
    // Encrypted files are written in their raw form, which any file system keeps: no NTFS
    // destination is needed for them.
    CFileSystemNode* root = source_->TopRoot();
    space_ = platform::QueryDriveSpace(path_);
    if (!space_.known) {
        host_.ShowWarning(msg::kFreeSpaceShort);
        return false;
    }
    // A file larger than all the free space (often a size from damaged metadata) cannot be written
    // whatever else is: it is left out and named on the result page while the others are copied.
    std::vector<output::FileFailure> skipped;
    if (space_.available < source_->Statistics().checkedSize)
        skipped = output::UncheckFilesLargerThan(root, space_.available);
    // The user's ticks come back after the copy, or at once when the page stays.
    const auto restoreTicks = [&] {
        for (const output::FileFailure& failure : skipped)
            root->ToggleCheck(const_cast<CFileNode*>(failure.node), false);  // a node of root
    };
    const SelectionStatistics left = source_->Statistics();
    if (space_.available < left.checkedSize) {
        restoreTicks();
        host_.ShowWarning(msg::kFreeSpaceShort);
        return false;
    }
    run_ = left.checkedFiles > 0 ? host_.RunRecovery(root, source_->GetDevice(), path_) : RecoveryRun{};
    run_.selected += static_cast<uint32_t>(skipped.size());
    std::vector<std::string> named;
    for (const output::FileFailure& failure : skipped)
        named.push_back(output::PathBelow(failure.node, root) + ": " + output::FailureText(failure));
    run_.failures.insert(run_.failures.begin(), named.begin(), named.end());
    restoreTicks();
    target_ = path_;
    EnterNext(result_);
    return true;
}

CSaveResultController::CSaveResultController(IWizardHost& host)
    : CWizardPageControllerBase(host, kPageSaveResult) {}

}  // namespace keldrin::ui
