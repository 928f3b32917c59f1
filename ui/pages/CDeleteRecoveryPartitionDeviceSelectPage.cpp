/*
 * Builds the device page of the deleted-file mode in the same shape as the complete-recovery page,
 * but without the load-state button or a Remove entry in the context menu. The controller holds
 * the rows and the selection. The page redraws with Reload after every change, and Reload also
 * clears the selection. Opening an image or a disk set has two outcomes. On refusal, the
 * controller's refusal text is shown and the list is left alone. On success, the list is reloaded
 * and the first row of what was opened is selected. Here Ctrl+O runs the open-image wizard.
 */
#include "ui/pages/CDeleteRecoveryPartitionDeviceSelectPage.h"

#include <unistd.h>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/devices/ImageLayout.h"
#include "ui/app/Prompts.h"
#include "ui/controller/Messages.h"
#include "ui/controller/PageIndex.h"
#include "ui/dialogs/CAdvanceSettingMasterDlg.h"
#include "ui/dialogs/DiskSetChooser.h"
#include "ui/dialogs/ImageWizards.h"
#include "ui/pages/DiskAccessNote.h"

namespace keldrin::ui {

CDeleteRecoveryPartitionDeviceSelectPage::CDeleteRecoveryPartitionDeviceSelectPage(
    CDeleteRecoveryPartitionDeviceSelectController& controller, std::function<void()> next, QWidget* parent)
    : CWizardPage(&controller, HelpContextId(kPageDeleteDevice), parent),
      controller_(controller),
      next_(std::move(next)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 6);
    auto* heading =
        new QLabel(Keldrin::tr("Select the partition that held the deleted files, then click Next."), this);
    heading->setObjectName("pageTitle");
    heading->setWordWrap(true);
    layout->addWidget(heading);
    list_ = new CDeviceSelectCtrl(this);
    layout->addWidget(list_, 1);
    accessNote_ = MakeDiskAccessNote(this);
    layout->addWidget(accessNote_);
    auto* buttons = new QHBoxLayout;
    auto* refresh = new QPushButton(Keldrin::tr("Refresh"), this);
    refresh->setObjectName("refresh");
    auto* tools = new QPushButton(Keldrin::tr("Disk Image"), this);
    tools->setObjectName("tools");
    auto* menu = new QMenu(tools);
    QAction* makeImage = menu->addAction(Keldrin::tr("Disk Image"));
    // The tab sets off the Ctrl+O hint. This entry runs the same OnOpenImage as that key.
    QAction* openImage = menu->addAction(Keldrin::tr("Open Disk Image") + "\tCtrl+O");
    QAction* openSet = menu->addAction(Keldrin::tr("Open Disk Set..."));
    deleteImage_ = menu->addAction(Keldrin::tr("Delete Image"));
    tools->setMenu(menu);
    auto* options = new QPushButton(Keldrin::tr("Option"), this);
    options->setObjectName("options");
    buttons->addWidget(refresh);
    buttons->addWidget(options);
    buttons->addWidget(tools);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(refresh, &QPushButton::clicked, this, [this] {
        controller_.RefreshDevices();
        Reload();
    });
    connect(options, &QPushButton::clicked, this, [this] {
        CAdvanceSettingMasterDlg dialog(true, this);
        dialog.exec();
    });
    // The entry states are set from the controller's selection each time the menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this, makeImage] {
        makeImage->setEnabled(controller_.SelectedEntry() != nullptr);
        deleteImage_->setEnabled(controller_.IsImageEntry());
    });
    connect(makeImage, &QAction::triggered, this, &CDeleteRecoveryPartitionDeviceSelectPage::CreateImage);
    connect(openImage, &QAction::triggered, this, &CDeleteRecoveryPartitionDeviceSelectPage::OnOpenImage);
    connect(openSet, &QAction::triggered, this, &CDeleteRecoveryPartitionDeviceSelectPage::ChooseDiskSet);
    connect(deleteImage_, &QAction::triggered, this, &CDeleteRecoveryPartitionDeviceSelectPage::DeleteImage);
    // The list's row number serves as the controller's entry index, and an empty selection passes
    // -1.
    connect(list_, &QTreeWidget::itemSelectionChanged, this,
            [this] { controller_.SelectEntry(list_->SelectedRow()); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (next_) next_();
    });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!list_->itemAt(at)) return;
        QMenu menu(this);
        // Recover is the only entry. Any other result, including dismissing the menu, does
        // nothing.
        QAction* recover = menu.addAction(Keldrin::tr("Recover"));
        if (menu.exec(list_->viewport()->mapToGlobal(at)) == recover && next_) next_();
    });
}

void CDeleteRecoveryPartitionDeviceSelectPage::OnShow() {
    Reload();
}

void CDeleteRecoveryPartitionDeviceSelectPage::DeleteImage() {
    if (controller_.DeleteImage()) Reload();
}

// Every row has just been replaced, so the selection is cleared in the controller too. The note is
// told whether the effective user id is 0.
void CDeleteRecoveryPartitionDeviceSelectPage::Reload() {
    list_->SetRows(controller_.Rows());
    ShowDiskAccessNote(accessNote_, controller_.UnreadableDisks(), ::geteuid() == 0);
    controller_.SelectEntry(-1);
}

void CDeleteRecoveryPartitionDeviceSelectPage::OnOpenImage() {
    const QString path = RunOpenImageWizard(this);
    if (!path.isEmpty()) OpenImagePath(path);
}

// The entry supplies the device and the row supplies its shown text. With no row selected, row is
// -1 and no wizard opens.
void CDeleteRecoveryPartitionDeviceSelectPage::CreateImage() {
    const VolumeEntry* entry = controller_.SelectedEntry();
    const int row = list_->SelectedRow();
    if (!entry || row < 0) return;
    RunCreateImageWizard(this, entry->device.get(), QString::fromStdString(controller_.Rows()[row].device),
                         image::kPartitionDiskNumber);
}

bool CDeleteRecoveryPartitionDeviceSelectPage::OpenImagePath(const QString& path) {
    const bool opened = controller_.OpenImage(path.toStdString());
    // A refused image changes nothing: the user's selection stays.
    if (!opened) {
        // The controller's refusal text is read right after the failed open and is translated
        // before it is shown.
        GetPrompts().inform(this, Tr(controller_.Refusal()));
        return false;
    }
    Reload();
    SelectLastOpened();
    return true;
}

void CDeleteRecoveryPartitionDeviceSelectPage::SelectLastOpened() {
    // What the user just opened is what they mean to take: selected, so Next goes on with it.
    const int row = controller_.FirstRowOfLastOpened();
    // An index of -1, or one past the reloaded list, leaves nothing selected. Otherwise
    // setCurrentItem fires the selection handler, which tells the controller.
    if (row >= 0 && row < list_->topLevelItemCount()) list_->setCurrentItem(list_->topLevelItem(row));
}

void CDeleteRecoveryPartitionDeviceSelectPage::ChooseDiskSet() {
    const QStringList paths = ChooseDiskSetImages(this);
    // A cancelled chooser returns no paths, and nothing changes.
    if (!paths.isEmpty()) OpenDiskSetPaths(paths);
}

bool CDeleteRecoveryPartitionDeviceSelectPage::OpenDiskSetPaths(const QStringList& paths) {
    const bool opened = controller_.OpenDiskSet(ToPaths(paths));
    // A refused image changes nothing: the user's selection stays.
    if (!opened) {
        GetPrompts().inform(this, Tr(controller_.Refusal()));
        return false;
    }
    Reload();
    SelectLastOpened();
    return true;
}

}  // namespace keldrin::ui
