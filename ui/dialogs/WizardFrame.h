// The frame the disk-image wizards share: a bold title over the stacked pages, and Back, Next
// (the default button) and Cancel under them.
#pragma once

class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace keldrin::ui {

struct WizardFrame {
    QLabel* title = nullptr;
    QStackedWidget* pages = nullptr;  // empty: the wizard adds its pages
    QPushButton* back = nullptr;
    QPushButton* next = nullptr;
    QPushButton* cancel = nullptr;
};

// Lays the frame out in dialog, which owns every widget of it.
WizardFrame BuildWizardFrame(QDialog& dialog);

}  // namespace keldrin::ui
