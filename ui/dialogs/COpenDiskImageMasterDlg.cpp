/*
 * A three-page modal wizard that picks a disk image, checks it, and leaves its absolute path in
 * imagePath_. Next on the path page checks the typed path. A readable file that is not a .kdi
 * image is accepted at once. A .kdi image is inspected and goes either to the info page or, when
 * slices are missing, to the correction page. On the correction page the slice list held by
 * correction_ is edited; Next applies the changes and inspects the image again before the info
 * page, whose Finish accepts. Back always returns to the path page, and file choosing goes through
 * Choose so a chooser_ set on the dialog can answer instead of the file dialog.
 */
#include "ui/dialogs/COpenDiskImageMasterDlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "engine/devices/SliceFileName.h"
#include "ui/app/Help.h"
#include "ui/app/Prompts.h"
#include "ui/controller/Format.h"
#include "ui/controller/ImageDevice.h"
#include "ui/controller/ImagingChoices.h"
#include "ui/dialogs/WizardFrame.h"

namespace keldrin::ui {

namespace {

// The page constants index both this array and the stacked pages, which the constructor adds in
// this same order.
const char* const kPageTitles[] = {
    QT_TRANSLATE_NOOP("Keldrin", "Choose the disk image to open"),
    QT_TRANSLATE_NOOP("Keldrin", "Open Disk Image Wizard"),
    QT_TRANSLATE_NOOP("Keldrin", "Correct error in Disk Image Configuration"),
};

// Shown when a chosen slice is rejected, or when a re-check has no refusal text of its own.
const char* const kInvalidSlice = QT_TRANSLATE_NOOP("Keldrin", "This is an INVALID file, please check it!");

// Unknown codes are shown as their number, so a code of 7 reads "7".
QString CompressionName(uint32_t type) {
    switch (type) {
        case 0:
            return Keldrin::tr("None");
        case 1:
            return "bzip2";
        case 2:
            return "zlib";
        case 3:
            return "LZMA";
        default:
            return QString::number(type);
    }
}

}  // namespace

COpenDiskImageMasterDlg::COpenDiskImageMasterDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("openDiskImageWizard");
    setWindowTitle(Keldrin::tr("Open Disk Image Wizard"));
    setModal(true);
    // The shared frame supplies the title label, page stack and buttons; the dialog keeps pointers
    // to them.
    const WizardFrame frame = BuildWizardFrame(*this);
    title_ = frame.title;
    pages_ = frame.pages;
    back_ = frame.back;
    next_ = frame.next;
    cancel_ = frame.cancel;
    // The order of these three calls fixes the page indices that ShowPage and Next switch on.
    pages_->addWidget(BuildPathPage());
    pages_->addWidget(BuildInfoPage());
    pages_->addWidget(BuildCorrectionPage());
    connect(back_, &QPushButton::clicked, this, [this] { Back(); });
    connect(next_, &QPushButton::clicked, this, [this] { Next(); });
    // Cancel goes through the overridden reject, which asks before closing.
    connect(cancel_, &QPushButton::clicked, this, &COpenDiskImageMasterDlg::reject);
    resize(600, 400);
    // ShowPage sets the title, the button states and the focus, which the empty stack does not
    // have yet.
    ShowPage(kPathPage);
}

QWidget* COpenDiskImageMasterDlg::BuildPathPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* caption =
        new QLabel(Keldrin::tr("Disk image file (a Keldrin image \"*.kdi\", a raw image of a disk or "
                               "partition, or an E01, VHD, VHDX, VMDK or QCOW2 image):"),
                   page);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    pathEdit_ = new QLineEdit(page);
    pathEdit_->setObjectName("imagePath");
    auto* browse = new QPushButton(Keldrin::tr("Browse..."), page);
    row->addWidget(pathEdit_, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    layout->addStretch();
    connect(browse, &QPushButton::clicked, this, [this] {
        // Browsing starts in the folder of whatever is typed. The first filter is the one selected
        // by default.
        const QString chosen = Choose(QFileInfo(pathEdit_->text()).path(),
                                      Keldrin::tr("Keldrin disk image (*.kdi)") + ";;" +
                                          Keldrin::tr("Raw disk images (*.img *.dd *.raw)") + ";;" +
                                          Keldrin::tr("Forensic and virtual-machine images (*.E01 *.e01 "
                                                      "*.Ex01 *.ex01 *.vhd *.vhdx *.vmdk *.qcow2 *.qcow)") +
                                          ";;" + Keldrin::tr("All files (*)"));
        // A cancelled browse returns an empty string and leaves the typed path as it was.
        if (!chosen.isEmpty()) pathEdit_->setText(chosen);
    });
    return page;
}

