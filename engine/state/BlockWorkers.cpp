#include "engine/state/BlockWorkers.h"

#include <system_error>
#include <utility>

namespace keldrin {

BlockWorkers::BlockWorkers(size_t threads) {
    threads_.reserve(threads);
    for (size_t lane = 0; lane < threads; ++lane) {
        try {
            threads_.emplace_back(&BlockWorkers::Work, this, lane);
        } catch (const std::system_error&) {
            break;
        }
    }
}

BlockWorkers::~BlockWorkers() {
    Wait();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void BlockWorkers::Start(size_t parts, Task task) {
    {
        std::lock_guard lock(mutex_);
        task_ = std::move(task);
        parts_ = parts;
        next_ = 0;
        finished_ = 0;
    }
    wake_.notify_all();
}

void BlockWorkers::Wait() {
    const size_t lane = threads_.size();
    std::unique_lock lock(mutex_);
    while (next_ < parts_) {
        const size_t part = next_++;
        lock.unlock();
        task_(lane, part);
        lock.lock();
        ++finished_;
    }
    done_.wait(lock, [this] { return finished_ == parts_; });
}

void BlockWorkers::Work(size_t lane) {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || next_ < parts_; });
        if (stop_) return;
        const size_t part = next_++;
        lock.unlock();
        task_(lane, part);
        lock.lock();
        if (++finished_ == parts_) done_.notify_all();
    }
}

}  // namespace keldrin
