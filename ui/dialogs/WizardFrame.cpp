/*
 * Lays out the wizard frame on a dialog and returns pointers to its title, page stack and buttons,
 * so the caller can add pages and connect the buttons.
 */
#include "ui/dialogs/WizardFrame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/app/Prompts.h"

namespace keldrin::ui {

WizardFrame BuildWizardFrame(QDialog& dialog) {
    WizardFrame frame;
    auto* layout = new QVBoxLayout(&dialog);
    frame.title = new QLabel(&dialog);
    frame.title->setObjectName("pageTitle");
    QFont bold = frame.title->font();
    bold.setBold(true);
    // The title uses the dialog's own font, bold and 1.2 times its point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    frame.title->setFont(bold);
    layout->addWidget(frame.title);
    frame.pages = new QStackedWidget(&dialog);
    // Stretch factor 1 gives the page stack all the spare height, so the title and the button row
    // keep their size.
    layout->addWidget(frame.pages, 1);

    auto* buttons = new QHBoxLayout;
    frame.back = new QPushButton(Keldrin::tr("< &Back"), &dialog);
    frame.next = new QPushButton(Keldrin::tr("&Next >"), &dialog);
    frame.cancel = new QPushButton(Keldrin::tr("Cancel"), &dialog);
    frame.next->setDefault(true);
    // The stretch before the buttons pushes them to the right edge.
    buttons->addStretch();
    buttons->addWidget(frame.back);
    buttons->addWidget(frame.next);
    buttons->addWidget(frame.cancel);
    layout->addLayout(buttons);
    return frame;
}

}  // namespace keldrin::ui
