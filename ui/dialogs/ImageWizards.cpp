#include "ui/dialogs/ImageWizards.h"

#include "ui/dialogs/CImageDiskMasterDlg.h"
#include "ui/dialogs/COpenDiskImageMasterDlg.h"

namespace keldrin::ui {

void RunCreateImageWizard(QWidget* parent, IStorageDevice* device, const QString& sourceName,
                          uint32_t diskNumber) {
    if (!device) return;
    CImageDiskMasterDlg wizard(device, sourceName, diskNumber, parent);
    wizard.exec();
}

QString RunOpenImageWizard(QWidget* parent) {
    COpenDiskImageMasterDlg wizard(parent);
    if (wizard.exec() != QDialog::Accepted) return {};
    return wizard.ImagePath();
}

}  // namespace keldrin::ui
