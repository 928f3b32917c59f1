// Renders every page and dialog of the wizard to PNG files, with a disk image opened on the device
// pages, its deleted files built and the image scanned: keldrin_screenshots OUTDIR IMAGE. The language is the
// user's choice as the program reads it ($KELDRIN_LANGUAGE overrides it). With
// $KELDRIN_SCREENSHOT_TEXTS set, the texts each picture shows are written to that file too.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTextStream>
#include <QTranslator>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdio>
#include <cstring>

#include "engine/devices/ImageFileDevice.h"
#include "engine/devices/SliceFileName.h"
#include "engine/fat/FATSearchedPartitionInfo.h"
#include "engine/ntfs/NtfsPhaseTexts.h"
#include "engine/ntfs/SearchedNTFSPartitionInfo.h"
#include "engine/state/StateFiles.h"
#include "platform/Language.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/Prompts.h"
#include "ui/app/Startup.h"
#include "ui/controller/DestinationCheck.h"
#include "ui/controller/Messages.h"
#include "ui/dialogs/CAdvanceSettingMasterDlg.h"
#include "ui/dialogs/CBuildDirectoryDlg.h"
#include "ui/dialogs/CFilePreViewDlg.h"
#include "ui/dialogs/CHasCheckboxPromptDlg.h"
#include "ui/dialogs/CImageDiskMasterDlg.h"
#include "ui/dialogs/CIntelligentSearchingDialog.h"
#include "ui/dialogs/CLostPartitionSearchingDialog.h"
#include "ui/dialogs/COpenDiskImageMasterDlg.h"
#include "ui/dialogs/CPropertiesDlg.h"
#include "ui/dialogs/CRecoveringDlg.h"
#include "ui/dialogs/CScanPartitionPropertiesDlg.h"
#include "ui/dialogs/CSearchFileDlg.h"
#include "ui/dialogs/CSingleFileCopyDlg.h"
#include "ui/dialogs/CWaitingDlg.h"
#include "ui/dialogs/FilePreview.h"
#include "ui/pagelook/CPagelookWindow.h"
#include "ui/pages/CCompleteRecoveryPartitionDeviceSelectPage.h"
#include "ui/pages/CDeleteRecoveryPartitionDeviceSelectPage.h"
#include "ui/pages/CFileListModel.h"
#include "ui/pages/CFileSelectPage.h"
#include "ui/pages/CLostRecoveryDiskDeviceSelectPage.h"
#include "ui/pages/CLostRecoveryPartitionDeviceSelectPage.h"
#include "ui/pages/CSaveFilePage.h"
#include "ui/pages/CSaveResultPage.h"
#include "ui/pages/CThumbnailLoader.h"
#include "ui/pages/CThumbnailView.h"
#include "ui/pages/CWizardPage.h"
#include "ui/pages/ScanPartitionPage.h"
#include "ui/wizard/CWizardSheet.h"

namespace {

using namespace keldrin::ui;

// The texts of each picture, one "picture<TAB>text" a line, when $KELDRIN_SCREENSHOT_TEXTS names a
// file: what a test of the German window reads.
QFile& TextsFile() {
    static QFile file(qEnvironmentVariable("KELDRIN_SCREENSHOT_TEXTS"));
    return file;
}

// The rows of an item view that a reader sees: the top level, and below every expanded row.
void AddViewRows(QAbstractItemView& view, const QModelIndex& parent, QStringList& texts, int& budget) {
    const QAbstractItemModel* model = view.model();
    auto* tree = qobject_cast<QTreeView*>(&view);
    for (int row = 0; row < model->rowCount(parent) && budget > 0; ++row, --budget) {
        for (int column = 0; column < model->columnCount(parent); ++column) {
            if (tree && tree->isColumnHidden(column)) continue;
            texts << model->index(row, column, parent).data(Qt::DisplayRole).toString();
        }
        const QModelIndex first = model->index(row, 0, parent);
        if (tree && tree->isExpanded(first)) AddViewRows(view, first, texts, budget);
    }
}

// Every text the window shows: its title, labels, buttons, group titles, tabs, combo items, list
// headers and rows, and the hints of empty fields. The contents of text views are the files'.
QStringList VisibleTexts(QWidget& window) {
    QStringList texts{window.windowTitle()};
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);
    for (QWidget* w : widgets) {
        if (w != &window && !w->isVisibleTo(&window)) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString text = label->text();
            texts << (label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))
                          ? QTextDocumentFragment::fromHtml(text).toPlainText()
                          : text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            texts << button->text();
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            texts << group->title();
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            if (!header->model()) continue;
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i))
                    texts << header->model()->headerData(i, header->orientation()).toString();
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            // The computer's own folders are names.
            if (!view->model() || qobject_cast<QFileSystemModel*>(view->model())) continue;
            int budget = 400;
            AddViewRows(*view, view->rootIndex(), texts, budget);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            texts << edit->placeholderText();
        }
    }
    QStringList shown;
    for (QString text : texts) {
        text = text.trimmed();
        if (!text.isEmpty()) shown << text.replace('\t', ' ').replace('\n', "\\n");
    }
    return shown;
}

