/*
 * Builds the uninstall feedback dialog and wires it together. The reason combo decides which
 * question is shown and whether the answer box and Send are enabled. Send assembles the English
 * mail through FeedbackText and hands it to the dialog's own CMailSender copy, while Skip rejects.
 * Widgets are created without parents and are owned through the layouts once added.
 */
#include "feedback/CPartnoteDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "feedback/FeedbackText.h"

namespace partnote {

CPartnoteDlg::CPartnoteDlg(CMailSender sender, QWidget* parent) : QDialog(parent), sender_(sender) {
    setWindowTitle(QCoreApplication::translate("Partnote", "Uninstall Feedback"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("keldrin")));

    auto* layout = new QVBoxLayout(this);
    auto* thanks = new QLabel(QCoreApplication::translate(
        "Partnote", "Your feedback is important and highly appreciated. Thank you for your support!"));
    thanks->setWordWrap(true);
    layout->addWidget(thanks);
    layout->addWidget(new QLabel(QCoreApplication::translate("Partnote", "Why do you uninstall the Demo:")));

    reasons_ = new QComboBox;
    // Every item, including the prompt at index 0, comes from the FeedbackText table, so combo
    // indices are the table's indices and MailBody takes them as they are.
    for (int i = 0; i < ReasonCount(); ++i) reasons_->addItem(ReasonText(i));
    layout->addWidget(reasons_);

    auto* reasonRow = new QHBoxLayout;
    reasonRow->addWidget(new QLabel(QCoreApplication::translate("Partnote", "Reason:")));
    question_ = new QLabel(ReasonQuestion(0));
    question_->setObjectName(QStringLiteral("question"));
    reasonRow->addWidget(question_, 1);
    layout->addLayout(reasonRow);

    answer_ = new QPlainTextEdit;
    answer_->setTabChangesFocus(true);
    layout->addWidget(answer_, 1);

    contactMe_ = new QCheckBox(ContactMeText());
    layout->addWidget(contactMe_);
    auto* privacy = new QLabel(QCoreApplication::translate(
        "Partnote",
        "The information you provide will only be used to contact you regarding this feedback. "));
    privacy->setWordWrap(true);
    layout->addWidget(privacy);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    send_ = new QPushButton(QCoreApplication::translate("Partnote", "Send Feedback"));
    send_->setDefault(true);
    skip_ = new QPushButton(QCoreApplication::translate("Partnote", "Skip Feedback"));
    buttons->addWidget(send_);
    buttons->addWidget(skip_);
    layout->addLayout(buttons);

    connect(reasons_, &QComboBox::currentIndexChanged, this, &CPartnoteDlg::OnReasonChanged);
    connect(send_, &QPushButton::clicked, this, &CPartnoteDlg::OnSend);
    connect(skip_, &QPushButton::clicked, this, &QDialog::reject);
    reasons_->setCurrentIndex(0);
    // The combo is already at 0 after the first addItem, so setCurrentIndex(0) emits nothing. This
    // direct call applies the start state: answer and Send disabled, and the prompt's question
    // shown.
    OnReasonChanged(0);
    resize(480, 380);
}

void CPartnoteDlg::OnReasonChanged(int index) {
    // Item 0 is only the prompt: nothing to answer and nothing to send until a reason is chosen.
    const bool chosen = index > 0;
    answer_->setEnabled(chosen);
    send_->setEnabled(chosen);
    // Index -1, which the combo reports when it has no current item, falls back to the prompt's
    // question.
    question_->setText(ReasonQuestion(index < 0 ? 0 : index));
}

void CPartnoteDlg::OnSend() {
    const int reason = reasons_->currentIndex();
    if (reason <= 0) return;  // the button is disabled then; Enter on the default button must not send either
    const QString body = MailBody(reason, answer_->toPlainText(), contactMe_->isChecked());
    if (!sender_.Send(this, QString::fromLatin1(kSupportAddress), MailSubject(), body)) {
        QMessageBox::information(this, QCoreApplication::translate("Partnote", "Uninstall Feedback"),
                                 QCoreApplication::translate("Partnote", "The feedback was not sent."));
    }
    // The dialog is accepted whether or not the mail went, so it always ends after one attempt,
    // with the notice shown first on failure.
    accept();
}

}  // namespace partnote
