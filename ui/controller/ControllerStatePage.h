// A page controller as the state files see it: the engine's IStatePage over the wizard's
// navigation, so the engine walks and relinks the chain of controllers without knowing them.
#pragma once

#include <string>

#include "engine/state/StateFiles.h"

namespace keldrin::ui {

class CWizardPageControllerBase;
class IWizardHost;

class ControllerStatePage final : public IStatePage {
  public:
    explicit ControllerStatePage(CWizardPageControllerBase& owner) : owner_(owner) {}

    CWizardPageControllerBase& Owner() const { return owner_; }

    int GetStateKind() const override;
    int GetRecoveryMode() const override;
    IStatePage* GetPrevious() const override;
    void SetPrevious(IStatePage* page) override;
    bool SaveState(IRSData& out, IDIRBuildCallback* callback) override;
    bool RestoreState(IRSData& in, IDIRBuildCallback* callback) override;
    void Release() override;

  private:
    CWizardPageControllerBase& owner_;
};

// Saves the chain that ends at page under the "Save recovery states" dialog, on a worker.
bool SaveStateWithDialog(IWizardHost& host, IStatePage& page);

// Rebuilds the chain of the last state file for the device page page under the "Restore previous
// recovery" dialog, then enters the page the user had reached. False when nothing was restored
// (the partly restored pages are released).
bool RestoreLastState(IWizardHost& host, IStatePage& page, const StatePageLookup& lookup);

// Imports the ".rsf" bundle at path into the data folder and promotes the temporary file of page's
// mode, so that "Previous Recovery..." stands for it; says "CRC check failed,invalid rsf file!"
// and answers false when the bundle is refused.
bool ImportStateBundle(IWizardHost& host, const IStatePage& page, const std::string& path);

}  // namespace keldrin::ui
