#include "ui/pages/CDeviceSelectCtrl.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <algorithm>

#include "ui/app/Prompts.h"
#include "ui/app/ShownNames.h"

namespace keldrin::ui {
namespace {

constexpr int kDeviceColumnWidth = 250;

QIcon RowIcon(int icon) {
    switch (icon) {
        case kIconFloppy:
            return QIcon(":/pictures/icon_floppy.svg");
        case kIconPartition:
            return QIcon(":/pictures/icon_partition.svg");
        case kIconImage:
            return QIcon(":/pictures/icon_image.svg");
        case kIconPrevious:
            return QIcon(":/pictures/icon_previous.svg");
        case kIconUsb:
            return QIcon(":/pictures/icon_usb.svg");
        default:
            return QIcon(":/pictures/icon_disk.svg");
    }
}

// A state file's description, "Results for \n<Kind> \"<name>\"", on one line; its fixed words are
// ours and translated, the name is data.
QString PreviousDescription(const QString& description) {
    static const char* const kKinds[] = {
        QT_TRANSLATE_NOOP("Keldrin", "Partition"), QT_TRANSLATE_NOOP("Keldrin", "Image File"),
        QT_TRANSLATE_NOOP("Keldrin", "Disk Set"), QT_TRANSLATE_NOOP("Keldrin", "Disk")};
    const QString head = QStringLiteral("Results for \n");
    if (!description.startsWith(head)) return QString(description).replace('\n', ' ');
    QString rest = description.mid(head.size());
    for (const char* kind : kKinds) {
        const QString word = QString::fromLatin1(kind) + ' ';
        if (rest.startsWith(word)) {
            rest = Tr(kind) + ' ' + rest.mid(word.size());
            break;
        }
    }
    return Keldrin::tr("Results for") + ' ' + rest;
}

// The fixed words of a dynamic volume's text: its kind after the file system, "(NTFS, Spanned)", and
// its marks, " (member missing)". Labels and names around them are data and stay.
QString TranslateDynamicWords(QString text) {
    for (const char* kind : kDynamicKinds)
        text.replace(QStringLiteral(", %1)").arg(QLatin1String(kind)), QStringLiteral(", %1)").arg(Tr(kind)));
    // A member's line names a missing disk by its id.
    static const QRegularExpression missing(QStringLiteral("(^|\n)missing disk "));
    text.replace(missing, QStringLiteral("\\1%1 ").arg(Tr(kMissingDisk)));
    for (const char* mark : {kMemberMissing, kMemberCutShort})
        text.replace(QStringLiteral(" (%1)").arg(QLatin1String(mark)), QStringLiteral(" (%1)").arg(Tr(mark)));
    return text;
}

}  // namespace

CDeviceSelectCtrl::CDeviceSelectCtrl(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("deviceList");
    setColumnCount(3);
    setHeaderLabels({Keldrin::tr("Device"), Keldrin::tr("Capacity"), Keldrin::tr(" Information")});
    setColumnWidth(0, kDeviceColumnWidth);
    setColumnWidth(1, 150);
    // Stretched to fill; a stretched last column never shrinks below the width set here.
    setColumnWidth(2, 120);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setIconSize(QSize(20, 20));
    // Keeps the file-system name at the end of a long row visible.
    setTextElideMode(Qt::ElideMiddle);
    header()->setStretchLastSection(true);
}

void CDeviceSelectCtrl::SetRows(const std::vector<DeviceRow>& rows) {
    clear();
    for (const DeviceRow& row : rows) {
        auto* item = new QTreeWidgetItem(this);
        QString device = QString::fromStdString(row.device);
        // The one fixed word of an image row is ours; the rest are names.
        if (row.isImage && device.startsWith("Image File, "))
            device = Keldrin::tr("Image File, ") + device.mid(12);
        if (row.isImage && device.startsWith("Disk Set, "))
            device = Keldrin::tr("Disk Set, ") + device.mid(10);
        if (row.isPrevious) device = Tr(row.device.c_str());
        if (row.dynamic) device = TranslateDynamicWords(device);
        item->setText(0, device);
        item->setText(1, QString::fromStdString(row.capacity));
        // A disk's volumes come one a line; a row has room for one, the tooltip for all.
        QString information = row.isPrevious ? PreviousDescription(QString::fromStdString(row.information))
                                             : QString::fromStdString(row.information);
        if (row.dynamic) information = TranslateDynamicWords(information);
        if (row.isFound) information = ShownFoundHow(information);
        item->setText(2, QString(information).replace('\n', "; "));
        if (information.contains('\n')) item->setToolTip(2, information);
        item->setIcon(0, RowIcon(row.icon));
        item->setToolTip(0, device);
    }
    // Long device texts (a disk set's volumes with kind and mark, longer German words) widen the
    // first column, up to a little over half the list; never narrower than it starts.
    const int wanted = sizeHintForColumn(0) + 2 * indentation();
    setColumnWidth(0,
                   std::clamp(wanted, kDeviceColumnWidth, std::max(kDeviceColumnWidth, width() * 11 / 20)));
}

int CDeviceSelectCtrl::SelectedRow() const {
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? -1 : indexOfTopLevelItem(items.front());
}

}  // namespace keldrin::ui
