/*
 * Hosts the wizard: a stacked widget with one page per index, a painted header with title and
 * picture, and a bottom strip of Menu, Home, Back and Next buttons. Navigation is left to the
 * controllers, which receive the current page index; ShowPage then switches the stack, buttons and
 * focus. Long engine operations run behind their own progress dialogs while the main window is
 * disabled. For that time a RunningScope records a stop question and callback, so StopRunning can
 * end the run and defer a follow-up until the scope closes. Controllers are built before the
 * pages, and the pages are destroyed before the controllers.
 */
#include "ui/wizard/CWizardSheet.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <utility>

#include "platform/Language.h"
#include "platform/Worker.h"
#include "ui/app/Help.h"
#include "ui/app/Prompts.h"
#include "ui/app/Tips.h"
#include "ui/dialogs/CBuildDirectoryDlg.h"
#include "ui/dialogs/CIntelligentSearchingDialog.h"
#include "ui/dialogs/CLostPartitionSearchingDialog.h"
#include "ui/dialogs/CRecoveringDlg.h"
#include "ui/dialogs/CWaitingDlg.h"
#include "ui/dialogs/QtMessagePump.h"
#include "ui/pages/CCompleteRecoveryPartitionDeviceSelectPage.h"
#include "ui/pages/CDeleteRecoveryPartitionDeviceSelectPage.h"
#include "ui/pages/CFileSelectPage.h"
#include "ui/pages/CLostRecoveryDiskDeviceSelectPage.h"
#include "ui/pages/CLostRecoveryPartitionDeviceSelectPage.h"
#include "ui/pages/CRecoveryModeSelectPage.h"
#include "ui/pages/CSaveFilePage.h"
#include "ui/pages/CSaveResultPage.h"
#include "ui/pages/CTypeOfFileToRecoveryPage.h"
#include "ui/pages/CWizardPage.h"
#include "ui/pages/ScanPartitionPage.h"

namespace keldrin::ui {
namespace {

// The header picture of each page and its title; pages 4 and 8 have no picture of their own.
struct Header {
    // Resource path of the SVG to draw; null skips the picture in paintEvent.
    const char* picture;
    // Left untranslated here so translation tools can collect it; paintEvent passes it through Tr
    // each time it draws.
    const char* title;
};
// paintEvent looks rows up by current_, so their order must follow the page indices that ShowPage
// receives.
constexpr Header kHeaders[kPageCount] = {
    {":/pictures/header_mode.svg", QT_TRANSLATE_NOOP("Keldrin", "Welcome to Keldrin")},
    {":/pictures/header_partition.svg", QT_TRANSLATE_NOOP("Keldrin", "Deleted File Recovery")},
    {":/pictures/header_partition.svg", QT_TRANSLATE_NOOP("Keldrin", "Complete Recovery")},
    {":/pictures/header_disk.svg", QT_TRANSLATE_NOOP("Keldrin", "Partition Recovery")},
    {nullptr, QT_TRANSLATE_NOOP("Keldrin", "Partition Recovery")},
    {":/pictures/header_result.svg", QT_TRANSLATE_NOOP("Keldrin", "Recovery Result")},
    {":/pictures/header_saving.svg", QT_TRANSLATE_NOOP("Keldrin", "Save Files")},
    {":/pictures/header_scan.svg", QT_TRANSLATE_NOOP("Keldrin", "Complete Recovery")},
    {nullptr, QT_TRANSLATE_NOOP("Keldrin", "Partition Recovery")},
    {":/pictures/header_file.svg", QT_TRANSLATE_NOOP("Keldrin", "Select Files")},
    {":/pictures/header_filetype.svg", QT_TRANSLATE_NOOP("Keldrin", "Type of Files")},
};

// Keeps this thread's events flowing until dialog is done (accepted or rejected).
void WaitUntilFinished(QDialog& dialog) {
    QEventLoop loop;
    // The connection is made before exec, so a finish that happens inside the loop ends it.
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    // A dialog that is already hidden may have emitted finished already; the loop then might never
    // quit, so it runs only while the dialog shows.
    if (dialog.isVisible()) loop.exec();
}

// The page's chosen control, the page itself when it takes the keys, else its first control that
// does: keys work on a page as soon as it shows.
void FocusFirstControl(CWizardPage* page) {
    // isVisibleTo measures against the page, so a control hidden inside the page is skipped
    // whether or not the page's window is currently shown.
    if (QWidget* chosen = page->FirstFocus(); chosen && chosen->isEnabled() && chosen->isVisibleTo(page)) {
        chosen->setFocus();
        return;
    }
    if (page->focusPolicy() & Qt::TabFocus) {
        page->setFocus();
        return;
    }
    // Walks the focus chain from the page until it wraps back to the page or ends; only enabled,
    // visible descendants with tab focus qualify.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(page)) {
            w->setFocus();
            return;
        }
    }
    // Last resort: the page takes focus even without a tab focus policy, so focus stays inside the
    // sheet.
    page->setFocus();
}

