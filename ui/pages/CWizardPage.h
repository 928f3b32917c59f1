// The base of every wizard page: its controller and help context id. A page never shows another
// page; it tells its controller, which decides.
#pragma once

#include <QWidget>

class QAbstractButton;

#include "ui/controller/IWizardPageController.h"

namespace keldrin::ui {

class CWizardPage : public QWidget {
    Q_OBJECT
  public:
    CWizardPage(IWizardPageController* controller, int helpContextId, QWidget* parent)
        : QWidget(parent), controller_(controller), helpContextId_(helpContextId) {}

    IWizardPageController* GetController() const { return controller_; }
    int GetHelpContextId() const { return helpContextId_; }
    // Called each time the page becomes current, to show what the controller holds now.
    virtual void OnShow() {}
    // The frame's Ctrl+O.
    virtual void OnOpenImage() {}
    // What Enter presses on a page without "Next >"; null for nothing.
    virtual QAbstractButton* DefaultButton() const { return nullptr; }
    // What has the focus when the page shows; null for its first control.
    virtual QWidget* FirstFocus() const { return nullptr; }

  private:
    IWizardPageController* controller_;
    int helpContextId_;
};

}  // namespace keldrin::ui
