/*
 * Keeps the queue of list items whose thumbnails are to be made next, and works out the size a
 * thumbnail is drawn at.
 */
#include "engine/preview/ThumbnailQueue.h"

#include <algorithm>
#include <cstdint>

namespace keldrin::preview {

void ThumbnailQueue::Hint(int first, int last, const std::function<bool(int)>& made) {
    for (int item = first; item <= last && item >= 0; ++item) {
        if ((made && made(item)) || std::find(items_.begin(), items_.end(), item) != items_.end()) continue;
        // Each item goes to the front in turn, so the last one ends in front: Hint(3, 5) on an
        // empty queue gives 5, 4, 3, and Take answers 5.
        items_.push_front(item);
    }
    while (items_.size() > capacity_) items_.pop_back();
}

std::optional<int> ThumbnailQueue::Take() {
    if (items_.empty()) return std::nullopt;
    const int item = items_.front();
    items_.pop_front();
    return item;
}

PictureSize ThumbnailSize(int width, int height) {
    if (width <= 0 || height <= 0) return {0, 0};
    if (width < kThumbnailPixels && height < kThumbnailPixels) return {width, height};
    const int64_t larger = std::max(width, height);
    // 400 × 200 gives 80 × 40; 1000 × 5 gives 80 × 1, since 5 × 80 / 1000 is 0 and is raised to 1.
    // The product is taken in 64 bits.
    const auto scaled = [&](int side) {
        return static_cast<int>(std::max<int64_t>(1, int64_t{side} * kThumbnailPixels / larger));
    };
    return {scaled(width), scaled(height)};
}

}  // namespace keldrin::preview
