// The "Uninstall Feedback" dialog: a reason, the question that goes with it, an answer, and whether to
// be contacted; "Send Feedback" mails it to the support desk.
#pragma once

#include <QDialog>

#include "feedback/CMailSender.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace partnote {

class CPartnoteDlg final : public QDialog {
    Q_OBJECT
  public:
    explicit CPartnoteDlg(CMailSender sender = CMailSender(), QWidget* parent = nullptr);

    QComboBox* Reasons() const { return reasons_; }
    QLabel* Question() const { return question_; }
    QPlainTextEdit* Answer() const { return answer_; }
    QCheckBox* ContactMe() const { return contactMe_; }
    QPushButton* SendButton() const { return send_; }
    QPushButton* SkipButton() const { return skip_; }

  private:
    void OnReasonChanged(int index);
    void OnSend();

    CMailSender sender_;
    QComboBox* reasons_ = nullptr;
    QLabel* question_ = nullptr;
    QPlainTextEdit* answer_ = nullptr;
    QCheckBox* contactMe_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* skip_ = nullptr;
};

}  // namespace partnote
