#include "ui/pages/ScanPartitionPage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/devices/Volume.h"
#include "ui/app/Prompts.h"
#include "ui/controller/Format.h"
#include "ui/controller/PageIndex.h"
#include "ui/dialogs/CAdvanceSettingMasterDlg.h"
#include "ui/dialogs/CScanPartitionPropertiesDlg.h"
#include "ui/pages/LayoutBar.h"

namespace keldrin::ui {
namespace {

QString HeaderOf(const ScanSourceText& source) {
    QString first;
    switch (source.kind) {
        case ScanSourceText::kImage:
            first = Keldrin::tr("Partitions layout on the disk image");
            break;
        case ScanSourceText::kDisk:
            first = Keldrin::tr("Partitions layout on the disk ");
            break;
        case ScanSourceText::kVolume:
            first = Keldrin::tr("Partitions layout on the partition");
            break;
    }
    return first + QString(" \"%1\":").arg(QString::fromStdString(source.name));
}

}  // namespace

ScanPartitionPage::ScanPartitionPage(ScanPageController& controller, QWidget* parent)
    : CWizardPage(&controller, HelpContextId(controller.PageIndex()), parent), controller_(controller) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 6);
    layout->setSpacing(4);
    header_ = new QLabel(this);
    header_->setObjectName("pageTitle");
    header_->setTextFormat(Qt::PlainText);
    header_->setWordWrap(true);
    size_ = new QLabel(this);
    bar_ = new LayoutBar(this);
    layout->addWidget(header_);
    layout->addWidget(size_);
    layout->addWidget(bar_);
    list_ = new QTreeWidget(this);
    list_->setObjectName("candidateList");
    list_->setColumnCount(kScanColumnCount);
    list_->setHeaderLabels({Keldrin::tr("Partition"), Keldrin::tr("Size"), Keldrin::tr("Suggestion"),
                            Keldrin::tr("Option"), Keldrin::tr("Files Match"), Keldrin::tr("Folder Match")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setColumnWidth(kColumnPartition, 150);
    list_->setColumnWidth(kColumnSize, 90);
    list_->setColumnWidth(kColumnSuggestion, 90);
    list_->setColumnWidth(kColumnOption, 150);
    list_->setColumnWidth(kColumnFilesMatch, 90);
    list_->header()->setStretchLastSection(true);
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

    // The options in their form after a scan.
    connect(options, &QPushButton::clicked, this, [this] {
        CAdvanceSettingMasterDlg dialog(false, this);
        dialog.exec();
    });
    connect(properties, &QPushButton::clicked, this, &ScanPartitionPage::ShowProperties);
    connect(list_, &QTreeWidget::itemChanged, this, &ScanPartitionPage::OnItemChanged);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!list_->itemAt(at)) return;
        QMenu menu(this);
        QAction* properties = menu.addAction(Keldrin::tr("Properties"));
        if (menu.exec(list_->viewport()->mapToGlobal(at)) == properties) ShowProperties();
    });
}

void ScanPartitionPage::OnShow() {
    Reload();
}

QString ScanPartitionPage::HeaderText() const {
    return header_->text();
}

void ScanPartitionPage::Reload() {
    filling_ = true;
    list_->clear();
    header_->setText(HeaderOf(controller_.Source()));
    size_->setText(Keldrin::tr("Size") +
                   QString(": %1").arg(FormatSectors(controller_.TotalSectors()).c_str()));
    std::vector<LayoutBar::Part> parts;
    const std::vector<CandidateRow>& rows = controller_.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const CandidateRow& row = rows[i];
        auto* item = new QTreeWidgetItem(list_);
        item->setText(kColumnPartition,
                      Keldrin::tr("Partition %1 %2")
                          .arg(row.number)
                          .arg(row.typeName == "Unknown" ? Keldrin::tr("Unknown")
                                                         : QString::fromStdString(row.typeName)));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(kColumnPartition, controller_.IsChecked(i) ? Qt::Checked : Qt::Unchecked);
        item->setText(kColumnSize, QString::fromStdString(row.size));
        item->setText(kColumnSuggestion, Tr(SuggestionText(row.suggestion)));
        item->setText(kColumnFilesMatch, QString::number(static_cast<qlonglong>(row.filesMatch)));
        item->setText(kColumnFolderMatch, QString::number(static_cast<qlonglong>(row.foldersMatch)));
        item->setTextAlignment(kColumnFilesMatch, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(kColumnFolderMatch, Qt::AlignRight | Qt::AlignVCenter);
        if (!row.options.empty()) {
            auto* box = new QWidget(list_);
            auto* line = new QHBoxLayout(box);
            line->setContentsMargins(2, 0, 2, 0);
            line->setSpacing(8);
            for (const SubOptionState& state : row.options) {
                auto* check = new QCheckBox(Tr(SubOptionText(state.option)), box);
                check->setProperty("subOption", static_cast<int>(state.option));
                check->setChecked(state.ticked);
                connect(check, &QCheckBox::toggled, this, [this, i, option = state.option](bool on) {
                    controller_.SetSubOption(i, option, on);
                });
                line->addWidget(check);
            }
            line->addStretch();
            list_->setItemWidget(item, kColumnOption, box);
        }
        parts.push_back(
            {row.firstSector, row.sectorCount, controller_.IsChecked(i), QString::number(row.number)});
    }
    bar_->SetLayout(controller_.TotalSectors(), std::move(parts));
    filling_ = false;
}

void ScanPartitionPage::OnItemChanged(QTreeWidgetItem* item, int column) {
    if (filling_ || column != kColumnPartition) return;
    const int row = list_->indexOfTopLevelItem(item);
    if (row < 0) return;
    const bool checked = item->checkState(kColumnPartition) == Qt::Checked;
    controller_.SetChecked(static_cast<size_t>(row), checked);
    bar_->SetHighlighted(static_cast<size_t>(row), checked);
}

QCheckBox* ScanPartitionPage::SubOptionBox(int row, SubOption option) const {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    QWidget* box = item ? list_->itemWidget(item, kColumnOption) : nullptr;
    if (!box) return nullptr;
    for (QCheckBox* check : box->findChildren<QCheckBox*>())
        if (check->property("subOption").toInt() == static_cast<int>(option)) return check;
    return nullptr;
}

std::unique_ptr<CScanPartitionPropertiesDlg> ScanPartitionPage::MakeProperties(int row) {
    if (row < 0) return nullptr;
    const auto rows = controller_.Properties(static_cast<size_t>(row));
    if (rows.empty()) return nullptr;
    return std::make_unique<CScanPartitionPropertiesDlg>(rows, this);
}

void ScanPartitionPage::ShowProperties() {
    const QList<QTreeWidgetItem*> items = list_->selectedItems();
    if (items.isEmpty()) return;
    if (std::unique_ptr<CScanPartitionPropertiesDlg> dialog =
            MakeProperties(list_->indexOfTopLevelItem(items.front())))
        dialog->exec();
}

}  // namespace keldrin::ui
