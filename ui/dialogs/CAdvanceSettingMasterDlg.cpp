/*
 * Builds and runs the options dialog over a working copy of the global scan settings. Four pages
 * sit in a stacked widget switched by a row of buttons, Load fills their widgets from the copy,
 * and accept writes the copy back over the global settings. Only pages that have been shown are
 * read back, so options on a page never opened keep their loaded values; RestoreDefaults likewise
 * touches shown pages only. The RAW page lists the fixed type groups, plus the user's own group.
 * Its ticked types pass through ChosenTypesFromTicked before they are stored.
 */
#include "ui/dialogs/CAdvanceSettingMasterDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/fat/OemCodePage.h"
#include "engine/raw/RawFileType.h"
#include "shared/TypeFilter.h"
#include "ui/app/Help.h"
#include "ui/app/Prompts.h"
#include "ui/app/ShownNames.h"
#include "ui/controller/RawTypeGroups.h"

namespace keldrin::ui {

namespace {

// Each type item stores its RAW type number under this role, and TickTypes and accept read it
// back.
constexpr int kTypeRole = Qt::UserRole;

// The OEM code pages met most on FAT volumes; any other one iconv knows may be typed.
constexpr const char* kCodePages[] = {"CP437", "CP850", "CP852", "CP855",  "CP857",  "CP860", "CP861",
                                      "CP862", "CP863", "CP865", "CP866",  "CP869",  "CP874", "CP932",
                                      "CP936", "CP949", "CP950", "CP1250", "CP1251", "CP1252"};

// The extensions shown after a type's description; a few types are known under two.
QString ShownExtensions(int type) {
    // Two types list both extensions run together. Every other type shows RawFileType's extension
    // in lower case after a dot.
    switch (type) {
        case 31:
            return ".htm.html";
        case 33:
            return ".jpg.jpeg";
        default:
            return "." + QString(RawFileType::Extension(type)).toLower();
    }
}

QIcon IconOf(const QString& fileName) {
    // One provider is created on first use and reused for every icon. Icons are looked up from a
    // file name alone, such as "file.bmp" for a group.
    static QFileIconProvider provider;
    return provider.icon(QFileInfo(fileName));
}

QLabel* Note(QWidget* page, const QString& text) {
    auto* label = new QLabel(text, page);
    label->setWordWrap(true);
    label->setObjectName("note");
    // The page's layout must already exist. Each page builder sets it with new QVBoxLayout(page)
    // before adding notes or boxes.
    page->layout()->addWidget(label);
    return label;
}

}  // namespace

CAdvanceSettingMasterDlg::CAdvanceSettingMasterDlg(bool beforeScan, QWidget* parent)
    : QDialog(parent), working_(GetScanSettings()), beforeScan_(beforeScan) {
    setObjectName("option");
    setWindowTitle(Keldrin::tr("Option"));
    auto* layout = new QVBoxLayout(this);
    auto* switches = new QHBoxLayout;
    // The names follow the order in which the pages are added to the stack below, so button i
    // shows stack page i.
    static constexpr const char* kPageNames[kOptionPageCount] = {
        QT_TRANSLATE_NOOP("Keldrin", "Common"), QT_TRANSLATE_NOOP("Keldrin", "FAT"),
        QT_TRANSLATE_NOOP("Keldrin", "NTFS"), QT_TRANSLATE_NOOP("Keldrin", "RAW")};
    for (int i = 0; i < kOptionPageCount; ++i) {
        pageButtons_[i] = new QPushButton(Tr(kPageNames[i]), this);
        pageButtons_[i]->setObjectName(QString("page%1").arg(i));
        pageButtons_[i]->setAutoDefault(false);
        // i is captured by value, so each button opens its own page.
        connect(pageButtons_[i], &QPushButton::clicked, this, [this, i] { ShowPage(i); });
        switches->addWidget(pageButtons_[i]);
    }
    switches->addStretch();
    layout->addLayout(switches);
    pages_ = new QStackedWidget(this);
    pages_->addWidget(BuildCommonPage());
    pages_->addWidget(BuildFatPage());
    pages_->addWidget(BuildNtfsPage());
    pages_->addWidget(BuildRawPage());
    layout->addWidget(pages_, 1);

    auto* buttons = new QHBoxLayout;
    default_ = new QPushButton(Keldrin::tr("Default"), this);
    default_->setObjectName("default");
    default_->setAutoDefault(false);
    ok_ = new QPushButton(Keldrin::tr("OK"), this);
    ok_->setObjectName("ok");
    // OK is the default button, so Enter accepts. The other buttons have autoDefault off so that
    // focusing them does not take over Enter.
    ok_->setDefault(true);
    cancel_ = new QPushButton(Keldrin::tr("Cancel"), this);
    cancel_->setObjectName("cancel");
    cancel_->setAutoDefault(false);
    buttons->addWidget(default_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(default_, &QPushButton::clicked, this, &CAdvanceSettingMasterDlg::RestoreDefaults);
    connect(ok_, &QPushButton::clicked, this, &CAdvanceSettingMasterDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &CAdvanceSettingMasterDlg::reject);

    // Load runs only after all four pages are built, because it writes into widgets on each of
    // them.
    Load();
    // Opening on the FAT page marks it shown. accept therefore always checks the code page and
    // writes the FAT options.
    ShowPage(kOptionPageFat);
    resize(480, 420);
}

QCheckBox* CAdvanceSettingMasterDlg::AddCheck(QWidget* page, const char* objectName, const QString& text,
                                              bool checked) {
    auto* box = new QCheckBox(text, page);
    box->setObjectName(objectName);
    box->setChecked(checked);
    page->layout()->addWidget(box);
    return box;
}

QWidget* CAdvanceSettingMasterDlg::BuildCommonPage() {
    auto* page = new QWidget(this);
    new QVBoxLayout(page);
    useBootRecords_ = AddCheck(page, "useBootRecords", Keldrin::tr("Use Boot Records"), false);
    Note(page, Keldrin::tr(
                   "Using Boot Records could calculate file system details with better accuracy if the Boot "
                   "Records is not corrupted. "));
    usePartitionTables_ = AddCheck(page, "usePartitionTables", Keldrin::tr("Use Partition Tables"), false);
    extensiveSearch_ =
        AddCheck(page, "extensiveVolumesSearch", Keldrin::tr("Extensive Volumes Search"), false);
    // The hidden boxes are still loaded, reset and saved like the visible ones.
    usePartitionTables_->hide();
    extensiveSearch_->hide();
    static_cast<QVBoxLayout*>(page->layout())->addStretch();
    return page;
}

QWidget* CAdvanceSettingMasterDlg::BuildFatPage() {
    auto* page = new QWidget(this);
    new QVBoxLayout(page);
    auto* codePageRow = new QHBoxLayout;
    codePageRow->addWidget(new QLabel(Keldrin::tr("Code page of short names:"), page));
    fatCodePage_ = new QComboBox(page);
    fatCodePage_->setObjectName("fatCodePage");
    // The combo box is editable so that any code page can be typed. NoInsert keeps typed names out
    // of the list, and accept checks them.
    fatCodePage_->setEditable(true);
    fatCodePage_->setInsertPolicy(QComboBox::NoInsert);
    for (const char* name : kCodePages) fatCodePage_->addItem(name);
    codePageRow->addWidget(fatCodePage_);
    codePageRow->addStretch();
    static_cast<QVBoxLayout*>(page->layout())->addLayout(codePageRow);
    Note(page, Keldrin::tr("The code page DOS or Windows wrote the short (8.3) names in: CP850 in western "
                           "Europe, CP437 in the USA, CP866 for Cyrillic, CP932 for Japanese."));
    fatDate_ = AddCheck(page, "fatCheckDate", Keldrin::tr("Check DATE field of file descriptors"), false);
    fatTime_ = AddCheck(page, "fatCheckTime", Keldrin::tr("Check TIME field of file descriptors"), false);
    // This box has no text and stays hidden, yet it still carries fatThirdOption through Load,
    // RestoreDefaults and accept.
    fatThird_ = AddCheck(page, "fatThirdOption", "", false);
    fatThird_->hide();
    Note(page,
         Keldrin::tr(
             "Un-check these option could generate a larger number of files, but file content could become "
             "less accurate."));
    fatFirstCopy_ = AddCheck(page, "fatUseFirstCopy", Keldrin::tr("Use first FAT copy"), false);
    fatSecondCopy_ = AddCheck(page, "fatUseSecondCopy", Keldrin::tr("Use second FAT copy"), false);
    Note(page, Keldrin::tr(
                   "Un-check these options would find more files, especially useful if you are searching for "
                   "deleted or lost files."));
    static_cast<QVBoxLayout*>(page->layout())->addStretch();
    return page;
}

QWidget* CAdvanceSettingMasterDlg::BuildNtfsPage() {
    auto* page = new QWidget(this);
    new QVBoxLayout(page);
    ntfsVolumeSize_ = AddCheck(page, "ntfsVolumeSizeFromFiles",
                               Keldrin::tr("Use NTFS files for volume size detection"), false);
    Note(page, Keldrin::tr("This option may affect the size of located NTFS volumes"));
    ntfsMft_ = AddCheck(page, "ntfsUseMftFile", Keldrin::tr("Use $MFT file"), false);
    Note(page,
         Keldrin::tr(
             "Check this option to enable $MFT data recovery. In most case, it gives better accuracy of data "
             "recovery; while if $MFT is corrupted, it may lead to incorrect results."));
    ntfsMftOnly_ =
        AddCheck(page, "ntfsShowMftOnlyFiles", Keldrin::tr("Show files that belong to $MFT only"), false);
    Note(
        page,
        Keldrin::tr(
            "Files not included in $MFT probably are garbage, but in some rare cases check this option would "
            "locate good copy of files. "));
    static_cast<QVBoxLayout*>(page->layout())->addStretch();
    return page;
}

QWidget* CAdvanceSettingMasterDlg::BuildRawPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    recoverRaw_ = AddCheck(page, "recoverRawFiles", Keldrin::tr("Recover RAW files:"), false);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(Keldrin::tr("Maximal file size:"), page));
    maxSize_ = new QLineEdit(page);
    maxSize_->setObjectName("maxFileSize");
    sizeRow->addWidget(maxSize_, 1);
    sizeRow->addWidget(new QLabel(Keldrin::tr("Bytes."), page));
    layout->addLayout(sizeRow);
    rawOnly_ = AddCheck(page, "recoverRawFilesOnly", Keldrin::tr("Recover RAW files only"), false);
    layout->addWidget(new QLabel(Keldrin::tr("What file types would you like to recover?"), page));
    tree_ = new QTreeWidget(page);
    tree_->setObjectName("rawTypes");
    tree_->setHeaderHidden(true);
    // The groups are copied, because RawTypeGroups returns a shared const list and the user group
    // may be appended.
    std::vector<RawTypeGroup> groups = RawTypeGroups();
    if (std::vector<int> user = RawFileType::CustomTypes(); !user.empty())
        groups.push_back({kUserTypesGroupName, "file.bin", std::move(user)});
    for (const RawTypeGroup& group : groups) {
        // Group names are stored untranslated and are translated here through Tr.
        auto* parentItem = new QTreeWidgetItem(tree_, QStringList(Tr(group.name)));
        parentItem->setIcon(0, IconOf(group.iconOf));
        for (int type : group.types) {
            auto* child = new QTreeWidgetItem(
                parentItem, QStringList(RawTypeName(type) + "(" + ShownExtensions(type) + ")"));
            child->setIcon(0,
                           IconOf(QString("file.%1").arg(QString(RawFileType::Extension(type)).toLower())));
            // Only child items carry a type. The readers walk children only, so group rows are
            // never read as types.
            child->setData(0, kTypeRole, type);
            child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
            child->setCheckState(0, Qt::Unchecked);
        }
    }
    layout->addWidget(tree_, 1);
    // Ticking or clearing RAW recovery updates the dependent widgets at once.
    connect(recoverRaw_, &QCheckBox::toggled, this, &CAdvanceSettingMasterDlg::UpdateRawEnabling);
    // textEdited fires on user edits only, so setting the text in Load or OnMaxSizeEdited does not
    // call the slot again.
    connect(maxSize_, &QLineEdit::textEdited, this, &CAdvanceSettingMasterDlg::OnMaxSizeEdited);
    return page;
}

