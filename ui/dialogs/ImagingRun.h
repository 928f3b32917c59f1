// One imaging run of the create wizard on a worker thread. The worker calls the engine's callback;
// the window reads the counters between its timer ticks and hears of the end through Finished.
// The question "continue at another place" is asked on the window's thread while the worker waits
// for the answer, and a new place chosen by the window is taken up between two blocks.
#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/devices/CompressController.h"

namespace keldrin::ui {

class ImagingRun final : public QObject, public ICompressCallBack {
    Q_OBJECT
  public:
    explicit ImagingRun(QObject* parent = nullptr);
    // Cancels a run still going and waits for its worker.
    ~ImagingRun() override;

    // Set up before Start; not touched by the window while the run goes.
    CCompressController& Controller() { return controller_; }

    // Answers the engine when the destination fills: the image path to go on at, or empty to end
    // the run. Called on the window's thread.
    void SetPlaceAsker(std::function<std::string(const std::string& fullSlicePath)> asker) {
        asker_ = std::move(asker);
    }

    void Start();
    bool IsRunning() const { return running_; }
    // Also ends a wait for the answer to the destination-full question.
    void Cancel();
    bool WasCancelled() const { return cancelled_; }
    // From the window: the next block begins a new slice named after path.
    void RequestNewPlace(const std::string& path);

    int64_t TotalBlocks() const { return totalBlocks_; }
    int64_t DoneBlocks() const { return doneBlocks_; }
    std::string CurrentFile() const;
    // Valid once Finished has come.
    ImagingResult Result() const { return result_; }

    // ICompressCallBack, on the worker.
    bool IsCancelled() override { return cancelled_; }
    void SetPosition(int64_t block) override { doneBlocks_ = block; }
    void SetRange(int64_t, int64_t, int64_t blocks) override { totalBlocks_ = blocks; }
    void ClearSliceRequest(int) override { sliceRequested_ = false; }
    bool IsSliceRequested() override { return sliceRequested_; }
    void PumpMessages() override;
    std::string AskNewPlace(const std::string& fullSlicePath) override;
    void SliceOpened(int slice, const std::string& path) override;

  signals:
    void Finished();

  private:
    CCompressController controller_;
    std::function<std::string(const std::string&)> asker_;
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> sliceRequested_{false};
    std::atomic<int64_t> totalBlocks_{0};
    std::atomic<int64_t> doneBlocks_{0};
    ImagingResult result_ = ImagingResult::kFailed;

    mutable std::mutex lock_;
    std::condition_variable answered_;
    std::string currentFile_;
    std::string pendingPlace_;
    std::optional<std::string> answer_;
};

}  // namespace keldrin::ui