QWidget* COpenDiskImageMasterDlg::BuildInfoPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    info_ = new QLabel(page);
    info_->setObjectName("imageInfo");
    // Plain text makes paths and source names with markup characters show literally.
    info_->setTextFormat(Qt::PlainText);
    info_->setWordWrap(true);
    layout->addWidget(info_);
    auto* hint = new QLabel(Keldrin::tr("Click Finish to list the image beside the devices."), page);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addStretch();
    return page;
}

QWidget* COpenDiskImageMasterDlg::BuildCorrectionPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* caption =
        new QLabel(Keldrin::tr("Some slice files of the image are not where the image says. Locate "
                               "each slice marked INVALID, then click Next."),
                   page);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    slices_ = new QTreeWidget(page);
    slices_->setObjectName("sliceList");
    slices_->setRootIsDecorated(false);
    slices_->setHeaderLabels({Keldrin::tr("slice"), Keldrin::tr("Location"), Keldrin::tr("Status")});
    // The slice number column fits its contents, and the location column takes the remaining
    // width.
    slices_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    slices_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(slices_, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(Keldrin::tr("Add slice"), page);
    auto* remove = new QPushButton(Keldrin::tr("Remove"), page);
    auto* locate = new QPushButton(Keldrin::tr("Locate slice"), page);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(locate);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] {
        // AddSlice and RemoveSlice report whether the list changed, and only then is it redrawn.
        if (correction_.AddSlice()) FillSlices();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (correction_.RemoveSlice()) FillSlices();
    });
    connect(locate, &QPushButton::clicked, this, [this] {
        const int row = slices_->indexOfTopLevelItem(slices_->currentItem());
        // With no current row, the first slice is located.
        LocateSlice(row >= 0 ? row : 0);
    });
    connect(slices_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { LocateSlice(slices_->indexOfTopLevelItem(item)); });
    return page;
}

int COpenDiskImageMasterDlg::CurrentPage() const {
    return pages_->currentIndex();
}

void COpenDiskImageMasterDlg::ShowPage(int page) {
    pages_->setCurrentIndex(page);
    title_->setText(Tr(kPageTitles[page]));
    // Back is disabled only on the path page. Next reads Finish only on the info page, the
    // wizard's last step.
    back_->setEnabled(page != kPathPage);
    next_->setText(page == kInfoPage ? Keldrin::tr("Finish") : Keldrin::tr("&Next >"));
    // The path is typed first: without this the keys went nowhere until the field was clicked.
    if (page == kPathPage) pathEdit_->setFocus();
}

QString COpenDiskImageMasterDlg::Choose(const QString& folder, const QString& filter) {
    // When set, chooser_ answers in place of the file dialog, with the same folder and filter.
    if (chooser_) return chooser_(folder, filter);
    return QFileDialog::getOpenFileName(this, Keldrin::tr("Open Disk Image"), folder, filter);
}

bool COpenDiskImageMasterDlg::Next() {
    switch (CurrentPage()) {
        case kPathPage:
            return LeavePathPage();
        case kInfoPage:
            // Finish on the info page closes the wizard as accepted, with imagePath_ already set.
            accept();
            return true;
        case kCorrectionPage: {
            std::string error;
            // A failed Apply leaves the wizard on the correction page and shows its error text
            // through translation.
            if (!correction_.Apply(error)) {
                GetPrompts().warn(this, Tr(error.c_str()));
                return false;
            }
            // The image is inspected again after Apply, so the info page shows the corrected
            // image; any result other than kComplete stays on this page.
            const ImageInspection inspection = InspectImage(imagePath_.toStdString());
            if (inspection.check != ImageCheck::kComplete) {
                const char* refusal = OpenRefusalText(inspection.check);
                // OpenRefusalText may have no text for the check, and then the invalid-slice
                // message is used.
                GetPrompts().warn(this, Tr(refusal ? refusal : kInvalidSlice));
                return false;
            }
            FillInfo(inspection);
            ShowPage(kInfoPage);
            return true;
        }
        default:
            return false;
    }
}

bool COpenDiskImageMasterDlg::Back() {
    // From either later page, Back goes straight to the path page. The next pass through
    // LeavePathPage reloads correction_ for a .kdi image.
    if (CurrentPage() == kPathPage) return false;
    ShowPage(kPathPage);
    return true;
}