// show off: the widget is only rendered, so a dialog that starts its work when shown stays idle.
bool Save(QWidget& widget, const QDir& out, const QString& name, bool show = true) {
    if (show) widget.show();
    QCoreApplication::processEvents();
    if (TextsFile().isOpen()) {
        QTextStream stream(&TextsFile());
        for (const QString& text : VisibleTexts(widget)) stream << name << '\t' << text << '\n';
    }
    const QString path = out.filePath(name + ".png");
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "keldrin_screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool SaveBox(const QDir& out, const QString& name, const QString& text, QMessageBox::Icon icon,
             QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, "Keldrin", text, buttons);
    return Save(box, out, name);
}

// A scan of a 40 GB disk as it might end: file systems of every kind, some overlapping, with the
// sub-options each offers.
std::unique_ptr<ScanResults> SeveralCandidates() {
    auto scan = std::make_unique<ScanResults>();
    constexpr int64_t kGiB = 2097152;  // sectors
    const auto add = [&](std::unique_ptr<keldrin::CSearchedPartitionInfo> c, int type, int64_t start,
                         int64_t count, double rank, int64_t files, int64_t folders) {
        c->fileSystemType = type;
        c->partitionStartSector = start;
        c->partitionSectorsCount = count;
        c->rank = rank;
        c->filesMatch = files;
        c->foldersMatch = folders;
        c->selected = 1;
        scan->candidates.push_back(std::move(c));
    };
    auto ntfs = std::make_unique<keldrin::ntfs::CSearchedNTFSPartitionInfo>();
    ntfs->mftSector = 6291456;
    add(std::move(ntfs), keldrin::kFsNtfs, 2048, 20 * kGiB, 1.0, 48211, 3120);
    auto fat = std::make_unique<keldrin::fat::CFATSearchedPartitionInfo>();
    fat->flags =
        keldrin::fat::kFoundFAT1 | keldrin::fat::kUseFAT1 | keldrin::fat::kFoundFAT2 | keldrin::fat::kUseFAT2;
    add(std::move(fat), keldrin::kFsFat32, 20 * kGiB + 4096, 12 * kGiB, 0.93, 10233, 812);
    auto old = std::make_unique<keldrin::fat::CFATSearchedPartitionInfo>();
    old->flags = keldrin::fat::kFoundFAT2 | keldrin::fat::kUseFAT2;
    add(std::move(old), keldrin::kFsFat16, 33 * kGiB, 2 * kGiB, 0.61, 402, 37);
    add(std::make_unique<keldrin::CSearchedPartitionInfo>(), keldrin::kFsExt3, 36 * kGiB, 4 * kGiB, 0.35, 120,
        9);
    scan->totalSectors = 40 * kGiB;
    return scan;
}

