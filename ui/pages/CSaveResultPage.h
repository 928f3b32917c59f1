// The result page: "Report", how many of the selected files were recovered and where, the folders
// the copy made, and "Return" to the same tree.
#pragma once

#include "ui/controller/CSaveFileController.h"
#include "ui/pages/CWizardPage.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace keldrin::ui {

class CSaveResultPage final : public CWizardPage {
    Q_OBJECT
  public:
    CSaveResultPage(CSaveResultController& controller, const CSaveFileController& save, QWidget* parent);
    void OnShow() override;

    QLabel* ResultLine() const { return result_; }
    QLabel* SubtitleLine() const { return subtitle_; }
    QLabel* CountLine() const { return count_; }
    // Shown only after a cancel that cut a file short.
    QLabel* IncompleteLine() const { return incomplete_; }
    QLabel* TargetLine() const { return target_; }
    // Shown only when files hold zeros where the source could not be read.
    QLabel* UnreadableLine() const { return unreadable_; }
    QListWidget* Names() const { return names_; }
    // The files not recovered, with their reasons; shown only when there are any.
    QLabel* FailuresLine() const { return failuresLine_; }
    QListWidget* Failures() const { return failures_; }
    QPushButton* ReturnButton() const { return return_; }
    QAbstractButton* DefaultButton() const override;

  private:
    const CSaveFileController& save_;
    QLabel* subtitle_;
    QLabel* result_;
    QLabel* count_;
    QLabel* incomplete_;
    QLabel* unreadable_;
    QLabel* target_;
    QListWidget* names_;
    QLabel* failuresLine_;
    QListWidget* failures_;
    QPushButton* return_;
};

}  // namespace keldrin::ui
