/*
 * Shows the live progress of a sector scan that runs on a worker thread. The worker calls
 * CIntelligentSearchCallback, which keeps a ScanProgressSnapshot and hands a copy to Report under
 * the dialog's mutex. A 300 ms timer on the dialog's thread takes the latest copy and passes it to
 * ShowProgress, which updates the counters, the bar and the remaining-time estimate. A separate 1
 * s timer redraws the elapsed time. Cancel asks the user first; Stop sets the atomic flag that the
 * worker polls through the callback's IsCancelled.
 */
#include "ui/dialogs/CIntelligentSearchingDialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/app/Prompts.h"
#include "ui/controller/Messages.h"
#include "ui/dialogs/ProgressScale.h"

namespace keldrin::ui {
namespace {

// Label i sits beside counters.value[i] in ShowProgress, so this order must match the order of
// SearchCounters. The strings are only marked here and are translated when Tr is called.
constexpr const char* kCounterLabels[kShownCounters] = {
    QT_TRANSLATE_NOOP("Keldrin", "Partition Tables:"),  QT_TRANSLATE_NOOP("Keldrin", "FAT Boot Records:"),
    QT_TRANSLATE_NOOP("Keldrin", "FAT Folders:"),       QT_TRANSLATE_NOOP("Keldrin", "FAT Folder Parts:"),
    QT_TRANSLATE_NOOP("Keldrin", "NTFS Boot Records:"), QT_TRANSLATE_NOOP("Keldrin", "NTFS File Records:"),
    QT_TRANSLATE_NOOP("Keldrin", "Files Identified:"),  QT_TRANSLATE_NOOP("Keldrin", "Total Files Found:"),
};

}  // namespace

CIntelligentSearchingDialog::CIntelligentSearchingDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("intelligentSearching");
    setWindowTitle(Keldrin::tr("Intelligent Searching"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    counterBox_ = new QWidget(this);
    counterBox_->setObjectName("counters");
    auto* grid = new QGridLayout(counterBox_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    for (int i = 0; i < kShownCounters; ++i) {
        // Two columns of four, label then value.
        const int row = i % 4;
        // For example, i = 5 gives row 1 and column 2 for the label, with its value in column 3.
        const int column = (i / 4) * 2;
        grid->addWidget(new QLabel(Tr(kCounterLabels[i]), counterBox_), row, column);
        counters_[i] = new QLabel("0", counterBox_);
        counters_[i]->setMinimumWidth(70);
        counters_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(counters_[i], row, column + 1);
    }
    // Only the two value columns take spare width, so the labels stay as narrow as their text.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(counterBox_);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    // A range of 0..1 at value 0 shows an empty bar until the first range arrives; a 0..0 range
    // would show a busy bar instead.
    bar_->setRange(0, 1);
    bar_->setValue(0);
    bar_->setMinimumWidth(420);
    layout->addWidget(bar_);
    auto* times = new QGridLayout;
    times->addWidget(new QLabel(Keldrin::tr("Elapsed Time:"), this), 0, 0);
    elapsed_ = new QLabel(FormatDuration(0).c_str(), this);
    times->addWidget(elapsed_, 0, 1);
    times->addWidget(new QLabel(Keldrin::tr("Remaining Time:"), this), 1, 0);
    remaining_ = new QLabel(Keldrin::tr("Calculating..."), this);
    times->addWidget(remaining_, 1, 1);
    times->setColumnStretch(1, 1);
    layout->addLayout(times);
    auto* buttons = new QHBoxLayout;
    fold_ = new QPushButton(this);
    fold_->setObjectName("fold");
    fold_->setAutoDefault(false);
    fold_->setFixedWidth(36);
    cancel_ = new QPushButton(Keldrin::tr("Cancel"), this);
    cancel_->setAutoDefault(false);
    buttons->addWidget(fold_);
    buttons->addStretch();
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    // The fold button is created without text, so this call sets its arrows and tooltip as well as
    // showing the counters.
    SetFolded(false);
    connect(fold_, &QPushButton::clicked, this, [this] { SetFolded(!IsFolded()); });
    connect(cancel_, &QPushButton::clicked, this, &CIntelligentSearchingDialog::Cancel);

    // Elapsed time counts from when the dialog is built, not from when the first report arrives.
    clock_.start();
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, &CIntelligentSearchingDialog::Refresh);
    refresh->start(300);
    auto* tick = new QTimer(this);
    connect(tick, &QTimer::timeout, this, &CIntelligentSearchingDialog::Tick);
    tick->start(1000);
}

void CIntelligentSearchingDialog::SetFolded(bool folded) {
    counterBox_->setVisible(!folded);
    fold_->setText(folded ? ">>" : "<<");
    fold_->setToolTip(folded ? Keldrin::tr("Show the counters") : Keldrin::tr("Hide the counters"));
    // The dialog shrinks or grows to fit once the counter box is hidden or shown.
    adjustSize();
}

bool CIntelligentSearchingDialog::IsFolded() const {
    // isHidden reflects the explicit setVisible call, so the answer is right even before the
    // dialog itself is on screen.
    return counterBox_->isHidden();
}

QString CIntelligentSearchingDialog::CounterText(int index) const {
    // An index outside 0..kShownCounters-1 gives an empty string instead of reading past the
    // array.
    return index >= 0 && index < kShownCounters ? counters_[index]->text() : QString();
}

QString CIntelligentSearchingDialog::RemainingText() const {
    return remaining_->text();
}

QString CIntelligentSearchingDialog::ElapsedText() const {
    return elapsed_->text();
}

void CIntelligentSearchingDialog::Report(const ScanProgressSnapshot& progress) {
    // Runs on the worker thread. Each call overwrites any snapshot not yet shown, so only the
    // latest state reaches the screen.
    std::lock_guard<std::mutex> hold(lock_);
    reported_ = progress;
    fresh_ = true;
}

void CIntelligentSearchingDialog::Refresh() {
    ScanProgressSnapshot progress;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // With no report since the last tick, nothing is redrawn.
        if (!fresh_) return;
        fresh_ = false;
        // The snapshot is copied under the lock and shown after it is released, so the worker
        // never waits on widget updates.
        progress = reported_;
    }
    ShowProgress(progress);
}

void CIntelligentSearchingDialog::ShowProgress(const ScanProgressSnapshot& progress) {
    // rangeLast_ starts at -1, so the first range reported always counts as a change.
    if (progress.hasRange && (progress.first != rangeFirst_ || progress.last != rangeLast_)) {
        rangeFirst_ = progress.first;
        rangeLast_ = progress.last;
        scale_ = StepScale(rangeLast_ - rangeFirst_);
        // The bar counts in units of scale_ blocks so the maximum fits an int. For example, a span
        // of 5,000,000 with a scale of 1000 gives a maximum of 5000.
        bar_->setRange(0, static_cast<int>((rangeLast_ - rangeFirst_) / scale_));
        estimator_.Start(rangeLast_ - rangeFirst_);
        // A new range restarts the estimate, so "Calculating..." returns until the estimator gives
        // a positive value again.
        estimateShown_ = false;
    }
    for (int i = 0; i < kShownCounters; ++i)
        counters_[i]->setText(
            QString::fromStdString(FormatCount(static_cast<int64_t>(progress.counters.value[i]))));
    // A position of -1 means no block has been reported yet. The counters are still shown, but the
    // bar and remaining time are left as they are.
    if (progress.position < 0) return;
    // The position is a block index, so one is added to count it as done. With first = 100 and
    // position = 149, done is 50.
    const int64_t done = progress.position + 1 - rangeFirst_;
    bar_->setValue(static_cast<int>(std::min<int64_t>(done / scale_, bar_->maximum())));
    estimator_.Update(done);
    // Once a positive estimate has been shown, later readings are shown even when they reach zero.
    if (estimator_.GetRemaining() > 0) estimateShown_ = true;
    remaining_->setText(estimateShown_ ? QString::fromStdString(FormatDuration(estimator_.GetRemaining()))
                                       : Keldrin::tr("Calculating..."));
}

void CIntelligentSearchingDialog::Tick() {
    elapsed_->setText(QString::fromStdString(FormatDuration(clock_.elapsed())));
}

void CIntelligentSearchingDialog::Cancel() {
    // A second Cancel while the question is open, or after the scan was stopped, does nothing.
    if (asking_ || cancelled_.load()) return;
    // The flag stays set while the question is open, so a close or Escape that arrives meanwhile
    // does not ask a second time.
    asking_ = true;
    const bool stop = GetPrompts().ask(this, Tr(msg::kStopSearching));
    asking_ = false;
    if (stop) Stop();
}

void CIntelligentSearchingDialog::Stop() {
    // Stop can be called directly, without the question. Repeated calls change nothing.
    if (cancelled_.load()) return;
    // The flag is atomic because the worker reads it through IsCancelled on its own thread.
    cancelled_.store(true);
    cancel_->setEnabled(false);
    setWindowTitle(Keldrin::tr("Cancelling..."));
}

void CIntelligentSearchingDialog::closeEvent(QCloseEvent* event) {
    // Closing the window is refused and turned into the Cancel question, so the dialog stays open.
    event->ignore();
    Cancel();
}

void CIntelligentSearchCallback::SetRange(int64_t first, int64_t last) {
    progress_.first = first;
    progress_.last = last;
    progress_.hasRange = true;
    // With no dialog, the values are only kept in progress_.
    if (dialog_) dialog_->Report(progress_);
}

void CIntelligentSearchCallback::SetPosition(int64_t blockIndex) {
    progress_.position = blockIndex;
    if (dialog_) dialog_->Report(progress_);
}

void CIntelligentSearchCallback::SetCounters(const SearchCounters& counters) {
    // New counters are not reported by themselves. They reach the dialog with the next SetRange or
    // SetPosition.
    progress_.counters = counters;
}

int CIntelligentSearchCallback::IsCancelled() {
    // A callback without a dialog never reports a cancel.
    return dialog_ && dialog_->IsCancelled() ? 1 : 0;
}

}  // namespace keldrin::ui