bool COpenDiskImageMasterDlg::LeavePathPage() {
    // Surrounding spaces are dropped, so a path of only spaces counts as empty.
    const QString typed = pathEdit_->text().trimmed();
    std::error_code error;
    // Slice paths in the companion file are absolute; so is the image's, to find them beside it.
    const std::string path =
        typed.isEmpty() ? std::string() : std::filesystem::absolute(typed.toStdString(), error).string();
    if (typed.isEmpty()) {
        GetPrompts().inform(this, Keldrin::tr("Type or choose the disk image to open."));
        pathEdit_->setFocus();
        return false;
    }
    // A path that cannot be made absolute, or is kMaxImagePathBytes bytes or longer, is refused as
    // not an image.
    if (error || path.size() >= kMaxImagePathBytes) {
        GetPrompts().warn(this, Tr(OpenRefusalText(ImageCheck::kNotImage)));
        return false;
    }
    imagePath_ = QString::fromStdString(path);
    // Anything that IsKdiPath does not accept is treated as a raw image and must be an existing,
    // readable regular file.
    if (!IsKdiPath(path)) {
        // A raw image: the device page reads it as it is and says when it cannot.
        if (!QFileInfo(imagePath_).isFile() || !QFileInfo(imagePath_).isReadable()) {
            GetPrompts().warn(this, Tr(OpenRefusalText(ImageCheck::kNotImage)));
            return false;
        }
        // A raw image is accepted without the info page.
        accept();
        return true;
    }
    const ImageInspection inspection = InspectImage(path);
    // OpenRefusalText returns null for the checks the wizard can go on from, so a complete image
    // or missing slices get past this point.
    if (const char* refusal = OpenRefusalText(inspection.check)) {
        GetPrompts().warn(this, Tr(refusal));
        return false;
    }
    if (inspection.check == ImageCheck::kSlicesMissing) {
        // The correction state is loaded from this inspection before the list is drawn from it.
        correction_.Load(path, inspection);
        FillSlices();
        ShowPage(kCorrectionPage);
        return true;
    }
    FillInfo(inspection);
    ShowPage(kInfoPage);
    return true;
}

void COpenDiskImageMasterDlg::FillInfo(const ImageInspection& inspection) {
    QString text = Keldrin::tr("Disk image file: %1").arg(imagePath_);
    if (inspection.header) {
        const ImageHeader& header = *inspection.header;
        // Each block counts as 256 sectors here. The count is widened to 64 bits before
        // multiplying, so 1000 blocks give 256000 sectors without overflow.
        const int64_t sectors = static_cast<int64_t>(header.blockCount) * 256;
        text += "\n" + Keldrin::tr("Source: %1").arg(QString::fromStdString(header.sourceName));
        // The disk-number line is left out when the number is 255.
        if (header.sourceDiskNumber != 255)
            text += "\n" + Keldrin::tr("Source disk number: %1").arg(header.sourceDiskNumber);
        text += "\n" + Keldrin::tr("Compression: %1").arg(CompressionName(header.compressionType));
        text += "\n" + Keldrin::tr("Size: %1 (%2 sectors)")
                           .arg(QString::fromStdString(FormatSectors(sectors)))
                           .arg(sectors);
        text += "\n" + Keldrin::tr("Slice files: %1").arg(header.sliceCount);
    }
    info_->setText(text);
}

void COpenDiskImageMasterDlg::FillSlices() {
    // The selected row is remembered by index and selected again after the refill, as long as that
    // row still exists.
    const int current = slices_->indexOfTopLevelItem(slices_->currentItem());
    slices_->clear();
    const auto& rows = correction_.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(slices_);
        item->setText(0, QString::number(i));
        item->setText(1, QString::fromStdString(rows[i].path));
        item->setText(2, rows[i].valid ? Keldrin::tr("VALID") : Keldrin::tr("INVALID"));
    }
    if (current >= 0 && current < slices_->topLevelItemCount())
        slices_->setCurrentItem(slices_->topLevelItem(current));
    // Next stays disabled until every slice is marked valid.
    next_->setEnabled(correction_.AllValid());
}

bool COpenDiskImageMasterDlg::LocateSlice(int row) {
    // Rows outside the slice list are ignored, including the -1 given when nothing is selected.
    if (row < 0 || static_cast<size_t>(row) >= correction_.Rows().size()) return false;
    const QString folder = QFileInfo(imagePath_).path();
    // The search starts in the image's folder, where slices are looked for first.
    const QString chosen = Choose(folder, Keldrin::tr("Keldrin slice file (*.kdf)"));
    if (chosen.isEmpty()) return false;
    std::error_code error;
    const std::string path = std::filesystem::absolute(chosen.toStdString(), error).string();
    // The path is made absolute before correction_ checks it. A rejected file leaves the row as it
    // was.
    if (error || !correction_.Locate(static_cast<size_t>(row), path)) {
        GetPrompts().warn(this, Tr(kInvalidSlice));
        return false;
    }
    FillSlices();
    return true;
}

void COpenDiskImageMasterDlg::reject() {
    // Cancel and Escape both come here, and the wizard closes only if the user confirms.
    if (GetPrompts().ask(this, Keldrin::tr("Cancel Wizard ?"))) QDialog::reject();
}

void COpenDiskImageMasterDlg::keyPressEvent(QKeyEvent* event) {
    // The help key is taken first; all other keys keep the default dialog handling.
    if (!HandleHelpKey(event, kHelpDiskImage)) QDialog::keyPressEvent(event);
}

}  // namespace keldrin::ui
