// Threads that encode or decode the blocks of a state-file section one batch at a time, while the
// stream's own thread goes on serialising (or parsing) the bytes before (or after) the batch.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace keldrin {

class BlockWorkers {
  public:
    // A task gets the lane that runs it (below Lanes(), for state of its own such as a zlib
    // stream) and its part of the batch. It must not throw.
    using Task = std::function<void(size_t lane, size_t part)>;

    // Up to threads workers; fewer (even none) when the system will not start them, Wait then
    // doing what they would have done.
    explicit BlockWorkers(size_t threads);
    // Waits for the batch, then ends the threads.
    ~BlockWorkers();
    BlockWorkers(const BlockWorkers&) = delete;
    BlockWorkers& operator=(const BlockWorkers&) = delete;

    // The workers and the caller of Wait, who runs as the last lane.
    size_t Lanes() const { return threads_.size() + 1; }
    // Hands out parts 0 .. parts-1 to the workers and returns at once. The previous batch must
    // have been waited for.
    void Start(size_t parts, Task task);
    // Runs parts not yet taken on the calling thread, then waits until every part is done.
    void Wait();

  private:
    void Work(size_t lane);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    Task task_;
    size_t parts_ = 0;
    size_t next_ = 0;      // the first part not yet taken
    size_t finished_ = 0;  // parts done
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace keldrin
