// The "Quick Partition Searching" dialog of the lost-partition search: the partitions found so far,
// growing as the search finds them, the bar, and Cancel, which asks before stopping the search.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/partitions/PartitionSearchCallback.h"
#include "ui/controller/Format.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace keldrin::ui {

// The columns of the found list.
enum FoundColumn : int { kFoundPartition = 0, kFoundStart, kFoundSize, kFoundColumnCount };

// What the search worker reports, kept under a lock for the dialog to take on its own thread.
struct PartitionSearchSnapshot {
    int64_t first = 0;
    int64_t last = 0;
    int64_t done = 0;
    bool hasRange = false;
    std::vector<FoundPartition> found;
};

class CLostPartitionSearchingDialog final : public QDialog {
    Q_OBJECT
  public:
    explicit CLostPartitionSearchingDialog(QWidget* parent);

    bool IsCancelled() const { return cancelled_.load(); }
    // Shows a state of the search now (the dialog's own timer does this every 300 ms while it runs).
    void ShowProgress(const PartitionSearchSnapshot& progress);
    QTreeWidget* FoundList() const { return list_; }
    QProgressBar* Bar() const { return bar_; }
    QPushButton* CancelButton() const { return cancel_; }
    // Elapsed and remaining time as the dialog keeps them; the search shows neither.
    QString ElapsedText() const;
    QString RemainingText() const;

    // The worker's side, called on the worker thread.
    void Report(const PartitionSearchSnapshot& progress);

  public slots:
    void Cancel();
    // Cancel already agreed to (closing the main window): stops without asking.
    void Stop();

  protected:
    void reject() override { Cancel(); }
    void closeEvent(QCloseEvent* event) override;

  private:
    void Refresh();

    QTreeWidget* list_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    QElapsedTimer clock_;
    CRemainingTimeEstimator estimator_;
    int64_t rangeFirst_ = 0;
    int64_t rangeLast_ = -1;
    int64_t scale_ = 1;
    bool asking_ = false;
    std::atomic<bool> cancelled_{false};
    std::mutex lock_;
    PartitionSearchSnapshot reported_;
    bool fresh_ = false;
};

// Binds a search to the dialog: every call is kept for the dialog, which shows it on its own thread.
class CLostPartitionSearchCallback final : public IPartitionSearchCallback {
  public:
    explicit CLostPartitionSearchCallback(CLostPartitionSearchingDialog* dialog) : dialog_(dialog) {}

    // The worker cannot serve the interface thread's events; the thread that started it pumps them.
    void Yield() override {}
    void Step() override;
    int IsCancelled() override;
    void SetStep(int64_t step) override { step_ = step > 0 ? step : 1; }
    void StepOnce() override;
    void SetRange(int64_t first, int64_t last) override;
    void SetPosition(int64_t position) override;
    void AddFoundPartition(const FoundPartition& partition) override;

    const std::vector<FoundPartition>& Found() const { return progress_.found; }

  private:
    void Send();

    CLostPartitionSearchingDialog* dialog_;
    PartitionSearchSnapshot progress_;
    int64_t step_ = 1;
    // A search probes millions of positions on a large disk: the dialog hears of them now and then.
    QElapsedTimer sinceSent_;
};

}  // namespace keldrin::ui
