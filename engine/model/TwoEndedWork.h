// Two threads reading one list of items (chunks of $MFT, groups of inodes) into results that must
// come out in item order, as one thread would have found them.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/devices/SerializedDevice.h"
#include "engine/devices/StorageDevice.h"
#include "engine/model/SmallBlockPool.h"

namespace keldrin {

// Work items 0 .. count-1 shared by two threads: one takes them from the front, the other from
// the back, until they meet. Each thread's items are then contiguous and in order (the back
// thread's in reverse), so its results can be appended after the front thread's in item order.
class TwoEndedWork {
  public:
    explicit TwoEndedWork(uint64_t count) : end_(count) {}

    // The next item for the thread at that end; false once none is left.
    bool Take(bool fromFront, uint64_t& item) {
        std::lock_guard lock(mutex_);
        if (front_ >= end_) return false;
        item = fromFront ? front_++ : --end_;
        return true;
    }

  private:
    std::mutex mutex_;
    uint64_t front_ = 0;
    uint64_t end_;  // items [front_, end_) are still free
};

// The read itself: the calling thread takes items from the front into the caller's results, a
// helper thread from the back into results of its own; afterwards the helper's results are
// appended item by item. Only the calling thread reports progress and polls for a cancel, as the
// build callbacks expect. Both read through one serialised view of the device: disk and cache
// devices are not safe to share otherwise.
//
// Marks describe the helper's results between two items (the sizes of its lists), so that the
// caller can tell which part of them each item added.
template <typename Marks>
class TwoEndedRead {
  public:
    enum class Outcome {
        kRead,
        kCancelled,
        kNoThread,  // the helper could not start: nothing was read
    };

    // device must outlive the read.
    TwoEndedRead(uint64_t count, IStorageDevice& device) : work_(count), marks_(count), device_(device) {}
    TwoEndedRead(const TwoEndedRead&) = delete;
    TwoEndedRead& operator=(const TwoEndedRead&) = delete;

    uint64_t Count() const { return marks_.size(); }
    // What both sides read through.
    IStorageDevice& Device() { return device_; }

    // Runs back(*this) on the helper thread and front(*this) on this one, each taking items with
    // Take. An exception of front is thrown on once the helper has stopped; one of the helper stops
    // front and is thrown on after both ended, unless the read was cancelled. poll has the last
    // word (false: cancelled): the helper may have read every item while this thread waited for
    // its turn, so that front found nothing left to poll after.
    template <typename Back, typename Front, typename Poll>
    Outcome Run(Back&& back, Front&& front, Poll&& poll) {
        std::exception_ptr failure;
        std::thread helper;
        try {
            helper = std::thread([&] {
                try {
                    // A block per record and per node: a slab of its own saves taking the pool's lock.
                    SmallBlockPool::ThreadCache blocks(TreePool());
                    back(*this);
                } catch (...) {
                    failure = std::current_exception();
                    Stop();
                }
            });
        } catch (const std::system_error&) {
            return Outcome::kNoThread;
        }
        try {
            front(*this);
        } catch (...) {
            Stop();
            helper.join();
            throw;
        }
        helper.join();
        if (cancelled_) return Outcome::kCancelled;
        if (failure) std::rethrow_exception(failure);
        return poll() ? Outcome::kRead : Outcome::kCancelled;
    }

    // The next item for that side; false once none is left or the read stopped.
    bool Take(bool fromFront, uint64_t& item) { return !Stopped() && work_.Take(fromFront, item); }
    // Ends the read early: neither side takes another item, and either may leave the one it reads.
    void Stop() { stop_ = true; }
    bool Stopped() const { return stop_.load(std::memory_order_relaxed); }
    // The caller cancelled (from the front side).
    void Cancel() {
        cancelled_ = true;
        Stop();
    }

    // The helper read item, and its results went from begin to end.
    void HelperRead(uint64_t item, const Marks& begin, const Marks& end) {
        marks_[item] = {begin, end};
        split_ = item;
    }
    // One more item read, by either side: answers how many are.
    uint64_t Done() { return done_.fetch_add(1) + 1; }
    uint64_t DoneSoFar() const { return done_.load(); }

    // After Run: the helper's items up to last, in item order, as append(begin, end).
    template <typename Append>
    void ForHelperItems(uint64_t last, Append&& append) const {
        for (uint64_t item = split_; item < Count() && item <= last; ++item)
            append(marks_[item].first, marks_[item].second);
    }

  private:
    TwoEndedWork work_;
    std::vector<std::pair<Marks, Marks>> marks_;
    SerializedDevice device_;
    std::atomic<bool> stop_ = false;
    std::atomic<uint64_t> done_ = 0;
    bool cancelled_ = false;
    uint64_t split_ = marks_.size();  // the first item the helper read
};

}  // namespace keldrin
