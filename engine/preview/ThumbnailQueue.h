// What the thumbnail loader makes next: the items the list shows, nearest the view first, at most
// 40 waiting, so that scrolling through thousands of files never queues pictures no longer seen.
// Not locked itself: the loader keeps it under the lock of its picture map.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

namespace keldrin::preview {

inline constexpr size_t kThumbnailQueueItems = 40;
inline constexpr int kThumbnailPixels = 80;

class ThumbnailQueue {
  public:
    explicit ThumbnailQueue(size_t capacity = kThumbnailQueueItems) : capacity_(capacity) {}

    // Items first..last came into view: each one not made yet (made answers false) and not
    // queued goes to the front; then the queue is cut to its capacity from the back.
    void Hint(int first, int last, const std::function<bool(int)>& made);
    // The front item, taken off; none when the queue is empty.
    std::optional<int> Take();
    void Clear() { items_.clear(); }
    const std::deque<int>& Items() const { return items_; }

  private:
    size_t capacity_;
    std::deque<int> items_;
};

struct PictureSize {
    int width;
    int height;
    bool operator==(const PictureSize&) const = default;
};

// A thumbnail's size: the larger side becomes 80 when it is 80 or more (the other in proportion,
// at least 1); smaller pictures keep their size.
PictureSize ThumbnailSize(int width, int height);

}  // namespace keldrin::preview
