#include "ui/dialogs/CImageDiskMasterDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/devices/SliceFileName.h"
#include "ui/app/Help.h"
#include "ui/app/Prompts.h"
#include "ui/controller/Format.h"
#include "ui/dialogs/ImagingRun.h"
#include "ui/dialogs/SectorRangeCtrl.h"
#include "ui/dialogs/WizardFrame.h"

namespace keldrin::ui {

namespace {

constexpr int kClockMs = 300;
// Every fourth tick of the clock (about a second) the destination's free space is read.
constexpr int kFreeSpaceTicks = 4;

const char* const kPageTitles[] = {
    QT_TRANSLATE_NOOP("Keldrin", "Choose how to image the device"),
    QT_TRANSLATE_NOOP("Keldrin", "Where the disk image is written"),
    QT_TRANSLATE_NOOP("Keldrin", "Choose the sectors to image"),
    QT_TRANSLATE_NOOP("Keldrin", "Ready to image"),
    QT_TRANSLATE_NOOP("Keldrin", "Imaging"),
    QT_TRANSLATE_NOOP("Keldrin", "Imaging finished"),
};

const char* const kSliceTexts[] = {"4G", "2G", "1G", "640MB"};

QString ImageFilter() {
    return Keldrin::tr("Keldrin disk image (*.kdi)");
}

QString MegabytesText(int64_t megabytes) {
    return megabytes < 0 ? QStringLiteral("?") : QString::number(megabytes) + "  MB";
}

QLabel* Caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

CImageDiskMasterDlg::CImageDiskMasterDlg(IStorageDevice* source, const QString& sourceName,
                                         uint32_t diskNumber, QWidget* parent)
    : QDialog(parent),
      source_(source),
      sourceName_(sourceName),
      diskNumber_(diskNumber),
      totalSectors_(source ? source->GetTotalSectors() : 0) {
    setObjectName("imageDiskWizard");
    setWindowTitle(Keldrin::tr("Create Disk Image Wizard"));
    setModal(true);
    region_ = {0, std::max<int64_t>(totalSectors_ - 1, 0)};

    const WizardFrame frame = BuildWizardFrame(*this);
    title_ = frame.title;
    pages_ = frame.pages;
    back_ = frame.back;
    next_ = frame.next;
    cancel_ = frame.cancel;
    pages_->addWidget(BuildModePage());
    pages_->addWidget(BuildPathPage());
    pages_->addWidget(BuildRegionPage());
    pages_->addWidget(BuildSummaryPage());
    pages_->addWidget(BuildRunPage());
    pages_->addWidget(BuildResultPage());
    connect(back_, &QPushButton::clicked, this, [this] { Back(); });
    connect(next_, &QPushButton::clicked, this, [this] { Next(); });
    connect(cancel_, &QPushButton::clicked, this, &CImageDiskMasterDlg::reject);

    clock_ = new QTimer(this);
    clock_->setInterval(kClockMs);
    connect(clock_, &QTimer::timeout, this, [this] {
        UpdateTimes();
        if (++ticks_ % kFreeSpaceTicks == 0) UpdateFreeSpace();
    });
    resize(560, 400);
    ShowPage(kModePage);
}

CImageDiskMasterDlg::~CImageDiskMasterDlg() = default;

QWidget* CImageDiskMasterDlg::BuildModePage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Caption(Keldrin::tr("Source: %1").arg(sourceName_), page));
    quick_ = new QRadioButton(
        Keldrin::tr("Quick imaging: the whole device, compressed (Normal), in slices of at most 4 GB"), page);
    advanced_ = new QRadioButton(
        Keldrin::tr("Advanced imaging: choose the compression, the slice size and the sectors to image"),
        page);
    quick_->setObjectName("quickMode");
    advanced_->setObjectName("advancedMode");
    quick_->setChecked(true);
    layout->addWidget(quick_);
    layout->addWidget(advanced_);
    layout->addWidget(Caption(Keldrin::tr("An image is read once from the device; recover from the image and "
                                          "keep a failing disk from further wear."),
                              page));
    layout->addStretch();
    return page;
}

