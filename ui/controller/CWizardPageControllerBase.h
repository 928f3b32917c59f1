// The common part of every page controller: its page, its previous controller, the default
// answers of the protocol, and the controller as the state files see it.
#pragma once

#include "engine/state/StateFiles.h"
#include "ui/controller/ControllerStatePage.h"
#include "ui/controller/IWizardHost.h"
#include "ui/controller/IWizardPageController.h"

namespace keldrin::ui {

class CWizardPageControllerBase : public IWizardPageController {
  public:
    CWizardPageControllerBase(IWizardHost& host, int pageIndex) : host_(host), pageIndex_(pageIndex) {}

    void Enter() override { host_.ShowPage(pageIndex_); }
    void GoHome() override;
    void GoBack() override;
    bool GoNext() override { return false; }
    void SetPrevious(IWizardPageController* previous) override { previous_ = previous; }
    IWizardPageController* GetPrevious() const override { return previous_; }
    int GetRecoveryMode() const override { return previous_ ? previous_->GetRecoveryMode() : kModeNone; }
    // Both forwarded along the chain to the step that chose the source.
    DeviceSource GetDeviceSource() const override {
        return previous_ ? previous_->GetDeviceSource() : DeviceSource{};
    }
    bool IsSameDrive(const std::string& folder) const override {
        return previous_ && previous_->IsSameDrive(folder);
    }
    std::vector<std::string> SourceFiles() const override {
        return previous_ ? previous_->SourceFiles() : std::vector<std::string>{};
    }
    void Release() override {}
    IStatePage* GetStatePage() override { return &statePage_; }
    int PageIndex() const { return pageIndex_; }

    // The sections of this step in a state file (none by default). RestoreState reads them back
    // and takes what they describe; false when they are missing, damaged or do not match.
    virtual bool SaveState(IRSData&, IDIRBuildCallback*) { return true; }
    virtual bool RestoreState(IRSData&, IDIRBuildCallback*) { return false; }

  protected:
    // Makes this controller the previous one of next and enters it.
    void EnterNext(IWizardPageController& next);
    // The step marker of this page in its mode's temporary state file.
    void WriteStep() { WriteStepMarker(statePage_); }
    // The chain that ends here, saved into the temporary state file without a dialog.
    void SaveChain() { SaveStateChain(statePage_, nullptr); }

    IWizardHost& host_;

  private:
    int pageIndex_;
    IWizardPageController* previous_ = nullptr;
    ControllerStatePage statePage_{*this};
};

}  // namespace keldrin::ui
