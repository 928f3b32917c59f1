#include "ui/dialogs/CScanPartitionPropertiesDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/app/Prompts.h"

namespace keldrin::ui {

CScanPartitionPropertiesDlg::CScanPartitionPropertiesDlg(
    const std::vector<std::pair<std::string, std::string>>& rows, QWidget* parent)
    : QDialog(parent) {
    setObjectName("scanPartitionProperties");
    setWindowTitle(Keldrin::tr("Properties"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QTreeWidget(this);
    list_->setColumnCount(2);
    list_->setHeaderLabels({Keldrin::tr("Name"), Keldrin::tr("Value")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    for (const auto& [name, value] : rows) {
        auto* item = new QTreeWidgetItem(list_);
        // The names are the candidate's own words; a translation is used where one exists.
        item->setText(0, Tr(name.c_str()));
        item->setText(1, Tr(value.c_str()));
    }
    list_->resizeColumnToContents(0);
    list_->setColumnWidth(0, list_->columnWidth(0) + 24);
    list_->header()->setStretchLastSection(true);
    // Tall enough for the longest list (an NTFS candidate's) without a scroll bar.
    const int rowHeight = list_->sizeHintForRow(0) > 0 ? list_->sizeHintForRow(0) : 18;
    list_->setMinimumSize(420, std::min(rowHeight * (static_cast<int>(rows.size()) + 2), 600));
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace keldrin::ui
