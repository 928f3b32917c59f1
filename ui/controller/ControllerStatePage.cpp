/*
 * Adapts a page controller to the engine's state page interface by forwarding each call to the
 * owning controller. It converts between controllers and their state pages when the engine walks
 * or relinks the chain. It also runs saving, restoring and bundle import through the host's
 * dialogs.
 */
#include "ui/controller/ControllerStatePage.h"

#include "engine/state/StateBundle.h"
#include "platform/DataFolder.h"
#include "ui/controller/CWizardPageControllerBase.h"
#include "ui/controller/IWizardHost.h"
#include "ui/controller/Messages.h"

namespace keldrin::ui {

int ControllerStatePage::GetStateKind() const {
    return owner_.GetStateKind();
}

int ControllerStatePage::GetRecoveryMode() const {
    return owner_.GetRecoveryMode();
}

IStatePage* ControllerStatePage::GetPrevious() const {
    IWizardPageController* previous = owner_.GetPrevious();
    return previous ? previous->GetStatePage() : nullptr;
}

void ControllerStatePage::SetPrevious(IStatePage* page) {
    // A page that is not such an adapter clears the owner's previous link instead of setting it.
    auto* other = dynamic_cast<ControllerStatePage*>(page);
    owner_.SetPrevious(other ? &other->Owner() : nullptr);
}

bool ControllerStatePage::SaveState(IRSData& out, IDIRBuildCallback* callback) {
    return owner_.SaveState(out, callback);
}

bool ControllerStatePage::RestoreState(IRSData& in, IDIRBuildCallback* callback) {
    return owner_.RestoreState(in, callback);
}

void ControllerStatePage::Release() {
    owner_.Release();
}

bool SaveStateWithDialog(IWizardHost& host, IStatePage& page) {
    bool saved = false;
    // The result is whatever the work reports; it stays false if the host never runs the work.
    host.RunStateSave([&](IDIRBuildCallback& callback) { saved = SaveStateChain(page, &callback); });
    return saved;
}

bool RestoreLastState(IWizardHost& host, IStatePage& page, const StatePageLookup& lookup) {
    IStatePage* reached = nullptr;
    host.RunStateRestore(
        [&](IDIRBuildCallback& callback) { reached = LoadStateChain(page, lookup, &callback); });
    // A chain that reached no page, or a page that is not an adapter, enters nothing and answers
    // false.
    auto* shown = dynamic_cast<ControllerStatePage*>(reached);
    if (!shown) return false;
    shown->Owner().Enter();
    return true;
}

bool ImportStateBundle(IWizardHost& host, const IStatePage& page, const std::string& path) {
    const std::string folder = platform::DataFolder();
    // A missing data folder is refused with the same message as a bad bundle.
    if (folder.empty() || ImportStateFile(path, folder) != BundleResult::kOk) {
        host.ShowMessage(msg::kInvalidBundle);
        return false;
    }
    PromoteTemporaryState(page);
    return true;
}

}  // namespace keldrin::ui
