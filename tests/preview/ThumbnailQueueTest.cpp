// The thumbnail queue keeps the 40 items nearest the view and never queues one twice or one whose
// picture is made; thumbnails keep their proportions within 80 pixels.
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "engine/preview/ThumbnailQueue.h"

namespace keldrin::preview {
namespace {

TEST(ThumbnailQueue, KeepsTheFortyItemsNearestTheView) {
    ThumbnailQueue queue;
    std::set<int> made = {3};
    const auto isMade = [&](int item) { return made.count(item) > 0; };
    queue.Hint(0, 5, isMade);
    EXPECT_EQ(queue.Items(), (std::deque<int>{5, 4, 2, 1, 0}));
    // Scrolled on: the new screen goes in front, what is queued already stays where it is.
    queue.Hint(4, 7, isMade);
    EXPECT_EQ(queue.Items(), (std::deque<int>{7, 6, 5, 4, 2, 1, 0}));
    // A long jump: the oldest items fall off the back, 40 stay, all of the last screen among them.
    queue.Hint(1000, 1059, isMade);
    ASSERT_EQ(queue.Items().size(), kThumbnailQueueItems);
    EXPECT_EQ(queue.Items().front(), 1059);
    EXPECT_EQ(queue.Items().back(), 1020);
    EXPECT_EQ(queue.Take(), 1059);
    EXPECT_EQ(queue.Items().size(), kThumbnailQueueItems - 1);
    queue.Clear();
    EXPECT_EQ(queue.Take(), std::nullopt);
    queue.Hint(-1, 3, isMade);  // a list without items hints nothing
    EXPECT_TRUE(queue.Items().empty());
    queue.Hint(9, 8, {});
    EXPECT_TRUE(queue.Items().empty());
}

TEST(ThumbnailQueue, ThumbnailSizeKeepsTheProportions) {
    const struct {
        int width, height;
        PictureSize expected;
    } cases[] = {
        {79, 50, {79, 50}},   {80, 40, {80, 40}},   {1600, 1200, {80, 60}}, {1200, 1600, {60, 80}},
        {8000, 10, {80, 1}},  {10, 8000, {1, 80}},  {0, 10, {0, 0}},        {1, 1, {1, 1}},
        {100, 100, {80, 80}}, {65535, 80, {80, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThumbnailSize(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

}  // namespace
}  // namespace keldrin::preview