QWidget* CImageDiskMasterDlg::BuildPathPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Caption(Keldrin::tr("Disk image file:"), page));
    auto* row = new QHBoxLayout;
    pathEdit_ = new QLineEdit(page);
    pathEdit_->setObjectName("imagePath");
    pathEdit_->setText(QDir::home().filePath(QString::fromUtf8(kDefaultImageFileName)));
    auto* browse = new QPushButton(Keldrin::tr("Browse..."), page);
    row->addWidget(pathEdit_, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    connect(browse, &QPushButton::clicked, this, &CImageDiskMasterDlg::Browse);

    options_ = new QWidget(page);
    auto* grid = new QFormLayout(options_);
    grid->setContentsMargins(0, 8, 0, 0);
    compress_ = new QCheckBox(Keldrin::tr("Compress Disk Image File,compression level:"), options_);
    compress_->setChecked(true);
    level_ = new QComboBox(options_);
    for (CompressionChoice choice :
         {CompressionChoice::kFastest, CompressionChoice::kNormal, CompressionChoice::kMaximum})
        level_->addItem(Tr(CompressionText(choice)), static_cast<int>(choice));
    level_->setCurrentIndex(1);
    split_ =
        new QCheckBox(Keldrin::tr("Split Disk Image into slices,maximum size of a slice file:"), options_);
    split_->setChecked(true);
    slice_ = new QComboBox(options_);
    for (int i = 0; i < 4; ++i) slice_->addItem(kSliceTexts[i], i);
    grid->addRow(compress_, level_);
    grid->addRow(split_, slice_);
    connect(compress_, &QCheckBox::toggled, level_, &QWidget::setEnabled);
    connect(split_, &QCheckBox::toggled, slice_, &QWidget::setEnabled);
    layout->addWidget(options_);
    layout->addStretch();
    return page;
}

QWidget* CImageDiskMasterDlg::BuildRegionPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        Caption(Keldrin::tr("The device has %1 sectors (%2). Type the first and the last sector to "
                            "image, or drag over the bar.")
                    .arg(totalSectors_)
                    .arg(QString::fromStdString(FormatSectors(totalSectors_))),
                page));
    range_ = new SectorRangeCtrl(page);
    range_->SetTotal(totalSectors_);
    range_->SetRange(region_.first, region_.last);
    layout->addWidget(range_);
    auto* form = new QFormLayout;
    // Sector numbers are 64-bit: a disk of more than 1 TiB has sectors past the 32-bit range.
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]{1,19}"), page);
    firstEdit_ = new QLineEdit(QString::number(region_.first), page);
    lastEdit_ = new QLineEdit(QString::number(region_.last), page);
    firstEdit_->setObjectName("firstSector");
    lastEdit_->setObjectName("lastSector");
    firstEdit_->setValidator(digits);
    lastEdit_->setValidator(digits);
    form->addRow(Keldrin::tr("First sector:"), firstEdit_);
    form->addRow(Keldrin::tr("Last sector:"), lastEdit_);
    layout->addLayout(form);
    auto* whole = new QPushButton(Keldrin::tr("Whole device"), page);
    layout->addWidget(whole, 0, Qt::AlignLeft);
    layout->addStretch();
    connect(range_, &SectorRangeCtrl::RangeChanged, this, [this](int64_t first, int64_t last) {
        firstEdit_->setText(QString::number(first));
        lastEdit_->setText(QString::number(last));
    });
    connect(firstEdit_, &QLineEdit::editingFinished, this, &CImageDiskMasterDlg::ReadRegionEdits);
    connect(lastEdit_, &QLineEdit::editingFinished, this, &CImageDiskMasterDlg::ReadRegionEdits);
    connect(whole, &QPushButton::clicked, this, [this] {
        firstEdit_->setText("0");
        lastEdit_->setText(QString::number(std::max<int64_t>(totalSectors_ - 1, 0)));
        ReadRegionEdits();
    });
    return page;
}

QWidget* CImageDiskMasterDlg::BuildSummaryPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    summary_ = new QLabel(page);
    summary_->setObjectName("summary");
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    layout->addWidget(summary_);
    layout->addWidget(Caption(Keldrin::tr("Click Next to start imaging."), page));
    layout->addStretch();
    return page;
}

