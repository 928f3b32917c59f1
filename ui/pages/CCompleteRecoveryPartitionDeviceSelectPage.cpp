/*
 * Builds the device page of the sector-by-sector recovery mode: a heading, the device list, a note
 * on disks that could not be read, and a button row with a tools menu for images and disk sets.
 * The controller keeps the rows and the selection, and each user action is passed to it. After a
 * change the page calls Reload, which redraws the list from the controller and clears the
 * selection. Public methods that take paths do the work that follows each file dialog. The frame's
 * Next callback runs on a double click and from the context menu's first entry.
 */
#include "ui/pages/CCompleteRecoveryPartitionDeviceSelectPage.h"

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

CCompleteRecoveryPartitionDeviceSelectPage::CCompleteRecoveryPartitionDeviceSelectPage(
    CCompleteRecoveryPartitionDeviceSelectController& controller, std::function<void()> next, QWidget* parent)
    : CWizardPage(&controller, HelpContextId(kPageCompleteDevice), parent),
      controller_(controller),
      next_(std::move(next)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 6);
    auto* heading = new QLabel(
        Keldrin::tr("Select the partition or disk image to scan sector by sector, then click Next."), this);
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
    // This first entry, also titled Disk Image, opens the create-image wizard. The aboutToShow
    // handler enables it only while a row is selected.
    QAction* makeImage = menu->addAction(Keldrin::tr("Disk Image"));
    QAction* openImage = menu->addAction(Keldrin::tr("Open Disk Image"));
    QAction* openSet = menu->addAction(Keldrin::tr("Open Disk Set..."));
    deleteImage_ = menu->addAction(Keldrin::tr("Delete Image"));
    menu->addSeparator();
    // The text after the tab is a hint for Ctrl+O. That key reaches OnOpenImage, which this entry
    // also runs.
    QAction* scanImage = menu->addAction(Keldrin::tr("Scan Raw Image File...") + "\tCtrl+O");
    tools->setMenu(menu);
    buttons->addWidget(refresh);
    buttons->addWidget(options);
    buttons->addWidget(tools);
    auto* loadState = new QPushButton(Keldrin::tr("Load Recovery State"), this);
    loadState->setObjectName("loadState");
    buttons->addWidget(loadState);
    buttons->addStretch();
    layout->addLayout(buttons);

    // The controller looks for devices again before the list is redrawn from it.
    connect(refresh, &QPushButton::clicked, this, [this] {
        controller_.RefreshDevices();
        Reload();
    });
    // The options in their form before a scan.
    connect(options, &QPushButton::clicked, this, [this] {
        CAdvanceSettingMasterDlg dialog(true, this);
        dialog.exec();
    });
    // The entry states are set from the controller's current selection each time the menu opens,
    // not on each selection change.
    connect(menu, &QMenu::aboutToShow, this, [this, makeImage] {
        makeImage->setEnabled(controller_.SelectedEntry() != nullptr);
        deleteImage_->setEnabled(controller_.IsImageEntry());
    });
    connect(makeImage, &QAction::triggered, this, &CCompleteRecoveryPartitionDeviceSelectPage::CreateImage);
    connect(openImage, &QAction::triggered, this, [this] {
        const QString path = RunOpenImageWizard(this);
        if (!path.isEmpty()) OpenImagePath(path);
    });
    connect(openSet, &QAction::triggered, this, &CCompleteRecoveryPartitionDeviceSelectPage::ChooseDiskSet);
    connect(deleteImage_, &QAction::triggered, this,
            &CCompleteRecoveryPartitionDeviceSelectPage::DeleteImage);
    connect(scanImage, &QAction::triggered, this, &CCompleteRecoveryPartitionDeviceSelectPage::OnOpenImage);
    // The list's row number serves as the controller's entry index, and an empty selection passes
    // -1.
    connect(list_, &QTreeWidget::itemSelectionChanged, this,
            [this] { controller_.SelectEntry(list_->SelectedRow()); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (next_) next_();
    });
    // Only a right click on a row opens the menu; a click on empty space does nothing.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!list_->itemAt(at)) return;
        QMenu menu(this);
        // On the previous-state row the first entry reads Continue and Remove deletes the saved
        // state. On an image row Remove takes the image off the list. Other rows get no Remove
        // entry.
        const bool previous = controller_.IsPreviousSelected();
        QAction* recover = menu.addAction(previous ? Keldrin::tr("Continue") : Keldrin::tr("Recover"));
        QAction* remove =
            previous || controller_.IsImageEntry() ? menu.addAction(Keldrin::tr("Remove")) : nullptr;
        QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(at));
        if (chosen == recover && next_) next_();
        // remove may be null, and a dismissed menu returns null, so chosen is tested first to keep
        // a dismissal from matching it.
        if (chosen && chosen == remove) previous ? DeletePreviousState() : DeleteImage();
    });
    // Only .rsf files are offered, and an empty path means the dialog was cancelled.
    connect(loadState, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, Keldrin::tr("Load Recovery State"), QString(),
                                                          Keldrin::tr("Recovery State File(*.rsf)"));
        if (!path.isEmpty()) ImportStatePath(path);
    });
}

