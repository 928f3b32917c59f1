#include "ui/pages/CSaveResultPage.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/app/Prompts.h"
#include "ui/controller/PageIndex.h"

namespace keldrin::ui {

CSaveResultPage::CSaveResultPage(CSaveResultController& controller, const CSaveFileController& save,
                                 QWidget* parent)
    : CWizardPage(&controller, HelpContextId(kPageSaveResult), parent), save_(save) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 12, 24, 8);
    auto* title = new QLabel(Keldrin::tr("Report"), this);
    title->setObjectName("pageTitle");
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName("subtitleLine");
    result_ = new QLabel(this);
    result_->setObjectName("resultLine");
    QFont bold = result_->font();
    bold.setBold(true);
    result_->setFont(bold);
    count_ = new QLabel(this);
    count_->setObjectName("countLine");
    incomplete_ = new QLabel(this);
    incomplete_->setObjectName("incompleteLine");
    incomplete_->setWordWrap(true);
    incomplete_->setTextFormat(Qt::PlainText);
    incomplete_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    incomplete_->setStyleSheet("color: #b00000;");
    unreadable_ = new QLabel(this);
    unreadable_->setObjectName("unreadableLine");
    unreadable_->setWordWrap(true);
    unreadable_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    unreadable_->setStyleSheet("color: #b00000;");
    target_ = new QLabel(this);
    target_->setObjectName("targetLine");
    target_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    target_->setWordWrap(true);
    names_ = new QListWidget(this);
    names_->setObjectName("resultNames");
    failuresLine_ = new QLabel(this);
    failuresLine_->setObjectName("failuresLine");
    failuresLine_->setStyleSheet("color: #b00000;");
    failures_ = new QListWidget(this);
    failures_->setObjectName("failedNames");
    return_ = new QPushButton(Keldrin::tr("Return"), this);
    return_->setObjectName("return");
    return_->setFixedWidth(110);
    for (QWidget* w :
         std::initializer_list<QWidget*>{title, subtitle_, result_, count_, incomplete_, unreadable_})
        layout->addWidget(w);
    layout->addWidget(new QLabel(Keldrin::tr("Files are saved in:"), this));
    layout->addWidget(target_);
    layout->addWidget(names_, 1);
    layout->addWidget(failuresLine_);
    layout->addWidget(failures_, 1);
    layout->addWidget(return_, 0, Qt::AlignLeft);
    connect(return_, &QPushButton::clicked, this, [&controller] { controller.Return(); });
}

QAbstractButton* CSaveResultPage::DefaultButton() const {
    return return_;
}

void CSaveResultPage::OnShow() {
    const uint32_t recovered = save_.GetRecoveredCount();
    const uint32_t selected = save_.GetSelectedCount();
    // Files written with zeros where the source failed are written, but not recovered whole.
    const uint32_t unreadable = save_.GetUnreadableCount();
    const bool cancelled = save_.WasCancelled();
    subtitle_->setText(cancelled ? Keldrin::tr("Saving was cancelled") : Keldrin::tr("Saving is completed"));
    if (cancelled)
        result_->setText(Keldrin::tr("The recovery was cancelled. Files copied before it stopped: ") +
                         QString::number(recovered));
    else if (recovered == 0)
        result_->setText(Keldrin::tr("Files are recovered unsuccessfully."));
    else if (recovered == selected && unreadable == 0)
        result_->setText(Keldrin::tr("All files are recovered successfully."));
    else
        result_->setText(Keldrin::tr("Some files are recovered successfully."));
    count_->setText(Keldrin::tr("Files need to recover: ") + QString::number(selected) +
                    Keldrin::tr(", total recovered files: ") + QString::number(recovered) + ".");
    const std::string& incomplete = save_.GetCancelledFile();
    incomplete_->setVisible(cancelled && !incomplete.empty());
    incomplete_->setText(incomplete.empty()
                             ? QString()
                             : Keldrin::tr("Stopped while writing this file, kept incomplete: ") +
                                   QString::fromStdString(incomplete));
    unreadable_->setVisible(unreadable > 0);
    unreadable_->setText(unreadable == 0
                             ? QString()
                             : Keldrin::tr("Files holding zeros where the source could not be read: ") +
                                   QString::number(unreadable) + " (" +
                                   QString::fromStdString(save_.GetFirstUnreadable()) +
                                   (unreadable > 1 ? ", ...)" : ")"));
    target_->setText(QString::fromStdString(save_.GetTargetPath()));
    names_->clear();
    for (size_t i = 0; i < save_.GetNameCount(); ++i)
        names_->addItem(QString::fromStdString(save_.GetName(i)));
    // Every file not written is named with its reason: none is lost without a word.
    const std::vector<std::string>& failed = save_.GetFailures();
    failuresLine_->setVisible(!failed.empty());
    failures_->setVisible(!failed.empty());
    failuresLine_->setText(Keldrin::tr("Files not recovered: ") + QString::number(failed.size()));
    failures_->clear();
    for (const std::string& failure : failed) failures_->addItem(QString::fromStdString(failure));
}

}  // namespace keldrin::ui