QWidget* CImageDiskMasterDlg::BuildRunPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    progress_ = new QProgressBar(page);
    progress_->setRange(0, 1000);
    layout->addWidget(progress_);
    auto* form = new QFormLayout;
    currentFile_ = new QLabel(page);
    currentFile_->setWordWrap(true);
    freeSpace_ = new QLabel(page);
    elapsed_ = new QLabel("00:00:00", page);
    remaining_ = new QLabel(page);
    form->addRow(Keldrin::tr("Current file:"), currentFile_);
    form->addRow(Keldrin::tr("Disk free space:"), freeSpace_);
    form->addRow(Keldrin::tr("Elapsed time:"), elapsed_);
    form->addRow(Keldrin::tr("Remaining time:"), remaining_);
    layout->addLayout(form);
    layout->addStretch();
    return page;
}

QWidget* CImageDiskMasterDlg::BuildResultPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    result_ = new QLabel(page);
    result_->setObjectName("result");
    result_->setWordWrap(true);
    result_->setTextFormat(Qt::PlainText);
    layout->addWidget(result_);
    layout->addStretch();
    return page;
}

int CImageDiskMasterDlg::CurrentPage() const {
    return pages_->currentIndex();
}

void CImageDiskMasterDlg::ShowPage(int page) {
    pages_->setCurrentIndex(page);
    title_->setText(Tr(kPageTitles[page]));
    options_->setVisible(advanced_->isChecked());
    back_->setEnabled(page != kModePage && page < kRunPage);
    next_->setEnabled(page != kRunPage);
    next_->setText(page == kResultPage    ? Keldrin::tr("Finish")
                   : page == kSummaryPage ? Keldrin::tr("Start")
                                          : Keldrin::tr("&Next >"));
    cancel_->setEnabled(page != kResultPage);
    if (page == kSummaryPage) FillSummary();
}

bool CImageDiskMasterDlg::Next() {
    switch (CurrentPage()) {
        case kModePage:
            ShowPage(kPathPage);
            return true;
        case kPathPage:
            if (!LeavePathPage()) return false;
            ShowPage(advanced_->isChecked() ? kRegionPage : kSummaryPage);
            return true;
        case kRegionPage:
            ReadRegionEdits();
            ShowPage(kSummaryPage);
            return true;
        case kSummaryPage:
            return StartRun();
        case kResultPage:
            accept();
            return true;
        default:
            return false;
    }
}

bool CImageDiskMasterDlg::Back() {
    const int page = CurrentPage();
    if (page == kModePage || page >= kRunPage) return false;
    if (page == kSummaryPage)
        ShowPage(advanced_->isChecked() ? kRegionPage : kPathPage);
    else
        ShowPage(page - 1);
    return true;
}

void CImageDiskMasterDlg::Browse() {
    const QString chosen = GetPrompts().savePath(this, pathEdit_->text(), ImageFilter());
    if (!chosen.isEmpty()) pathEdit_->setText(chosen);
}

bool CImageDiskMasterDlg::LeavePathPage() {
    const std::string path = NormalizedImagePath(pathEdit_->text().toStdString());
    if (path.empty()) {
        GetPrompts().warn(this, Keldrin::tr("Please enter the path of the disk image file."));
        pathEdit_->clear();
        return false;
    }
    pathEdit_->setText(QString::fromStdString(path));
    switch (CheckImagePlace(path)) {
        case PlaceCheck::kOk:
            imagePath_ = QString::fromStdString(path);
            return true;
        case PlaceCheck::kNoSpace:
            GetPrompts().warn(this,
                              Keldrin::tr("There is no free space where the disk image would be written. "
                                          "Please choose another place."));
            return false;
        case PlaceCheck::kNotWritable:
            GetPrompts().warn(this,
                              Keldrin::tr("The disk image cannot be written there. Please choose another "
                                          "folder."));
            return false;
    }
    return false;
}

void CImageDiskMasterDlg::ReadRegionEdits() {
    region_ = ClampRegion(firstEdit_->text().toLongLong(), lastEdit_->text().toLongLong(), totalSectors_);
    firstEdit_->setText(QString::number(region_.first));
    lastEdit_->setText(QString::number(region_.last));
    range_->SetRange(region_.first, region_.last);
}

