#include "ui/dialogs/ImagingRun.h"

#include <QMetaObject>

namespace keldrin::ui {

ImagingRun::ImagingRun(QObject* parent) : QObject(parent) {}

ImagingRun::~ImagingRun() {
    Cancel();
    if (worker_.joinable()) worker_.join();
}

void ImagingRun::Start() {
    if (running_ || worker_.joinable()) return;
    running_ = true;
    {
        std::lock_guard<std::mutex> hold(lock_);
        currentFile_ = controller_.GetImagePath();
    }
    worker_ = std::thread([this] {
        result_ = controller_.RunImaging(this);
        running_ = false;
        // Queued: the window hears of the end on its own thread, and not at all once it is gone.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (worker_.joinable()) worker_.join();
                emit Finished();
            },
            Qt::QueuedConnection);
    });
}

void ImagingRun::Cancel() {
    std::lock_guard<std::mutex> hold(lock_);
    cancelled_ = true;
    answered_.notify_all();
}

void ImagingRun::RequestNewPlace(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    pendingPlace_ = path;
}

std::string ImagingRun::CurrentFile() const {
    std::lock_guard<std::mutex> hold(lock_);
    return currentFile_;
}

void ImagingRun::PumpMessages() {
    std::string place;
    {
        std::lock_guard<std::mutex> hold(lock_);
        place.swap(pendingPlace_);
    }
    if (place.empty()) return;
    // Between two blocks, on the run's own thread: the only time the path may change.
    controller_.SetImagePath(place);
    sliceRequested_ = true;
}

std::string ImagingRun::AskNewPlace(const std::string& fullSlicePath) {
    if (!asker_ || cancelled_) return {};
    {
        std::lock_guard<std::mutex> hold(lock_);
        answer_.reset();
    }
    QMetaObject::invokeMethod(
        this,
        [this, fullSlicePath] {
            std::string place = cancelled_ ? std::string() : asker_(fullSlicePath);
            std::lock_guard<std::mutex> hold(lock_);
            answer_ = std::move(place);
            answered_.notify_all();
        },
        Qt::QueuedConnection);
    // A cancel (or the window going away) ends the wait without an answer.
    std::unique_lock<std::mutex> hold(lock_);
    answered_.wait(hold, [this] { return answer_.has_value() || cancelled_; });
    return answer_.value_or(std::string());
}

void ImagingRun::SliceOpened(int, const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    currentFile_ = path;
}

}  // namespace keldrin::ui