// A disk of two copies of the volume at path, 1 MiB apart from the start, its partition table gone:
// two lost partitions. Empty when it cannot be written.
QString LostPartitionsDisk(const QString& volumePath) {
    QFile volume(volumePath);
    if (!volume.open(QIODevice::ReadOnly)) return {};
    const QByteArray body = volume.readAll();
    const QString path = QDir::temp().filePath("keldrin-screenshots-lost-disk.img");
    QFile disk(path);
    if (!disk.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    disk.write(QByteArray(2048 * 512, '\0'));
    disk.write(body);
    disk.write(body);
    return path;
}

// Every page of the two disk-image wizards: the volume at volumePath imaged into a folder of its
// own, opened again, and opened once more with a slice moved away.
bool SaveImageWizards(const QDir& out, const QString& volumePath) {
    QDir work(QDir::temp().filePath("keldrin-screenshots-imaging"));
    work.removeRecursively();
    if (!work.mkpath(".")) return false;
    keldrin::CImageFileDevice volume(volumePath.toStdString());
    if (!volume.Open()) return false;
    bool ok = true;
    const QString imagePath = work.filePath("sample.kdi");
    {
        CImageDiskMasterDlg wizard(&volume, "/mnt/sample : SAMPLE  (NTFS)", 255, nullptr);
        wizard.AdvancedMode()->setChecked(true);
        ok &= Save(wizard, out, "image-create-1-mode");
        wizard.Next();
        wizard.PathEdit()->setText(imagePath);
        ok &= Save(wizard, out, "image-create-2-path");
        wizard.Next();
        ok &= Save(wizard, out, "image-create-3-region");
        wizard.Next();
        ok &= Save(wizard, out, "image-create-4-summary");
        wizard.Next();
        ok &= Save(wizard, out, "image-create-5-run");
        QElapsedTimer timer;
        timer.start();
        while (wizard.CurrentPage() != CImageDiskMasterDlg::kResultPage && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ok &= Save(wizard, out, "image-create-6-result");
        wizard.hide();
    }
    {
        COpenDiskImageMasterDlg wizard(nullptr);
        wizard.PathEdit()->setText(imagePath);
        ok &= Save(wizard, out, "image-open-1-path");
        wizard.Next();
        ok &= Save(wizard, out, "image-open-2-info");
        wizard.hide();
    }
    {
        // The slice moved to another folder: the correction page lists it as invalid.
        const std::string slice = keldrin::SliceFileName(imagePath.toStdString(), 0);
        work.mkpath("moved");
        QFile::rename(QString::fromStdString(slice), work.filePath("moved/sample.part0.kdf"));
        COpenDiskImageMasterDlg wizard(nullptr);
        wizard.PathEdit()->setText(imagePath);
        wizard.Next();
        ok &= Save(wizard, out, "image-open-3-correction");
        wizard.hide();
    }
    work.removeRecursively();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: keldrin_screenshots OUTDIR IMAGE [SET-IMAGE...]\n");
        return 2;
    }
    QTranslator translator;
    QTranslator qtTranslator;
    InstallTranslation(app, translator, &qtTranslator);
    if (!TextsFile().fileName().isEmpty() && !TextsFile().open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "keldrin_screenshots: cannot write %s\n", qPrintable(TextsFile().fileName()));
        return 1;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "keldrin_screenshots: cannot create %s\n", argv[1]);
        return 1;
    }
    // The questions of the flow are answered, the tip is ticked away.
    GetPrompts() = Prompts{[](QWidget*, const QString&) { return true; }, [](QWidget*, const QString&) {},
                           [](QWidget*, const QString&) { return true; }, [](QWidget*, const QString&) {},
                           [](QWidget*, const QString&, const QString&) { return QString(); }};

    CMainFrame frame;
    CWizardSheet& sheet = *frame.Sheet();
    CWizardControllers& c = sheet.Controllers();
    // The machine's own disks would make the pictures differ from one machine to the next.
    c.DeleteDevice().SetDiskSource([](keldrin::DiskDeviceList&) {});
    c.CompleteDevice().SetDiskSource([](keldrin::DiskDeviceList&) {});
    c.LostDisk().SetDiskSource([](keldrin::DiskDeviceList&) {});
    bool ok = true;
    ok &= Save(frame, out, "page00-mode");
    c.ModeSelect().SetMode(kModeDeletedFile);
    c.ModeSelect().GoNext();
    ok &= Save(frame, out, "page10-type-of-file");
    c.TypeOfFile().GoNext();
    auto* devicePage = static_cast<CDeleteRecoveryPartitionDeviceSelectPage*>(sheet.Page(kPageDeleteDevice));
    if (!devicePage->OpenImagePath(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "keldrin_screenshots: %s lists no volume\n", argv[2]);
        return 1;
    }
    devicePage->List()->setCurrentItem(devicePage->List()->topLevelItem(0));
    ok &= Save(frame, out, "page01-deleted-device");
    sheet.Next();
    auto* filePage = static_cast<CFileSelectPage*>(sheet.Page(kPageFileSelect));
    ok &= Save(frame, out, "page09-file-select");
    const RecoveredTree* tree = c.FileSelect().Tree();
    if (!tree) {
        std::fprintf(stderr, "keldrin_screenshots: %s has no deleted files\n", argv[2]);
        return 1;
    }
    filePage->ToggleCheck(tree->Copy());
    // A deleted file two folders down, for its properties.
    filePage->SelectFolder(tree->Copy()->GetFirstChild());
    if (keldrin::CFileNode* file = filePage->ListModel()->NodeAt(filePage->ListModel()->rowCount({}) - 1)) {
        filePage->SelectFile(file);
        CPropertiesDlg properties(file, &frame);
        ok &= Save(properties, out, "dialog-properties");
    }
    ok &= Save(frame, out, "page09-file-select-checked");
    // The preview window on each tab: a deleted picture, then a deleted letter as text.
    {
        const auto child = [](keldrin::CFileNode* node, const char* name) -> keldrin::CFileNode* {
            for (keldrin::CFileNode* c = node ? node->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
                if (std::strcmp(c->GetProperties()->GetName(), name) == 0) return c;
            return nullptr;
        };
        const auto previewOf = [&](keldrin::CFileNode* folder, const char* name, const QString& shot) {
            keldrin::CFileNode* file = child(folder, name);
            if (!file) return;
            filePage->SelectFolder(folder);
            filePage->SelectFile(file);
            PreviewWindowRunner() = [&](QDialog& window) {
                auto* preview = qobject_cast<CFilePreViewDlg*>(&window);
                if (!preview) return;
                preview->resize(620, 420);
                const char* tabs[] = {"text", "hex", "image"};
                for (int tab = 0; tab < 3; ++tab) {
                    preview->Tabs()->setCurrentIndex(tab);
                    ok &= Save(*preview, out, shot + "-" + tabs[tab]);
                }
            };
            filePage->PreviewSelectedFile();
        };
        keldrin::CFileNode* top = tree->Copy();
        previewOf(child(top, "Pictures"), "harbour.bmp", "dialog-preview-picture");
        previewOf(child(child(top, "Documents"), "Letters"), "letter-1.txt", "dialog-preview-letter");
        // The thumbnail view of the pictures, once their pictures are made.
        filePage->SelectFolder(child(top, "Pictures"));
        filePage->SetThumbnailView(true);
        QElapsedTimer waited;
        waited.start();
        while (!filePage->Thumbnails()->Loader()->Picture(0) && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ok &= Save(frame, out, "page09-file-select-thumbnails");
        filePage->SetThumbnailView(false);
        // The rich-text window, when unrtf is installed.
        const QString rtf = QDir::temp().filePath("keldrin-screenshot.rtf");
        QFile file(rtf);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(
                "{\\rtf1\\ansi{\\fonttbl{\\f0 Serif;}}\\f0\\fs28 {\\b Dear reader,}\\par\\par "
                "this letter was {\\i deleted} and found again.\\par}\n");
            file.close();
            PreviewWindowRunner() = [&](QDialog& window) {
                window.resize(520, 300);
                ok &= Save(window, out, "dialog-preview-rtf");
            };
            ShowRichTextFile(&frame, rtf, "letter.rtf");
            QFile::remove(rtf);
        }
        PreviewWindowRunner() = [](QDialog& window) { window.exec(); };
        // The document viewer: a document's text as shown without LibreOffice, and its pages as
        // LibreOffice's PDF of it shows them.
        {
            pagelook::Rendering text;
            text.route = pagelook::RenderRoute::kText;
            text.text =
                "Quarterly report\n\nSales rose in every region but the north, where the harbour works "
                "closed two of the four quays for most of the quarter.\n\nRegion,Q1,Q2,Q3\nNorth,120,"
                "95,101\nSouth,210,230,251\nEast,180,182,199\n";
            text.notes << Keldrin::tr(
                "LibreOffice is not installed: the document's text is shown without its layout.");
            pagelook::CPagelookWindow viewer("report.doc");
            viewer.Show(text);
            viewer.resize(560, 360);
            ok &= Save(viewer, out, "pagelook-text");
            const QString pdf = QDir::temp().filePath("keldrin-screenshot.pdf");
            {
                QPdfWriter writer(pdf);
                writer.setResolution(96);
                QPainter painter(&writer);
                QFont font = painter.font();
                font.setPointSize(20);
                painter.setFont(font);
                painter.drawText(60, 80, "Quarterly report");
                font.setPointSize(11);
                painter.setFont(font);
                painter.drawText(
                    QRect(60, 110, 600, 200), Qt::TextWordWrap,
                    "Sales rose in every region but the north, where the harbour works closed two "
                    "of the four quays for most of the quarter.");
            }
            pagelook::Rendering pages;
            pages.route = pagelook::RenderRoute::kPdf;
            pages.pdfPath = pdf;
            pagelook::CPagelookWindow paged("report.docx");
            if (paged.Show(pages)) {
                paged.resize(560, 420);
                paged.show();
                // The pages are drawn on a thread of the view's own.
                QElapsedTimer drawn;
                drawn.start();
                while (drawn.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                ok &= Save(paged, out, "pagelook-pages");
            }
            QFile::remove(pdf);
        }
    }
    CSearchFileDlg search(tree->Root(), filePage->SelectedFolder(), &frame);
    ok &= Save(search, out, "dialog-search");
    search.Pages()->setCurrentIndex(2);
    search.DateBox()->setChecked(true);
    ok &= Save(search, out, "dialog-search-date");
    search.hide();
    filePage->OpenFind();
    ok &= Save(*filePage->FindDialog(), out, "dialog-find");
    filePage->FindDialog()->hide();

    sheet.Next();
    auto* savePage = static_cast<CSaveFilePage*>(sheet.Page(kPageSaveFile));
    // A fixed name, so the pictures do not change from run to run.
    const QString target = QDir::temp().filePath("keldrin-screenshots-recovered");
    QDir(target).removeRecursively();
    savePage->PathEdit()->setText(target);
    // The folder tree of the computer is read on a thread of its own.
    QElapsedTimer loading;
    loading.start();
    while (loading.elapsed() < 700) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ok &= Save(frame, out, "page06-save-file");
    sheet.Next();
    if (sheet.CurrentIndex() != kPageSaveResult) {
        std::fprintf(stderr, "keldrin_screenshots: the copy did not reach the result page\n");
        return 1;
    }
    ok &= Save(frame, out, "page05-save-result");
    QDir(target).removeRecursively();
    c.SaveResult().Return();

    CAdvanceSettingMasterDlg options(true, nullptr);
    static constexpr const char* kOptionPages[kOptionPageCount] = {"common", "fat", "ntfs", "raw"};
    for (int page = 0; page < kOptionPageCount; ++page) {
        options.ShowPage(page);
        ok &= Save(options, out, QString("dialog-option-%1").arg(kOptionPages[page]));
    }
    options.RawTypeTree()->expandAll();
    ok &= Save(options, out, "dialog-option-raw-types");
    options.hide();

    CHasCheckboxPromptDlg tip(Tr(msg::kCompleteRecoveryTip), &frame);
    ok &= Save(tip, out, "dialog-tip");
    tip.hide();
    CWaitingDlg waiting(&frame);
    ok &= Save(waiting, out, "dialog-waiting");
    CBuildDirectoryDlg build(nullptr);
    // The engine's own text, in the language it would use.
    build.BeginPhase(
        keldrin::ntfs::NtfsReadingPhaseText(keldrin::platform::CurrentLanguage() == keldrin::platform::kGerman
                                                ? keldrin::ntfs::kLanguageGerman
                                                : 0),
        100);
    build.SetPosition(40);
    ok &= Save(build, out, "dialog-building-directory");
    CRBClickRecoverFileDlg oneFile(nullptr, tree->Copy()->GetFirstChild(), "/tmp/x", nullptr);
    ok &= Save(oneFile, out, "dialog-recovering-one-file", false);
    CPreviewLoadingDlg previewLoading(nullptr, tree->Copy()->GetFirstChild(), "/tmp/x", nullptr);
    ok &= Save(previewLoading, out, "dialog-preview-loading", false);
    CRecoveringDlg recovering(tree->Root(), nullptr, "/tmp", nullptr);
    ok &= Save(recovering, out, "dialog-recovering", false);
    // Complete Recovery, after every picture that reads the tree of the deleted files: the image
    // listed, scanned, its file system found.
    c.Home(sheet.CurrentIndex());
    c.ModeSelect().SetMode(kModeComplete);
    c.ModeSelect().GoNext();
    c.TypeOfFile().GoNext();
    auto* completePage =
        static_cast<CCompleteRecoveryPartitionDeviceSelectPage*>(sheet.Page(kPageCompleteDevice));
    completePage->OpenImagePath(QString::fromLocal8Bit(argv[2]));
    completePage->List()->setCurrentItem(completePage->List()->topLevelItem(0));
    ok &= Save(frame, out, "page02-complete-device");
    sheet.Next();
    if (sheet.CurrentIndex() != kPageCompleteScan) {
        std::fprintf(stderr, "keldrin_screenshots: the scan of %s found no file system\n", argv[2]);
        return 1;
    }
    auto* scanPage = static_cast<ScanPartitionPage*>(sheet.Page(kPageCompleteScan));
    ok &= Save(frame, out, "page07-complete-scan");
    if (std::unique_ptr<CScanPartitionPropertiesDlg> properties = scanPage->MakeProperties(0)) {
        properties->setParent(nullptr, Qt::Dialog);
        ok &= Save(*properties, out, "dialog-scan-properties");
    }
    c.CompleteScan().SetScanResults(SeveralCandidates(), {ScanSourceText::kImage, "disk-40g.img"});
    c.CompleteScan().SetChecked(2, true);
    sheet.ShowPage(kPageCompleteScan);
    ok &= Save(frame, out, "page07-complete-scan-candidates");
    CIntelligentSearchingDialog searching(nullptr);
    ScanProgressSnapshot progress;
    const int64_t counts[kShownCounters] = {1, 4, 1310, 22840, 2, 61733, 5120, 66853};
    for (int i = 0; i < kShownCounters; ++i) progress.counters.value[i] = counts[i];
    progress.first = 0;
    progress.last = 83886;
    progress.hasRange = true;
    progress.position = 31200;
    searching.show();
    searching.ShowProgress(progress);
    ok &= Save(searching, out, "dialog-intelligent-searching");
    searching.SetFolded(true);
    ok &= Save(searching, out, "dialog-intelligent-searching-folded");
    searching.hide();
    c.Home(sheet.CurrentIndex());
    // The scan just made is what the next start of the program offers as "Previous Recovery...".
    PromoteTemporaryState(*c.CompleteDevice().GetStatePage());

    // Partition Recovery: a disk whose table was wiped, searched, its partitions found.
    c.ModeSelect().SetMode(kModePartition);
    c.ModeSelect().GoNext();
    c.TypeOfFile().GoNext();
    auto* diskPage = static_cast<CLostRecoveryDiskDeviceSelectPage*>(sheet.Page(kPageLostDisk));
    const QString lostDisk = LostPartitionsDisk(QString::fromLocal8Bit(argv[2]));
    if (lostDisk.isEmpty() || !diskPage->OpenImagePath(lostDisk)) {
        std::fprintf(stderr, "keldrin_screenshots: cannot make the disk of lost partitions\n");
        return 1;
    }
    diskPage->List()->setCurrentItem(diskPage->List()->topLevelItem(0));
    ok &= Save(frame, out, "page03-lost-disk");
    sheet.Next();
    if (sheet.CurrentIndex() != kPageLostPartition) {
        std::fprintf(stderr, "keldrin_screenshots: the search of the lost disk found nothing\n");
        return 1;
    }
    auto* partitionPage =
        static_cast<CLostRecoveryPartitionDeviceSelectPage*>(sheet.Page(kPageLostPartition));
    partitionPage->List()->setCurrentItem(partitionPage->List()->topLevelItem(0));
    ok &= Save(frame, out, "page04-lost-partition");
    if (std::unique_ptr<CScanPartitionPropertiesDlg> properties = partitionPage->MakeProperties(0)) {
        properties->setParent(nullptr, Qt::Dialog);
        ok &= Save(*properties, out, "dialog-lost-partition-properties");
    }
    CLostPartitionSearchingDialog partitionSearch(nullptr);
    PartitionSearchSnapshot searched;
    searched.first = 0;
    searched.last = 41000;
    searched.hasRange = true;
    searched.done = 17300;
    searched.found = c.LostPartition().Partitions();
    partitionSearch.show();
    partitionSearch.ShowProgress(searched);
    ok &= Save(partitionSearch, out, "dialog-quick-partition-searching");
    partitionSearch.hide();
    partitionPage->FullScanBox()->setChecked(true);
    sheet.Next();
    if (sheet.CurrentIndex() == kPageLostScan) ok &= Save(frame, out, "page08-lost-scan");
    c.Home(sheet.CurrentIndex());
    QFile::remove(lostDisk);

    // The Complete Recovery device page of the next start: the previous scan listed first.
    c.ModeSelect().SetMode(kModeComplete);
    c.ModeSelect().GoNext();
    c.TypeOfFile().GoNext();
    completePage->List()->setCurrentItem(completePage->List()->topLevelItem(0));
    if (!c.CompleteDevice().IsPreviousSelected()) {
        std::fprintf(stderr, "keldrin_screenshots: the scan left no previous recovery\n");
        return 1;
    }
    ok &= Save(frame, out, "page02-complete-device-previous");
    c.Home(sheet.CurrentIndex());

    ok &= SaveImageWizards(out, QString::fromLocal8Bit(argv[2]));

    // The images of a dynamic-disk set after IMAGE: the Deleted File Recovery page lists its volumes.
    if (argc > 3) {
        QStringList set;
        for (int i = 3; i < argc; ++i) set << QString::fromLocal8Bit(argv[i]);
        c.ModeSelect().SetMode(kModeDeletedFile);
        c.ModeSelect().GoNext();
        c.TypeOfFile().GoNext();
        if (!devicePage->OpenDiskSetPaths(set)) {
            std::fprintf(stderr, "keldrin_screenshots: the disk set lists no volume\n");
            return 1;
        }
        devicePage->List()->setCurrentItem(
            devicePage->List()->topLevelItem(devicePage->List()->topLevelItemCount() - 1));
        ok &= Save(frame, out, "page01-deleted-device-disk-set");
        c.Home(sheet.CurrentIndex());
    }

    // An image whose boot sector was destroyed: listed as a volume of unknown file system.
    {
        const QString broken = QDir::temp().filePath("keldrin-screenshots-broken.img");
        QFile::remove(broken);
        QFile::copy(QString::fromLocal8Bit(argv[2]), broken);
        QFile file(broken);
        if (file.open(QIODevice::ReadWrite)) {
            file.write(QByteArray(512, '\0'));
            file.close();
        }
        c.ModeSelect().SetMode(kModeDeletedFile);
        c.ModeSelect().GoNext();
        c.TypeOfFile().GoNext();
        if (devicePage->OpenImagePath(broken)) ok &= Save(frame, out, "page01-deleted-device-unknown");
        c.Home(sheet.CurrentIndex());
        QFile::remove(broken);
    }
    ok &= SaveBox(out, "box-unknown-file-system", Tr(msg::kUnknownFileSystem), QMessageBox::Information,
                  QMessageBox::Ok);
    ok &= SaveBox(out, "box-not-a-disk-image", Tr(msg::kNotADiskImage), QMessageBox::Information,
                  QMessageBox::Ok);
    ok &= SaveBox(out, "box-destination-is-image", Tr(MessageForDestination(kDestinationIsSourceImage).text),
                  QMessageBox::Warning, QMessageBox::Ok);
    ok &= SaveBox(out, "box-running", Tr("Keldrin has been running!"), QMessageBox::Information,
                  QMessageBox::Ok);
    ok &=
        SaveBox(out, "box-exit", Tr("Exit now?"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    ok &= SaveBox(out, "box-abort-building", Tr("Abort Building?"), QMessageBox::Question,
                  QMessageBox::Yes | QMessageBox::No);
    ok &= SaveBox(out, "box-no-files", Tr("No files found, please go to Complete Recovery mode!"),
                  QMessageBox::Information, QMessageBox::Ok);
    ok &= SaveBox(out, "box-select-files", Tr("Select files to save, please."), QMessageBox::Information,
                  QMessageBox::Ok);
    ok &= SaveBox(out, "box-same-drive", Tr(msg::kSameDrive), QMessageBox::Question,
                  QMessageBox::Yes | QMessageBox::No);
    ok &= SaveBox(out, "box-select-partition", Tr("Select a partition to recover please."),
                  QMessageBox::Information, QMessageBox::Ok);
    return ok ? 0 : 1;
}