// Every strip button is 92 by 30 pixels, and Layout's positions are computed from those sizes.
QPushButton* StripButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedSize(92, 30);
    return button;
}

}  // namespace

// Marks a running operation: the constructor publishes the stop question and stop callback, and
// the destructor clears both. Any follow-up queued by StopRunning during the run is then posted.
class CWizardSheet::RunningScope {
  public:
    RunningScope(CWizardSheet& sheet, const QString& question, std::function<void()> stop) : sheet_(sheet) {
        sheet_.runningQuestion_ = question;
        sheet_.stopRunning_ = std::move(stop);
    }
    ~RunningScope() {
        sheet_.runningQuestion_.clear();
        sheet_.stopRunning_ = nullptr;
        // std::exchange empties afterStop_ before posting, so the follow-up runs once. With the
        // window as context it is dropped if the window is gone, and the zero timer lets the run's
        // own calls return first.
        if (sheet_.afterStop_) QTimer::singleShot(0, sheet_.window(), std::exchange(sheet_.afterStop_, {}));
    }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

  private:
    CWizardSheet& sheet_;
};

// During a run, stores then and calls the stop callback; then only runs after the RunningScope
// ends. With no run, then is just posted to the event loop.
void CWizardSheet::StopRunning(std::function<void()> then) {
    if (!stopRunning_) {  // ended while the user was asked
        if (then) QTimer::singleShot(0, window(), std::move(then));
        return;
    }
    // Stored before stopping, so the follow-up is in place whenever the scope closes.
    afterStop_ = std::move(then);
    stopRunning_();
}

// Centres the dialog on the main window and makes it a transient child of that window, so it stays
// above the window it belongs to.
void CWizardSheet::ShowAbove(QWidget* dialog) {
    dialog->adjustSize();
    dialog->move(window()->geometry().center() - dialog->rect().center());
    // Forces a native window, so windowHandle is available before the first show.
    dialog->winId();
    if (QWindow* own = dialog->windowHandle(); own && window()->windowHandle())
        own->setTransientParent(window()->windowHandle());
    dialog->show();
}

