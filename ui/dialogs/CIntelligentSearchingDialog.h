// The "Intelligent Searching" dialog of a sector scan: the eight counters of what was found so far,
// the bar, the elapsed and remaining time, and Cancel, which asks before stopping the scan.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/search/IntelligentSearchCallback.h"
#include "engine/search/SearchCounters.h"
#include "ui/controller/Format.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace keldrin::ui {

inline constexpr int kShownCounters = 8;

// What the scan worker reports, kept under a lock for the dialog to take on its own thread.
struct ScanProgressSnapshot {
    SearchCounters counters;
    int64_t first = 0;
    int64_t last = 0;
    int64_t position = -1;
    bool hasRange = false;
};

class CIntelligentSearchingDialog final : public QDialog {
    Q_OBJECT
  public:
    explicit CIntelligentSearchingDialog(QWidget* parent);

    bool IsCancelled() const { return cancelled_.load(); }
    // Shows a state of the scan now (the dialog's own timer does this every 300 ms while it runs).
    void ShowProgress(const ScanProgressSnapshot& progress);
    // Hides or shows the counters.
    void SetFolded(bool folded);
    bool IsFolded() const;
    QString CounterText(int index) const;
    QString RemainingText() const;
    QString ElapsedText() const;
    QPushButton* CancelButton() const { return cancel_; }

    // The worker's side, called on the worker thread.
    void Report(const ScanProgressSnapshot& progress);

  public slots:
    void Cancel();
    // Cancel already agreed to (closing the main window): stops without asking.
    void Stop();

  protected:
    void reject() override { Cancel(); }
    void closeEvent(QCloseEvent* event) override;

  private:
    void Refresh();
    void Tick();

    QWidget* counterBox_;
    QLabel* counters_[kShownCounters] = {};
    QProgressBar* bar_;
    QLabel* elapsed_;
    QLabel* remaining_;
    QPushButton* fold_;
    QPushButton* cancel_;
    QElapsedTimer clock_;
    CRemainingTimeEstimator estimator_;
    int64_t rangeFirst_ = 0;
    int64_t rangeLast_ = -1;
    int64_t scale_ = 1;
    bool estimateShown_ = false;
    bool asking_ = false;
    std::atomic<bool> cancelled_{false};
    std::mutex lock_;
    ScanProgressSnapshot reported_;
    bool fresh_ = false;
};

// Binds a scan to the dialog: every call is kept for the dialog, which shows it on its own thread.
class CIntelligentSearchCallback final : public IIntelligentSearchCallback {
  public:
    explicit CIntelligentSearchCallback(CIntelligentSearchingDialog* dialog) : dialog_(dialog) {}

    void SetPosition(int64_t blockIndex) override;
    void SetRange(int64_t first, int64_t last) override;
    int IsCancelled() override;
    void BlockDone() override {}
    void GetCounters(SearchCounters& out) override { out = progress_.counters; }
    void SetCounters(const SearchCounters& counters) override;

  private:
    CIntelligentSearchingDialog* dialog_;
    ScanProgressSnapshot progress_;
};

}  // namespace keldrin::ui