CompressionSetting CImageDiskMasterDlg::Compression() const {
    if (!advanced_->isChecked()) return CompressionFor(CompressionChoice::kNormal);
    if (!compress_->isChecked()) return CompressionFor(CompressionChoice::kNone);
    return CompressionFor(static_cast<CompressionChoice>(level_->currentData().toInt()));
}

int64_t CImageDiskMasterDlg::SliceSectors() const {
    if (!advanced_->isChecked()) return SliceSectorsFor(true, SliceChoice::k4G);
    return SliceSectorsFor(split_->isChecked(), static_cast<SliceChoice>(slice_->currentData().toInt()));
}

SectorRegion CImageDiskMasterDlg::Region() const {
    if (!advanced_->isChecked()) return {0, std::max<int64_t>(totalSectors_ - 1, 0)};
    return region_;
}

void CImageDiskMasterDlg::FillSummary() {
    const CompressionSetting compression = Compression();
    CompressionChoice choice = CompressionChoice::kNone;
    for (CompressionChoice c :
         {CompressionChoice::kFastest, CompressionChoice::kNormal, CompressionChoice::kMaximum})
        if (compression.type != 0 && CompressionFor(c).level == compression.level) choice = c;
    const QString slices = QString::fromStdString(FormatSectors(SliceSectors()));
    summary_->setText(Keldrin::tr("Source: %1").arg(sourceName_) + "\n" +
                      Keldrin::tr("Size: %1").arg(QString::fromStdString(SourceSizeText(totalSectors_))) +
                      "\n" + Keldrin::tr("Region: sectors %1 to %2").arg(Region().first).arg(Region().last) +
                      "\n" + Keldrin::tr("Compression level: %1").arg(Tr(CompressionText(choice))) + "\n" +
                      Keldrin::tr("Largest slice file: %1").arg(slices) + "\n" +
                      Keldrin::tr("Disk image file: %1").arg(imagePath_));
}

bool CImageDiskMasterDlg::StartRun() {
    const std::string path = imagePath_.toStdString();
    const int64_t free = FreeMegabytes(path);
    if (free >= 0 && free < kLowSpaceMegabytes) {
        GetPrompts().warn(this,
                          Keldrin::tr("There is less than 20 MB of free space where the disk image would be "
                                      "written. Imaging is cancelled; please choose another place."));
        return false;
    }
    run_ = std::make_unique<ImagingRun>();
    CCompressController& controller = run_->Controller();
    const SectorRegion region = Region();
    controller.SetSource(source_, sourceName_.toStdString(), region.first, region.Count(), diskNumber_);
    const CompressionSetting compression = Compression();
    controller.SetCompression(compression.type, compression.level, SliceSectors());
    controller.SetImagePath(path);
    controller.SetThreads(threads_);
    if (!controller.CheckSettings()) {
        GetPrompts().warn(this, QString::fromStdString(controller.Message()));
        run_.reset();
        return false;
    }
    run_->SetPlaceAsker([this](const std::string&) { return AskForNewPlace(); });
    connect(run_.get(), &ImagingRun::Finished, this, &CImageDiskMasterDlg::ShowResult);
    ShowPage(kRunPage);
    currentFile_->setText(imagePath_);
    freeSpace_->setText(MegabytesText(free));
    elapsed_->setText("00:00:00");
    remaining_->setText(Keldrin::tr("Estimating..."));
    progress_->setValue(0);
    ticks_ = 0;
    freeSpaceLow_ = false;
    runTime_.start();
    run_->Start();
    clock_->start();
    return true;
}

void CImageDiskMasterDlg::UpdateTimes() {
    if (!run_) return;
    const int64_t total = run_->TotalBlocks();
    const int64_t done = run_->DoneBlocks();
    if (total > 0) progress_->setValue(static_cast<int>(done * 1000 / total));
    currentFile_->setText(QString::fromStdString(run_->CurrentFile()));
    const int64_t elapsedMs = runTime_.isValid() ? runTime_.elapsed() : 0;
    elapsed_->setText(QString::fromStdString(FormatDuration(elapsedMs)));
    if (const std::optional<int64_t> left = RemainingSeconds(total, done, elapsedMs))
        remaining_->setText(QString::fromStdString(FormatDurationSeconds(*left)));
    else
        remaining_->setText(Keldrin::tr("Estimating..."));
}