CWizardSheet::CWizardSheet(QWidget* parent) : QWidget(parent) {
    setObjectName("wizardSheet");
    setStyleSheet("QLabel#pageTitle { font-weight: bold; font-size: 14px; color: #1d4f7c; }");
    // The worker helper keeps this thread's events flowing while an engine operation runs.
    InstallQtMessagePump();
    // Built before any page, because every page constructor takes a reference into it.
    controllers_ = std::make_unique<CWizardControllers>(*this);
    stack_ = new QStackedWidget(this);
    stack_->setObjectName("pages");
    CWizardControllers& c = *controllers_;
    pages_[kPageModeSelect] = new CRecoveryModeSelectPage(c.ModeSelect(), stack_);
    pages_[kPageDeleteDevice] = new CDeleteRecoveryPartitionDeviceSelectPage(
        c.DeleteDevice(), [this] { Next(); }, stack_);
    pages_[kPageCompleteDevice] = new CCompleteRecoveryPartitionDeviceSelectPage(
        c.CompleteDevice(), [this] { Next(); }, stack_);
    pages_[kPageCompleteScan] = new ScanPartitionPage(c.CompleteScan(), stack_);
    pages_[kPageLostDisk] = new CLostRecoveryDiskDeviceSelectPage(
        c.LostDisk(), [this] { Next(); }, stack_);
    pages_[kPageLostPartition] = new CLostRecoveryPartitionDeviceSelectPage(
        c.LostPartition(), [this] { Next(); }, stack_);
    pages_[kPageLostScan] = new ScanPartitionPage(c.LostScan(), stack_);
    pages_[kPageFileSelect] = new CFileSelectPage(c.FileSelect(), stack_);
    pages_[kPageSaveFile] = new CSaveFilePage(c.SaveFile(), stack_);
    // The result page reads the save controller as well as its own.
    pages_[kPageSaveResult] = new CSaveResultPage(c.SaveResult(), c.SaveFile(), stack_);
    pages_[kPageTypeOfFile] = new CTypeOfFileToRecoveryPage(c.TypeOfFile(), stack_);
    // Added in pages_ order, so a stack index equals a page index, which ShowPage relies on.
    for (CWizardPage* page : pages_) stack_->addWidget(page);

    menu_ = StripButton(Keldrin::tr("&Menu"), "menu", this);
    home_ = StripButton(Keldrin::tr("&Home"), "home", this);
    back_ = StripButton(Keldrin::tr("< &Back"), "back", this);
    next_ = StripButton(Keldrin::tr("&Next >"), "next", this);
    next_->setDefault(true);
    auto* menu = new QMenu(this);
    menu->addAction(Keldrin::tr("Help"), this, &CWizardSheet::ShowHelp);
    menu->addAction(Keldrin::tr("Help on this page"), this,
                    [this] { ShowPageHelp(platform::CurrentLanguage() == platform::kGerman ? 1 : 0); });
    menu->addAction(Keldrin::tr("About"), this, [this] { QMessageBox::about(this, "Keldrin", AboutText()); });
    menu_->setMenu(menu);
    connect(home_, &QPushButton::clicked, this, &CWizardSheet::Home);
    connect(back_, &QPushButton::clicked, this, &CWizardSheet::Back);
    connect(next_, &QPushButton::clicked, this, &CWizardSheet::Next);
    // A plain widget has no default button: Enter is handled here for every page.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, this, &CWizardSheet::PressDefault);
    }
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &CWizardSheet::ShowHelp);
    // Sets current_ and the button visibility for the first page.
    ShowPage(kPageModeSelect);
}

CWizardSheet::~CWizardSheet() {
    // The pages hold references to the controllers: they go first.
    delete stack_;
    // Null afterwards; QWidget's own destructor then finds no stack among the children to delete
    // again.
    stack_ = nullptr;
}

CWizardPage* CWizardSheet::GetCurrentPage() const {
    // Unchecked: current_ changes only in ShowPage, which rejects indices outside the range.
    return pages_[current_];
}

CWizardPage* CWizardSheet::Page(int index) const {
    // Out-of-range indices give nullptr.
    return index >= 0 && index < kPageCount ? pages_[index] : nullptr;
}

void CWizardSheet::EnableNext(bool enable) {
    next_->setEnabled(enable);
}

void CWizardSheet::OpenImageCommand() {
    GetCurrentPage()->OnOpenImage();
}

void CWizardSheet::Home() {
    // Only a confirmed return reaches the controllers.
    if (GetPrompts().ask(window(), Keldrin::tr("Are you sure to return to home page?")))
        controllers_->Home(current_);
}