void CAdvanceSettingMasterDlg::Load() {
    useBootRecords_->setChecked(working_.useBootRecords);
    usePartitionTables_->setChecked(working_.usePartitionTables);
    extensiveSearch_->setChecked(working_.extensiveVolumesSearch);
    fatDate_->setChecked(working_.fatCheckDate);
    fatTime_->setChecked(working_.fatCheckTime);
    fatThird_->setChecked(working_.fatThirdOption);
    fatFirstCopy_->setChecked(working_.fatUseFirstCopy);
    fatSecondCopy_->setChecked(working_.fatUseSecondCopy);
    fatCodePage_->setCurrentText(QString::fromStdString(working_.fatCodePage));
    ntfsVolumeSize_->setChecked(working_.ntfsVolumeSizeFromFiles);
    ntfsMft_->setChecked(working_.ntfsUseMftFile);
    ntfsMftOnly_->setChecked(working_.ntfsShowMftOnlyFiles);
    recoverRaw_->setChecked(working_.raw.recoverRawFiles);
    rawOnly_->setChecked(working_.raw.recoverRawFilesOnly);
    maxSize_->setText(QString::number(working_.raw.maxFileSize));
    // Types that are absent from the tree are ignored. Items whose type is not in the list are
    // cleared.
    TickTypes(working_.raw.chosenTypes);
    // This runs last so that the enabling matches the loaded RAW box.
    UpdateRawEnabling();
}