void CImageDiskMasterDlg::UpdateFreeSpace() {
    if (!run_ || !run_->IsRunning()) return;
    const int64_t free = FreeMegabytes(run_->CurrentFile());
    freeSpace_->setText(MegabytesText(free));
    // Asked once per low stretch: a new place that is low as well is asked about after it fills.
    if (free < 0 || free >= kLowSpaceMegabytes) {
        freeSpaceLow_ = false;
        return;
    }
    if (freeSpaceLow_ || asking_) return;
    freeSpaceLow_ = true;
    const std::string place = AskForNewPlace();
    if (place.empty())
        run_->Cancel();
    else
        run_->RequestNewPlace(place);
}

std::string CImageDiskMasterDlg::AskForNewPlace() {
    if (asking_) return {};
    asking_ = true;
    std::string place;
    if (GetPrompts().ask(this,
                         Keldrin::tr("The destination of the disk image is almost full.\n\nDo you want to "
                                     "continue the disk image at another place?"))) {
        // The free-space test is repeated for every place chosen, until one will do or none is.
        for (;;) {
            const QString chosen =
                GetPrompts().savePath(this, QString::fromUtf8(kDefaultImageFileName), ImageFilter());
            place = NormalizedImagePath(chosen.toStdString());
            if (place.empty()) break;
            const int64_t free = FreeMegabytes(place);
            if (CheckImagePlace(place) == PlaceCheck::kOk && free >= kLowSpaceMegabytes) break;
            GetPrompts().warn(this, Keldrin::tr("There is too little free space there. Please choose another "
                                                "place."));
            place.clear();
        }
    }
    if (!place.empty()) currentFile_->setText(QString::fromStdString(place));
    asking_ = false;
    return place;
}

void CImageDiskMasterDlg::ShowResult() {
    clock_->stop();
    if (!run_) return;
    UpdateTimes();
    const ImagingResult result = run_->Result();
    const CCompressController& controller = run_->Controller();
    QString text;
    switch (result) {
        case ImagingResult::kDone:
            text = Keldrin::tr("The disk image has been created.");
            break;
        case ImagingResult::kCancelled:
            text =
                Keldrin::tr("Imaging was cancelled. The sectors imaged so far can be read from the image.");
            break;
        case ImagingResult::kDestinationFull:
            text =
                Keldrin::tr("The destination is full. The sectors imaged so far can be read from the image.");
            break;
        case ImagingResult::kTooManySlices:
        case ImagingResult::kFailed:
            text = Keldrin::tr("The disk image could not be written: %1")
                       .arg(QString::fromStdString(controller.Message()));
            break;
    }
    written_ = result != ImagingResult::kFailed && result != ImagingResult::kTooManySlices;
    if (written_) {
        imagePath_ = QString::fromStdString(controller.GetDescriptionPath());
        text += "\n\n" + Keldrin::tr("Disk image file: %1").arg(imagePath_);
        text += "\n" +
                Keldrin::tr("Imaged: %1 of %2 blocks, %3 written in %4 slice files")
                    .arg(run_->DoneBlocks())
                    .arg(run_->TotalBlocks())
                    .arg(QString::fromStdString(FormatSize(static_cast<int64_t>(controller.GetTotalBytes()))))
                    .arg(controller.GetSliceCount());
        const int64_t unreadable = controller.GetUnreadableSectors();
        text += "\n" + Keldrin::tr("Unreadable sectors: %1").arg(unreadable);
        if (unreadable > 0)
            text += "\n" + Keldrin::tr("They were imaged as zeros and are listed in %1")
                               .arg(QString::fromStdString(controller.GetBadSectorsPath()));
    }
    result_->setText(text);
    ShowPage(kResultPage);
}

void CImageDiskMasterDlg::reject() {
    if (run_ && run_->IsRunning()) {
        if (GetPrompts().ask(this, Keldrin::tr("Do you want to stop imaging? What was written so far stays "
                                               "readable.")))
            run_->Cancel();
        return;
    }
    if (CurrentPage() == kResultPage) {
        accept();
        return;
    }
    QDialog::reject();
}

void CImageDiskMasterDlg::keyPressEvent(QKeyEvent* event) {
    if (!HandleHelpKey(event, kHelpDiskImage)) QDialog::keyPressEvent(event);
}

}  // namespace keldrin::ui
