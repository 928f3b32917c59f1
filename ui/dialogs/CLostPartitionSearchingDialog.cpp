/*
 * Shows the lost-partition search running on a worker thread: a growing list of partitions found,
 * a progress bar and Cancel. The worker drives CLostPartitionSearchCallback, which builds one
 * PartitionSearchSnapshot and hands copies to Report under the dialog's mutex. Step calls are
 * throttled to one report per 100 ms, while range, position and found-partition calls report at
 * once. A 300 ms timer on the dialog's thread takes the latest copy into ShowProgress. Elapsed and
 * remaining time are computed only when asked for, and Stop sets the atomic flag the worker polls.
 */
#include "ui/dialogs/CLostPartitionSearchingDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/app/Prompts.h"
#include "ui/app/ShownNames.h"
#include "ui/controller/DeviceRows.h"
#include "ui/controller/Messages.h"
#include "ui/dialogs/ProgressScale.h"

namespace keldrin::ui {
namespace {

// The minimum gap, in milliseconds, between reports caused by Step.
constexpr int64_t kSendIntervalMs = 100;

}  // namespace

CLostPartitionSearchingDialog::CLostPartitionSearchingDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("quickPartitionSearching");
    setWindowTitle(Keldrin::tr("Quick Partition Searching"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(Keldrin::tr("Searching the disk for lost partitions. Partitions found:"), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    list_ = new QTreeWidget(this);
    list_->setObjectName("foundPartitions");
    list_->setColumnCount(kFoundColumnCount);
    // The header order follows the FoundColumn values used for each row's text.
    list_->setHeaderLabels({Keldrin::tr("Partition"), Keldrin::tr("Start Sector"), Keldrin::tr("Size")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setColumnWidth(kFoundPartition, 200);
    list_->setColumnWidth(kFoundStart, 110);
    list_->header()->setStretchLastSection(true);
    list_->setMinimumSize(440, 140);
    layout->addWidget(list_, 1);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    bar_->setRange(0, 1);
    bar_->setValue(0);
    layout->addWidget(bar_);
    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(Keldrin::tr("Cancel"), this);
    cancel_->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &CLostPartitionSearchingDialog::Cancel);

    clock_.start();
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, &CLostPartitionSearchingDialog::Refresh);
    // There is no per-second timer because this dialog shows no times; ElapsedText and
    // RemainingText compute theirs on request.
    refresh->start(300);
}

QString CLostPartitionSearchingDialog::ElapsedText() const {
    return QString::fromStdString(FormatDuration(clock_.elapsed()));
}

QString CLostPartitionSearchingDialog::RemainingText() const {
    // The estimate settles only after the first seconds.
    if (clock_.elapsed() < 5000 || estimator_.GetRemaining() <= 0) return Keldrin::tr("Calculating...");
    return QString::fromStdString(FormatDuration(estimator_.GetRemaining()));
}

void CLostPartitionSearchingDialog::Report(const PartitionSearchSnapshot& progress) {
    std::lock_guard<std::mutex> hold(lock_);
    // Each call replaces any snapshot not yet shown, along with its whole found list.
    reported_ = progress;
    fresh_ = true;
}

void CLostPartitionSearchingDialog::Refresh() {
    PartitionSearchSnapshot progress;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!fresh_) return;
        fresh_ = false;
        // The copy includes the found vector, so the list is read outside the lock.
        progress = reported_;
    }
    ShowProgress(progress);
}

void CLostPartitionSearchingDialog::ShowProgress(const PartitionSearchSnapshot& progress) {
    if (progress.hasRange && (progress.first != rangeFirst_ || progress.last != rangeLast_)) {
        rangeFirst_ = progress.first;
        rangeLast_ = progress.last;
        scale_ = StepScale(rangeLast_ - rangeFirst_);
        // The maximum is kept at 1 or more: a span of 0 gives 0..1, not the busy bar that 0..0
        // would show.
        bar_->setRange(0, static_cast<int>(std::max<int64_t>((rangeLast_ - rangeFirst_) / scale_, 1)));
        estimator_.Start(rangeLast_ - rangeFirst_);
    }
    // done is already counted from the start of the range and is clamped so a late overshoot
    // cannot pass the bar's end.
    bar_->setValue(static_cast<int>(std::min<int64_t>(progress.done / scale_, bar_->maximum())));
    estimator_.Update(progress.done);
    // Found partitions are only ever added: the rows already shown stay.
    for (size_t i = static_cast<size_t>(list_->topLevelItemCount()); i < progress.found.size(); ++i) {
        const FoundPartition& found = progress.found[i];
        auto* item = new QTreeWidgetItem(list_);
        item->setText(kFoundPartition, QString::fromStdString(FoundPartitionRow(found).device));
        item->setText(kFoundStart, QString::number(static_cast<qlonglong>(found.startSector)));
        item->setText(kFoundSize, QString::fromStdString(FormatSectors(found.sectorCount)));
        item->setTextAlignment(kFoundStart, Qt::AlignRight | Qt::AlignVCenter);
        // The tooltip carries the found entry's how text, as worded by ShownFoundHow.
        item->setToolTip(kFoundPartition, ShownFoundHow(QString::fromStdString(found.how)));
    }
}

void CLostPartitionSearchingDialog::Cancel() {
    // A second Cancel while the question is open, or after the search was stopped, does nothing.
    if (asking_ || cancelled_.load()) return;
    asking_ = true;
    const bool stop = GetPrompts().ask(this, Tr(msg::kStopSearching));
    asking_ = false;
    if (stop) Stop();
}

void CLostPartitionSearchingDialog::Stop() {
    if (cancelled_.load()) return;
    cancelled_.store(true);
    cancel_->setEnabled(false);
    setWindowTitle(Keldrin::tr("Cancelling..."));
}

void CLostPartitionSearchingDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    Cancel();
}

// Every report restarts the throttle timer, whatever caused it.
void CLostPartitionSearchCallback::Send() {
    if (dialog_) dialog_->Report(progress_);
    sinceSent_.start();
}

void CLostPartitionSearchCallback::SetRange(int64_t first, int64_t last) {
    progress_.first = first;
    progress_.last = last;
    // A new range starts the count from zero.
    progress_.done = 0;
    progress_.hasRange = true;
    Send();
}

void CLostPartitionSearchCallback::Step() {
    // step_ is at least 1, because SetStep replaces zero or negative steps with 1.
    progress_.done += step_;
    // The timer is invalid until the first Send, so the first Step reports at once. Later steps
    // report at most every 100 ms, and each report carries the steps taken since the last one.
    if (!sinceSent_.isValid() || sinceSent_.elapsed() >= kSendIntervalMs) Send();
}

void CLostPartitionSearchCallback::StepOnce() {
    Step();
}

void CLostPartitionSearchCallback::SetPosition(int64_t position) {
    // The position becomes an offset into the range. With first = 2048 and position 4096, done is
    // 2048.
    progress_.done = position - progress_.first;
    Send();
}

void CLostPartitionSearchCallback::AddFoundPartition(const FoundPartition& partition) {
    progress_.found.push_back(partition);
    // Each partition is reported at once, so the list grows without waiting for the throttle.
    Send();
}

int CLostPartitionSearchCallback::IsCancelled() {
    // A callback without a dialog never reports a cancel.
    return dialog_ && dialog_->IsCancelled() ? 1 : 0;
}

}  // namespace keldrin::ui
