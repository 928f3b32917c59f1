#include "ui/dialogs/CScanPartitionPropertiesDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/app/Prompts.h"

namespace keldrin::ui {
namespace {

// The labels the candidates give their rows (the engine's words), marked here so that lupdate keeps
// their translations.
[[maybe_unused]] constexpr const char* kCandidateLabels[] = {
    QT_TRANSLATE_NOOP("Keldrin", "Rank"),
    QT_TRANSLATE_NOOP("Keldrin", "File System"),
    QT_TRANSLATE_NOOP("Keldrin", "From FAT32 DBR"),
    QT_TRANSLATE_NOOP("Keldrin", "From FAT32 Backup DBR"),
    QT_TRANSLATE_NOOP("Keldrin", "From FAT16 DBR"),
    QT_TRANSLATE_NOOP("Keldrin", "From FAT12 DBR"),
    QT_TRANSLATE_NOOP("Keldrin", "From folders analysis"),
    QT_TRANSLATE_NOOP("Keldrin", "From files analysis"),
    QT_TRANSLATE_NOOP("Keldrin", "Partition Start Sector"),
    QT_TRANSLATE_NOOP("Keldrin", "Reversed Sector"),
    QT_TRANSLATE_NOOP("Keldrin", "Found FAT1"),
    QT_TRANSLATE_NOOP("Keldrin", "Found FAT2"),
    QT_TRANSLATE_NOOP("Keldrin", "Sectors Per FAT"),
    QT_TRANSLATE_NOOP("Keldrin", "Data Area Start Sector"),
    QT_TRANSLATE_NOOP("Keldrin", "Sectors Per Cluster"),
    QT_TRANSLATE_NOOP("Keldrin", "Partition Sectors Count"),
    QT_TRANSLATE_NOOP("Keldrin", "From first boot record"),
    QT_TRANSLATE_NOOP("Keldrin", "From last boot record"),
    QT_TRANSLATE_NOOP("Keldrin", "From mft files pair"),
    QT_TRANSLATE_NOOP("Keldrin", "From single $mft"),
    QT_TRANSLATE_NOOP("Keldrin", "From $mftMirr"),
    QT_TRANSLATE_NOOP("Keldrin", "From index/folder comparision"),
    QT_TRANSLATE_NOOP("Keldrin", "From First RSTR"),
    QT_TRANSLATE_NOOP("Keldrin", "From Second RSTR"),
    QT_TRANSLATE_NOOP("Keldrin", "partition sectors count"),
    QT_TRANSLATE_NOOP("Keldrin", "data area start sector"),
    QT_TRANSLATE_NOOP("Keldrin", "sectors per cluster"),
    QT_TRANSLATE_NOOP("Keldrin", "Total Clusters"),
    QT_TRANSLATE_NOOP("Keldrin", "Use$MFT"),
    QT_TRANSLATE_NOOP("Keldrin", "ProcessFilesfrom$MFTonly"),
    QT_TRANSLATE_NOOP("Keldrin", "Folders match"),
    QT_TRANSLATE_NOOP("Keldrin", "Files match"),
    QT_TRANSLATE_NOOP("Keldrin", "Sectors per $mft file record"),
    QT_TRANSLATE_NOOP("Keldrin", "$LogFileMatch"),
    QT_TRANSLATE_NOOP("Keldrin", "$AttrDefMatch"),
    QT_TRANSLATE_NOOP("Keldrin", "$UpcaseMatch"),
    QT_TRANSLATE_NOOP("Keldrin", "$MFTSector"),
    QT_TRANSLATE_NOOP("Keldrin", "$LogFileSector"),
    QT_TRANSLATE_NOOP("Keldrin", "$AttrDefSector"),
    QT_TRANSLATE_NOOP("Keldrin", "$UpcaseSector"),
    QT_TRANSLATE_NOOP("Keldrin", "SectorsCountfromSystemFiles"),
};

// A label's translation; the leading spaces that indent the NTFS source rows are kept.
QString TrLabel(const std::string& label) {
    const size_t text = label.find_first_not_of(' ');
    if (text == std::string::npos) return QString::fromStdString(label);
    return QString(static_cast<int>(text), QLatin1Char(' ')) + Tr(label.c_str() + text);
}

}  // namespace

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
        item->setText(0, TrLabel(name));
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