void CWizardSheet::Back() {
    // The controllers pick the target page from current_; this class only forwards.
    controllers_->Back(current_);
}

void CWizardSheet::Next() {
    controllers_->Next(current_);
}

void CWizardSheet::PressDefault() {
    // While a run has the window disabled, Enter does nothing.
    if (!isEnabled()) return;
    // Order of choice: a focused, usable button inside the sheet, then Next, then the page's own
    // default button.
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (focused && isAncestorOf(focused) && focused->isVisible() && focused->isEnabled()) {
        focused->click();
        return;
    }
    if (next_->isVisible() && next_->isEnabled()) {
        next_->click();
        return;
    }
    QAbstractButton* own = GetCurrentPage()->DefaultButton();
    if (own && own->isVisible() && own->isEnabled()) own->click();
}

void CWizardSheet::ShowHelp() {
    // Without a browser, the shipped page of this page stands in for the online help.
    if (OpenOnlineHelp() || ShowPageHelp(platform::CurrentLanguage() == platform::kGerman ? 1 : 0)) return;
    // The help address is appended untranslated after the translated message.
    GetPrompts().warn(window(), Keldrin::tr("The help could not be opened: no web browser started and no "
                                            "help pages are installed. The help is at ") +
                                    QString::fromLatin1(kOnlineHelpAddress));
}

bool CWizardSheet::ShowPageHelp(int language) {
    return OpenHelp(GetCurrentPage()->GetHelpContextId(), language);
}

void CWizardSheet::ShowPage(int index) {
    // Out-of-range indices leave the current page and buttons unchanged.
    if (index < 0 || index >= kPageCount) return;
    current_ = index;
    // The mode page has no Home, Back or Next; the result page keeps Home and Back but never shows
    // Next.
    const bool buttons = index != kPageModeSelect;
    home_->setVisible(buttons);
    back_->setVisible(buttons);
    next_->setVisible(buttons && index != kPageSaveResult);
    // Next is re-enabled on every change; OnShow runs later, so a page can still switch it off
    // there.
    next_->setEnabled(true);
    // Layout reads current_, so it runs after current_ is set and before the page shows.
    Layout();
    pages_[index]->OnShow();
    stack_->setCurrentIndex(index);
    FocusFirstControl(pages_[index]);
    update();
}

void CWizardSheet::Layout() {
    // The mode page uses its own header height and leaves no strip height.
    const int header = current_ == kPageModeSelect ? kHeaderHeightModePage : kHeaderHeight;
    const int strip = current_ == kPageModeSelect ? 0 : kButtonStripHeight;
    stack_->setGeometry(0, header, width(), height() - header - strip);
    // With a 920-pixel width: Next at 816, Back at 716 (8 pixels gap), Home at 608 (16 pixels
    // gap). y centres a 30-pixel button vertically in the strip.
    const int y = height() - kButtonStripHeight + (kButtonStripHeight - 30) / 2;
    // Without a strip, the menu sits 42 pixels above the bottom edge.
    menu_->move(12, current_ == kPageModeSelect ? height() - 42 : y);
    next_->move(width() - 12 - 92, y);
    back_->move(width() - 12 - 2 * 92 - 8, y);
    home_->move(width() - 12 - 3 * 92 - 24, y);
    // On the mode page the stack reaches the bottom, so the menu is raised above it.
    menu_->raise();
}

void CWizardSheet::resizeEvent(QResizeEvent*) {
    Layout();
}

void CWizardSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int header = current_ == kPageModeSelect ? kHeaderHeightModePage : kHeaderHeight;
    const QRect top(0, 0, width(), header);
    QLinearGradient sky(top.topLeft(), top.bottomLeft());
    sky.setColorAt(0, QColor(34, 102, 164));
    sky.setColorAt(1, QColor(73, 150, 212));
    painter.fillRect(top, sky);
    // The picture is three times the header height wide, right-aligned with an 8-pixel margin.
    const int pictureWidth = header * 3;
    const char* picture = kHeaders[current_].picture;
    // A stopped copy is not shown with the tick of a finished one.
    if (current_ == kPageSaveResult && controllers_->SaveFile().WasCancelled())
        picture = ":/pictures/header_result_cancelled.svg";
    // A null path or an SVG that fails to load leaves the header as the gradient and title only.
    if (picture) {
        QSvgRenderer svg(QString::fromLatin1(picture));
        if (svg.isValid()) svg.render(&painter, QRectF(width() - pictureWidth - 8, 0, pictureWidth, header));
    }
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(current_ == kPageModeSelect ? 22 : 24);
    font.setBold(true);
    painter.setFont(font);
    // The title area ends 16 pixels before the picture, so long titles do not run under it.
    painter.drawText(top.adjusted(20, 0, -pictureWidth - 16, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     Tr(kHeaders[current_].title));
    // The strip is painted only where the buttons are shown.
    if (current_ != kPageModeSelect) {
        const QRect strip(0, height() - kButtonStripHeight, width(), kButtonStripHeight);
        painter.fillRect(strip, QColor(232, 241, 248));
        painter.setPen(QColor(176, 204, 226));
        painter.drawLine(strip.topLeft(), strip.topRight());
    }
}

void CWizardSheet::SetBusy(bool busy) {
    // Disabling the whole window blocks all input to it while an operation runs.
    window()->setEnabled(!busy);
    if (busy) return;
    window()->activateWindow();
    // Disabling took the focus away: the page gets it back, so the keys go on working.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !window()->isAncestorOf(focus)) FocusFirstControl(GetCurrentPage());
}

void CWizardSheet::ShowMessage(const char* text) {
    GetPrompts().inform(window(), Tr(text));
}

void CWizardSheet::ShowWarning(const char* text) {
    GetPrompts().warn(window(), Tr(text));
}

bool CWizardSheet::Ask(const char* text) {
    return GetPrompts().ask(window(), Tr(text));
}

RecoveryRun CWizardSheet::RunRecovery(CFileSystemNode* root, IStorageDevice* device,
                                      const std::string& destination) {
    // No parent, so it is a window of its own; modeless, so the waiting loop keeps other windows
    // responsive.
    CRecoveringDlg dialog(root, device, destination, nullptr);
    dialog.setModal(false);
    RunningScope running(*this, Keldrin::tr("Do you want to stop recovering and exit?"),
                         [&] { dialog.Stop(); });
    SetBusy(true);
    ShowAbove(&dialog);
    // The RunningScope stays active all this time, so StopRunning can stop the recovery.
    WaitUntilFinished(dialog);
    dialog.hide();
    SetBusy(false);
    // Every result is copied out before the dialog is destroyed at return.
    RecoveryRun run;
    run.selected = dialog.SelectedFiles();
    run.recovered = dialog.RecoveredFiles();
    for (const QString& folder : dialog.ResultFolders()) run.names.push_back(folder.toStdString());
    run.unreadable = dialog.UnreadableFiles();
    run.firstUnreadable = dialog.FirstUnreadableFile();
    run.failures = dialog.Failures();
    run.cancelled = dialog.IsCancelled();
    run.cancelledFile = dialog.CancelledFile();
    return run;
}

void CWizardSheet::BeginWaiting() {
    SetBusy(true);
    // Owned by waiting_ until EndWaiting resets it; each BeginWaiting needs a matching EndWaiting
    // to re-enable the window.
    waiting_ = std::make_unique<CWaitingDlg>(window());
    waiting_->ShowNow();
}

void CWizardSheet::EndWaiting() {
    waiting_.reset();
    SetBusy(false);
}