void CAdvanceSettingMasterDlg::SetTypesEditable(bool editable) {
    typesEditable_ = editable;
    UpdateRawEnabling();
}

void CAdvanceSettingMasterDlg::UpdateRawEnabling() {
    const bool raw = recoverRaw_->isChecked();
    // RAW-only can change only before a scan and with RAW recovery on. The type tree needs both
    // typesEditable_ and RAW recovery.
    rawOnly_->setEnabled(beforeScan_ && raw);
    tree_->setEnabled(typesEditable_ && raw);
}

void CAdvanceSettingMasterDlg::TickTypes(const std::vector<int>& types) {
    for (int g = 0; g < tree_->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree_->topLevelItem(g);
        for (int c = 0; c < group->childCount(); ++c) {
            QTreeWidgetItem* child = group->child(c);
            const bool chosen =
                std::find(types.begin(), types.end(), child->data(0, kTypeRole).toInt()) != types.end();
            child->setCheckState(0, chosen ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void CAdvanceSettingMasterDlg::ShowPage(int page) {
    // Indices out of range are ignored.
    if (page < 0 || page >= kOptionPageCount) return;
    for (QPushButton* button : pageButtons_) button->setEnabled(true);
    // The shown page's button is disabled, which marks it as the current one.
    pageButtons_[page]->setEnabled(false);
    pages_->setCurrentIndex(page);
    // shown_ only ever turns on. It records which pages accept and RestoreDefaults may touch.
    shown_[page] = true;
    current_ = page;
}

void CAdvanceSettingMasterDlg::RestoreDefaults() {
    // Common, FAT and RAW boxes reset to fixed values here. The FAT code page and the NTFS boxes
    // take the values of a default-constructed ScanSettings.
    if (shown_[kOptionPageCommon]) {
        useBootRecords_->setChecked(true);
        usePartitionTables_->setChecked(false);
        extensiveSearch_->setChecked(false);
    }
    if (shown_[kOptionPageFat]) {
        for (QCheckBox* box : {fatDate_, fatTime_, fatThird_, fatFirstCopy_, fatSecondCopy_})
            box->setChecked(true);
        fatCodePage_->setCurrentText(QString::fromStdString(ScanSettings().fatCodePage));
    }
    if (shown_[kOptionPageNtfs]) {
        const ScanSettings defaults;
        ntfsVolumeSize_->setChecked(defaults.ntfsVolumeSizeFromFiles);
        ntfsMft_->setChecked(defaults.ntfsUseMftFile);
        ntfsMftOnly_->setChecked(defaults.ntfsShowMftOnlyFiles);
    }
    if (shown_[kOptionPageRaw]) {
        recoverRaw_->setChecked(true);
        rawOnly_->setChecked(false);
        maxSize_->setText("50000000");
        // With types locked, the ticks stay as they are. Otherwise every built-in type from
        // kFirstBuiltInRawType to kLastBuiltInRawType is ticked, and all other items, user types
        // included, are cleared.
        if (typesEditable_) {
            std::vector<int> all;
            for (int i = kFirstBuiltInRawType; i <= kLastBuiltInRawType; ++i) all.push_back(i);
            TickTypes(all);
        }
        // This is called even though toggled may already have run it, because setChecked emits
        // nothing when the box was already ticked.
        UpdateRawEnabling();
    }
}

void CAdvanceSettingMasterDlg::OnMaxSizeEdited(const QString& text) {
    // A negative size would mean no file is ever kept: it becomes 0 and the field says so.
    if (text.toLongLong() < 0) maxSize_->setText(QString::number(0));
}

void CAdvanceSettingMasterDlg::accept() {
    // The code page is normalised before the check, so " cp850 " becomes "CP850". The normalised
    // text is also what gets stored.
    const QString codePage = fatCodePage_->currentText().trimmed().toUpper();
    if (shown_[kOptionPageFat] && !fat::IsKnownCodePage(codePage.toStdString())) {
        // Names read through a code page that does not exist would all be wrong: the dialog stays.
        ShowPage(kOptionPageFat);
        fatCodePage_->setFocus();
        GetPrompts().warn(this, Keldrin::tr("The code page \"%1\" is not known. Choose one from the list, "
                                            "such as CP850 or CP437.")
                                    .arg(codePage));
        return;
    }
    // Widgets of a page never shown are not read, so working_ keeps its copied values for that
    // page.
    if (shown_[kOptionPageCommon]) {
        working_.useBootRecords = useBootRecords_->isChecked();
        working_.usePartitionTables = usePartitionTables_->isChecked();
        working_.extensiveVolumesSearch = extensiveSearch_->isChecked();
    }
    if (shown_[kOptionPageFat]) {
        working_.fatCheckDate = fatDate_->isChecked();
        working_.fatCheckTime = fatTime_->isChecked();
        working_.fatThirdOption = fatThird_->isChecked();
        working_.fatUseFirstCopy = fatFirstCopy_->isChecked();
        working_.fatUseSecondCopy = fatSecondCopy_->isChecked();
        working_.fatCodePage = codePage.toStdString();
    }
    if (shown_[kOptionPageNtfs]) {
        working_.ntfsVolumeSizeFromFiles = ntfsVolumeSize_->isChecked();
        working_.ntfsUseMftFile = ntfsMft_->isChecked();
        working_.ntfsShowMftOnlyFiles = ntfsMftOnly_->isChecked();
    }
    if (shown_[kOptionPageRaw]) {
        working_.raw.recoverRawFiles = recoverRaw_->isChecked();
        working_.raw.recoverRawFilesOnly = rawOnly_->isChecked();
        // Text that is not a number reads as 0, and a negative number is raised to 0.
        working_.raw.maxFileSize = std::max<qlonglong>(0, maxSize_->text().toLongLong());
        // With the types locked, chosenTypes keeps its loaded list.
        if (typesEditable_) {
            std::vector<int> ticked;
            for (int g = 0; g < tree_->topLevelItemCount(); ++g) {
                QTreeWidgetItem* group = tree_->topLevelItem(g);
                for (int c = 0; c < group->childCount(); ++c)
                    if (group->child(c)->checkState(0) == Qt::Checked)
                        ticked.push_back(group->child(c)->data(0, kTypeRole).toInt());
            }
            // Ticked types are gathered in tree order and passed on along with whether a type
            // filter is active. ChosenTypesFromTicked then decides whether the OLE and PDF
            // companions are appended.
            working_.raw.chosenTypes =
                ChosenTypesFromTicked(ticked, !GetTypeFilter().IsOff(), working_.raw.recoverRawFilesOnly);
        }
    }
    // The whole working copy replaces the global settings, including the fields of pages that were
    // never read back.
    GetScanSettings() = working_;
    QDialog::accept();
}

void CAdvanceSettingMasterDlg::keyPressEvent(QKeyEvent* event) {
    // Keys other than the help key go to QDialog, which handles Escape and Enter.
    if (!HandleHelpKey(event, kHelpOptionDialog)) QDialog::keyPressEvent(event);
}

}  // namespace keldrin::ui
