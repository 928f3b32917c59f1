#include "ui/dialogs/CPropertiesDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

#include "engine/model/DataRunList.h"
#include "ui/app/Prompts.h"
#include "ui/app/ShownNames.h"
#include "ui/controller/FileCells.h"
#include "ui/controller/Format.h"

namespace keldrin::ui {
namespace {

QString Unknown() {
    return Keldrin::tr("Unknown");
}

QString Time(const IFileProperties* p, uint32_t known, uint64_t value) {
    const std::string text = p->GetTypeCode() & known ? FormatListTime(value) : std::string();
    return text.empty() ? Unknown() : QString::fromStdString(text);
}

QString StateText(const IFileProperties* p) {
    const uint8_t state = p->GetState();
    QStringList words;
    words << (state & kStateDeleted ? Keldrin::tr("Deleted") : Keldrin::tr("Not deleted"));
    if (state & kStateLost) words << Keldrin::tr("lost (its folder was not found)");
    if (state & kStateCrossLink) words << Keldrin::tr("its data overlaps another file's");
    if (state & kStateSizeCapped) words << Keldrin::tr("damaged size");
    return words.join(", ");
}

QString AttributeText(const IFileProperties* p) {
    if (!(p->GetTypeCode() & kHasAttributes)) return Unknown();
    const uint16_t attributes = p->GetAttributes();
    const std::pair<uint16_t, QString> names[] = {
        {kAttrFolder, Keldrin::tr("Folder")},       {kAttrReadOnly, Keldrin::tr("Read-only")},
        {kAttrHidden, Keldrin::tr("Hidden")},       {kAttrSystem, Keldrin::tr("System")},
        {kAttrArchive, Keldrin::tr("Archive")},     {kAttrCompressed, Keldrin::tr("Compressed")},
        {kAttrEncrypted, Keldrin::tr("Encrypted")}, {kAttrSparse, Keldrin::tr("Sparse")}};
    QStringList words;
    for (const auto& [bit, name] : names)
        if (attributes & bit) words << name;
    return words.isEmpty() ? Keldrin::tr("None") : words.join(", ");
}

}  // namespace

QList<ShownRow> FileSummaryRows(const CFileNode* node) {
    QList<ShownRow> rows;
    const IFileProperties* p = node ? node->GetProperties() : nullptr;
    if (!p) return rows;
    const bool folder = IsFolderNode(node);
    rows.append({Keldrin::tr("Path"), ShownPath(node)});
    if (!folder) {
        const int64_t size = static_cast<int64_t>(p->GetFileSize());
        rows.append({Keldrin::tr("Size"), p->GetTypeCode() & kHasSize
                                              ? Keldrin::tr("%1 (%2 bytes)")
                                                    .arg(QString::fromStdString(FormatSize(size)),
                                                         QString::fromStdString(FormatCount(size)))
                                              : Unknown()});
    }
    rows.append({Keldrin::tr("State"), StateText(p)});
    rows.append({Keldrin::tr("Modified"), Time(p, kHasModificationTime, p->GetModificationTime())});
    rows.append({Keldrin::tr("Created"), Time(p, kHasCreationTime, p->GetCreationTime())});
    rows.append({Keldrin::tr("Accessed"), Time(p, kHasAccessTime, p->GetAccessTime())});
    rows.append({Keldrin::tr("Attributes"), AttributeText(p)});
    if (folder) return rows;
    // Where the data lies on the device the tree was read from, as the copy reads it.
    const std::unique_ptr<IDataRunList> runs = p->GetDataRunList();
    const VolumeLocation location = node->GetVolumeLocation();
    if (runs && runs->IsResident()) {
        rows.append(
            {Keldrin::tr("First sector"), Keldrin::tr("None: the data is kept in the file's record")});
        rows.append({Keldrin::tr("Fragments"), QStringLiteral("0")});
        return rows;
    }
    int64_t fragments = 0;
    QString first = p->GetFileSize() == 0 ? Keldrin::tr("None: the file is empty") : Unknown();
    if (runs && location.sectorsPerCluster > 0) {
        bool firstFound = false;
        for (const Extent& e : runs->GetExtents()) {
            if (e.IsSparse() || e.length == 0) continue;
            ++fragments;
            if (firstFound) continue;
            firstFound = true;
            first = QString::number(location.firstSector +
                                    static_cast<int64_t>(e.start * location.sectorsPerCluster));
        }
    }
    rows.append({Keldrin::tr("First sector"), first});
    rows.append({Keldrin::tr("Fragments"), QString::fromStdString(FormatCount(fragments))});
    return rows;
}

CPropertiesDlg::CPropertiesDlg(const CFileNode* node, QWidget* parent) : QDialog(parent) {
    setObjectName("properties");
    setWindowTitle(Keldrin::tr("Properties"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QTreeWidget(this);
    list_->setObjectName("propertyList");
    list_->setRootIsDecorated(false);
    list_->setColumnCount(2);
    list_->setHeaderLabels({Keldrin::tr("Name"), Keldrin::tr("Value")});
    list_->setColumnWidth(0, 150);
    list_->setWordWrap(true);
    const IFileProperties* p = node ? node->GetProperties() : nullptr;
    if (p) {
        auto* name = new QTreeWidgetItem(list_, {Keldrin::tr("Name"), ShownName(node)});
        name->setToolTip(1, name->text(1));
    }
    for (const ShownRow& row : FileSummaryRows(node)) {
        auto* item = new QTreeWidgetItem(list_, {row.first, row.second});
        item->setToolTip(1, row.second);
    }
    const std::vector<PropertyRow> details = PropertyRows(node);
    if (!details.empty()) {
        // The file system's own fields, for those who look further.
        auto* heading = new QTreeWidgetItem(list_, {Keldrin::tr("File system details")});
        heading->setFirstColumnSpanned(true);
        heading->setFlags(Qt::ItemIsEnabled);
        QFont bold = heading->font(0);
        bold.setBold(true);
        heading->setFont(0, bold);
    }
    for (const PropertyRow& row : details) {
        if (row.first == "Name") continue;  // the first row already
        // Names and the words of PropertyRows are the program's own; other values are the volume's.
        static const std::set<std::string> kWords = {"Yes", "No", "Whole", "Truncated", "Not checkable"};
        const QString value =
            kWords.count(row.second) ? Tr(row.second.c_str()) : QString::fromStdString(row.second);
        auto* item = new QTreeWidgetItem(list_, {Tr(row.first.c_str()), value});
        item->setToolTip(1, value);
    }
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(520, 460);
}

}  // namespace keldrin::ui
