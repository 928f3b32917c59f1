#include "ui/pages/CLostRecoveryPartitionDeviceSelectPage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/app/Prompts.h"
#include "ui/controller/PageIndex.h"
#include "ui/dialogs/CAdvanceSettingMasterDlg.h"
#include "ui/dialogs/CScanPartitionPropertiesDlg.h"

namespace keldrin::ui {

CLostRecoveryPartitionDeviceSelectPage::CLostRecoveryPartitionDeviceSelectPage(
    CLostRecoveryPartitionDeviceSelectController& controller, std::function<void()> next, QWidget* parent)
    : CWizardPage(&controller, HelpContextId(kPageLostPartition), parent),
      controller_(controller),
      next_(std::move(next)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 6);
    auto* heading = new QLabel(Keldrin::tr("These lost partitions were found on the disk. Select the one "
                                           "to recover, then click Next."),
                               this);
    heading->setObjectName("pageTitle");
    heading->setWordWrap(true);
    layout->addWidget(heading);
    fullScan_ = new QCheckBox(
        Keldrin::tr("Full Scan ( If the partition is not found, please check it and click NEXT )"), this);
    fullScan_->setObjectName("fullScan");
    layout->addWidget(fullScan_);
    list_ = new CDeviceSelectCtrl(this);
    list_->setObjectName("partitionList");
    list_->setHeaderLabels({Keldrin::tr("Partition"), Keldrin::tr("Capacity"), Keldrin::tr(" Information")});
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    auto* options = new QPushButton(Keldrin::tr("Option"), this);
    options->setObjectName("options");
    auto* properties = new QPushButton(Keldrin::tr("Properties"), this);
    properties->setObjectName("properties");
    buttons->addWidget(options);
    buttons->addWidget(properties);
    buttons->addStretch();
    layout->addLayout(buttons);

    // The options in their form before a scan: "Full Scan" may follow.
    connect(options, &QPushButton::clicked, this, [this] {
        CAdvanceSettingMasterDlg dialog(true, this);
        dialog.exec();
    });
    connect(properties, &QPushButton::clicked, this, &CLostRecoveryPartitionDeviceSelectPage::ShowProperties);
    // The box and the selection exclude each other: Next either scans the disk or rebuilds a row.
    connect(fullScan_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_) return;
        controller_.SetFullScan(on);
        if (on) list_->clearSelection();
    });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (filling_) return;
        if (controller_.SelectEntry(list_->SelectedRow()) && fullScan_->isChecked()) {
            filling_ = true;
            fullScan_->setChecked(false);
            filling_ = false;
        }
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (next_) next_();
    });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!list_->itemAt(at)) return;
        QMenu menu(this);
        QAction* recover = menu.addAction(Keldrin::tr("Recover"));
        QAction* properties = menu.addAction(Keldrin::tr("Properties"));
        QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(at));
        if (chosen == recover && next_) next_();
        if (chosen == properties) ShowProperties();
    });
}

void CLostRecoveryPartitionDeviceSelectPage::OnShow() {
    filling_ = true;
    list_->SetRows(controller_.Rows());
    fullScan_->setChecked(controller_.IsFullScan());
    if (QTreeWidgetItem* item = list_->topLevelItem(controller_.SelectedRow())) list_->setCurrentItem(item);
    filling_ = false;
}

std::unique_ptr<CScanPartitionPropertiesDlg> CLostRecoveryPartitionDeviceSelectPage::MakeProperties(int row) {
    const auto rows = controller_.Properties(row);
    if (rows.empty()) return nullptr;
    return std::make_unique<CScanPartitionPropertiesDlg>(rows, this);
}

void CLostRecoveryPartitionDeviceSelectPage::ShowProperties() {
    if (std::unique_ptr<CScanPartitionPropertiesDlg> dialog = MakeProperties(list_->SelectedRow()))
        dialog->exec();
}

}  // namespace keldrin::ui
