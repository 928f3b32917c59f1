/*
 * A wizard page lists the disks and disk images that can be searched for lost partitions. It has
 * buttons to refresh the list, set scan options, make, open or delete an image, open a disk set
 * and load a saved state. Each action that can change the list goes to the controller and then
 * calls Reload, which refills the list, updates the disk-access note and clears the controller's
 * selection. The list's selection goes to the controller by row, and a double-click or the menu's
 * Recover/Continue calls the next_ callback.
 */
#include "ui/pages/CLostRecoveryDiskDeviceSelectPage.h"

#include <unistd.h>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/devices/ImageLayout.h"
#include "ui/app/Prompts.h"
#include "ui/controller/PageIndex.h"
#include "ui/dialogs/CAdvanceSettingMasterDlg.h"
#include "ui/dialogs/DiskSetChooser.h"
#include "ui/dialogs/ImageWizards.h"
#include "ui/pages/DiskAccessNote.h"

namespace keldrin::ui {

CLostRecoveryDiskDeviceSelectPage::CLostRecoveryDiskDeviceSelectPage(
    CLostRecoveryDiskDeviceSelectController& controller, std::function<void()> next, QWidget* parent)
    : CWizardPage(&controller, HelpContextId(kPageLostDisk), parent),
      controller_(controller),
      next_(std::move(next)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 6);
    auto* heading = new QLabel(
        Keldrin::tr("Select the disk or disk image that held the lost partitions, then click Next."), this);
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
    auto* options = new QPushButton(Keldrin::tr("Option"), this);
    options->setObjectName("options");
    auto* tools = new QPushButton(Keldrin::tr("Disk Image"), this);
    tools->setObjectName("tools");
    auto* menu = new QMenu(tools);
    makeImage_ = menu->addAction(Keldrin::tr("Disk Image"));
    QAction* openImage = menu->addAction(Keldrin::tr("Open Disk Image") + "\tCtrl+O");
    QAction* openSet = menu->addAction(Keldrin::tr("Open Disk Set..."));
    deleteImage_ = menu->addAction(Keldrin::tr("Delete Image"));
    tools->setMenu(menu);
    buttons->addWidget(refresh);
    buttons->addWidget(options);
    buttons->addWidget(tools);
    auto* loadState = new QPushButton(Keldrin::tr("Load Recovery State"), this);
    loadState->setObjectName("loadState");
    buttons->addWidget(loadState);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(refresh, &QPushButton::clicked, this, [this] {
        controller_.RefreshDevices();
        Reload();
    });
    // The options in their form before a scan: a full scan may follow.
    connect(options, &QPushButton::clicked, this, [this] {
        // The dialog is opened with true as its first argument.
        CAdvanceSettingMasterDlg dialog(true, this);
        dialog.exec();
    });
    // The image entries are enabled each time the menu opens: making an image needs a selected
    // disk, and deleting one needs an image entry.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        makeImage_->setEnabled(controller_.SelectedDisk() != nullptr);
        deleteImage_->setEnabled(controller_.IsImageEntry());
    });
    connect(makeImage_, &QAction::triggered, this, &CLostRecoveryDiskDeviceSelectPage::CreateImage);
    connect(openImage, &QAction::triggered, this, &CLostRecoveryDiskDeviceSelectPage::OnOpenImage);
    connect(openSet, &QAction::triggered, this, &CLostRecoveryDiskDeviceSelectPage::ChooseDiskSet);
    connect(deleteImage_, &QAction::triggered, this, &CLostRecoveryDiskDeviceSelectPage::DeleteImage);
    connect(list_, &QTreeWidget::itemSelectionChanged, this,
            [this] { controller_.SelectEntry(list_->SelectedRow()); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
        // A double-click moves to the next page only when a callback was given.
        if (next_) next_();
    });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!list_->itemAt(at)) return;
        QMenu menu(this);
        const bool previous = controller_.IsPreviousSelected();
        // A saved previous state offers "Continue" instead of "Recover".
        QAction* recover = menu.addAction(previous ? Keldrin::tr("Continue") : Keldrin::tr("Recover"));
        QAction* remove =
            previous || controller_.IsImageEntry() ? menu.addAction(Keldrin::tr("Remove")) : nullptr;
        QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(at));
        if (chosen == recover && next_) next_();
        // A dismissed menu gives null, and the null check keeps it from matching a missing
        // "Remove". The previous state wins when both apply.
        if (chosen && chosen == remove) previous ? DeletePreviousState() : DeleteImage();
    });
    connect(loadState, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, Keldrin::tr("Load Recovery State"), QString(),
                                                          Keldrin::tr("Recovery State File(*.rsf)"));
        // A cancelled file dialog gives an empty path, and nothing is imported.
        if (!path.isEmpty()) ImportStatePath(path);
    });
}

void CLostRecoveryDiskDeviceSelectPage::OnShow() {
    Reload();
}

void CLostRecoveryDiskDeviceSelectPage::Reload() {
    list_->SetRows(controller_.Rows());
    // The note is given the disks that can't be read and whether the process runs with effective
    // user id 0.
    ShowDiskAccessNote(accessNote_, controller_.UnreadableDisks(), ::geteuid() == 0);
    // The rows were just rebuilt and none is selected, so the controller's selection is cleared to
    // match.
    controller_.SelectEntry(-1);
}

void CLostRecoveryDiskDeviceSelectPage::DeletePreviousState() {
    // The list is reloaded only when the controller reports a deletion; DeleteImage below works
    // the same way.
    if (controller_.DeletePreviousState()) Reload();
}

bool CLostRecoveryDiskDeviceSelectPage::ImportStatePath(const QString& path) {
    const bool imported = controller_.ImportState(path.toStdString());
    // The list is reloaded whether or not the import worked, and the result is passed back to the
    // caller.
    Reload();
    return imported;
}

void CLostRecoveryDiskDeviceSelectPage::DeleteImage() {
    if (controller_.DeleteImage()) Reload();
}

void CLostRecoveryDiskDeviceSelectPage::ChooseDiskSet() {
    const QStringList paths = ChooseDiskSetImages(this);
    // An empty choice means the chooser was cancelled, and nothing is opened.
    if (!paths.isEmpty()) OpenDiskSetPaths(paths);
}

bool CLostRecoveryDiskDeviceSelectPage::OpenDiskSetPaths(const QStringList& paths) {
    // The list is reloaded whatever the result, so a set that opened only in part still shows up.
    const bool opened = controller_.OpenDiskSet(ToPaths(paths));
    Reload();
    return opened;
}

bool CLostRecoveryDiskDeviceSelectPage::OpenImagePath(const QString& path) {
    const bool opened = controller_.OpenImage(path.toStdString());
    Reload();
    return opened;
}

void CLostRecoveryDiskDeviceSelectPage::OnOpenImage() {
    const QString path = RunOpenImageWizard(this);
    if (!path.isEmpty()) OpenImagePath(path);
}

// Nothing happens unless a disk is selected and the list has a selected row.
void CLostRecoveryDiskDeviceSelectPage::CreateImage() {
    const StorageDisk* disk = controller_.SelectedDisk();
    const int row = list_->SelectedRow();
    if (!disk || row < 0) return;
    // A whole disk carries its number into the image; an image of an image stands for no disk.
    const uint32_t number =
        disk->number >= 0 ? static_cast<uint32_t>(disk->number) : image::kPartitionDiskNumber;
    // The device string comes from the controller's row at the selected list row, so both are
    // taken as having the same row order.
    RunCreateImageWizard(this, disk->device.get(), QString::fromStdString(controller_.Rows()[row].device),
                         number);
}

}  // namespace keldrin::ui