void CCompleteRecoveryPartitionDeviceSelectPage::OnShow() {
    Reload();
}

// Every row has just been replaced, so the selection is cleared in the controller as well. The
// access note is told whether the process runs with effective user id 0.
void CCompleteRecoveryPartitionDeviceSelectPage::Reload() {
    list_->SetRows(controller_.Rows());
    ShowDiskAccessNote(accessNote_, controller_.UnreadableDisks(), ::geteuid() == 0);
    controller_.SelectEntry(-1);
}

void CCompleteRecoveryPartitionDeviceSelectPage::DeletePreviousState() {
    if (controller_.DeletePreviousState()) Reload();
}

// The list is reloaded even when the import fails, and the outcome is left to the caller.
bool CCompleteRecoveryPartitionDeviceSelectPage::ImportStatePath(const QString& path) {
    const bool imported = controller_.ImportState(path.toStdString());
    Reload();
    return imported;
}

// The entry supplies the device and the row supplies its shown text. With no row selected, row is
// -1 and no wizard opens.
void CCompleteRecoveryPartitionDeviceSelectPage::CreateImage() {
    const VolumeEntry* entry = controller_.SelectedEntry();
    const int row = list_->SelectedRow();
    if (!entry || row < 0) return;
    RunCreateImageWizard(this, entry->device.get(), QString::fromStdString(controller_.Rows()[row].device),
                         image::kPartitionDiskNumber);
}

void CCompleteRecoveryPartitionDeviceSelectPage::DeleteImage() {
    if (controller_.DeleteImage()) Reload();
}

void CCompleteRecoveryPartitionDeviceSelectPage::ChooseDiskSet() {
    const QStringList paths = ChooseDiskSetImages(this);
    if (!paths.isEmpty()) OpenDiskSetPaths(paths);
}

bool CCompleteRecoveryPartitionDeviceSelectPage::OpenDiskSetPaths(const QStringList& paths) {
    const bool opened = controller_.OpenDiskSet(ToPaths(paths));
    Reload();
    return opened;
}

// Unlike the deleted-file page, a refused image shows no message here; the caller only gets false.
bool CCompleteRecoveryPartitionDeviceSelectPage::OpenImagePath(const QString& path) {
    const bool opened = controller_.OpenImage(path.toStdString());
    // A refused image changes nothing: the user's selection stays.
    if (!opened) return false;
    Reload();
    // What the user just opened is what they mean to scan: selected, so Next goes on with it.
    const int row = opened ? controller_.RowOfLastOpened() : -1;
    // An index of -1, or one past the reloaded list, leaves nothing selected. Otherwise
    // setCurrentItem fires the selection handler, which tells the controller.
    if (row >= 0 && row < list_->topLevelItemCount()) list_->setCurrentItem(list_->topLevelItem(row));
    return opened;
}

void CCompleteRecoveryPartitionDeviceSelectPage::OnOpenImage() {
    // Raw images first: the compressed image format cannot be read yet, and listing it first hid
    // every .img file.
    const QString path =
        QFileDialog::getOpenFileName(this, Keldrin::tr("Scan Raw Image File"), QString(),
                                     Keldrin::tr("Raw disk images (*.img *.dd *.raw)") + ";;" +
                                         Keldrin::tr("Forensic and virtual-machine images (*.E01 *.e01 "
                                                     "*.Ex01 *.ex01 *.vhd *.vhdx *.vmdk *.qcow2 *.qcow)") +
                                         ";;" + Keldrin::tr("All files (*)"));
    // The raw image goes straight to the controller for scanning, and the list is not reloaded.
    if (!path.isEmpty()) ScanImagePath(path);
}

// The controller's answer is returned unchanged.
bool CCompleteRecoveryPartitionDeviceSelectPage::ScanImagePath(const QString& path) {
    return controller_.OpenRawImage(path.toStdString());
}

}  // namespace keldrin::ui