// Runs work on a worker while the dialog shows progress; returns false when the dialog reports
// cancellation.
bool CWizardSheet::RunBuild(const std::function<void(IDIRBuildCallback&)>& work) {
    // A window of its own, so disabling the main window leaves its Cancel working.
    CBuildDirectoryDlg dialog(nullptr);
    RunningScope running(*this, Keldrin::tr("Do you want to stop building the directory and exit?"),
                         [&] { dialog.Stop(); });
    SetBusy(true);
    ShowAbove(&dialog);
    // The callback forwards progress to the dialog; both live until the worker has ended.
    CDIRBuildCallback callback(&dialog);
    // RunWorker returns only when work has finished.
    platform::RunWorker([&] { work(callback); });
    dialog.hide();
    SetBusy(false);
    return !dialog.IsCancelled();
}

bool CWizardSheet::RunScan(const std::function<void(IIntelligentSearchCallback&)>& work) {
    // A window of its own, as the build's: Cancel must work while the main window is disabled.
    CIntelligentSearchingDialog dialog(nullptr);
    RunningScope running(*this, Keldrin::tr("Do you want to stop searching and exit?"),
                         [&] { dialog.Stop(); });
    SetBusy(true);
    ShowAbove(&dialog);
    CIntelligentSearchCallback callback(&dialog);
    platform::RunWorker([&] { work(callback); });
    dialog.hide();
    SetBusy(false);
    // True unless the dialog reports cancellation.
    return !dialog.IsCancelled();
}

// Unlike RunBuild and RunScan, work is called directly on this thread.
bool CWizardSheet::RunPartitionSearch(const std::function<void(IPartitionSearchCallback&)>& work) {
    // A window of its own, as the scan's: Cancel must work while the main window is disabled.
    CLostPartitionSearchingDialog dialog(nullptr);
    RunningScope running(*this, Keldrin::tr("Do you want to stop searching and exit?"),
                         [&] { dialog.Stop(); });
    SetBusy(true);
    ShowAbove(&dialog);
    CLostPartitionSearchCallback callback(&dialog);
    // The search starts its own worker and pumps this thread's events until it ends.
    work(callback);
    dialog.hide();
    SetBusy(false);
    return !dialog.IsCancelled();
}

// No Cancel and no RunningScope: StopRunning finds no run and only posts its follow-up.
void CWizardSheet::RunStateDialog(const QString& caption, bool onWorker,
                                  const std::function<void(IDIRBuildCallback&)>& work) {
    CBuildDirectoryDlg dialog(nullptr);
    dialog.setWindowTitle(caption);
    dialog.HideCancel();
    // Application modal, so no other window takes input until the dialog hides.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.adjustSize();
    dialog.move(window()->geometry().center() - dialog.rect().center());
    SetBusy(true);
    dialog.show();
    CDIRBuildCallback callback(&dialog);
    if (onWorker) {
        platform::RunWorker([&] { work(callback); });
    } else {
        // The restore does not pump: the dialog is drawn once before it starts.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        work(callback);
    }
    dialog.hide();
    SetBusy(false);
}

void CWizardSheet::RunStateSave(const std::function<void(IDIRBuildCallback&)>& work) {
    // Saving runs on a worker; restoring, below, runs on this thread.
    RunStateDialog(Keldrin::tr("Save recovery states"), true, work);
}

void CWizardSheet::RunStateRestore(const std::function<void(IDIRBuildCallback&)>& work) {
    RunStateDialog(Keldrin::tr("Restore previous recovery"), false, work);
}

bool CWizardSheet::ShowTip(const char* text) {
    // A tip ticked away in an earlier run stays away.
    if (TipHidden(text)) return true;
    // A true result records the text with HideTip, so later calls return true without showing the
    // tip.
    const bool ticked = GetPrompts().tip(window(), Tr(text));
    if (ticked) HideTip(text);
    return ticked;
}

}  // namespace keldrin::ui
