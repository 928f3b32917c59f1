/*
 * Turns 64-bit counts into an int progress bar: BarRange and BarValue divide by the same divisor
 * of the total, so a clamped value never goes past the range.
 */
#include "ui/dialogs/ProgressScale.h"

#include <algorithm>

namespace keldrin::ui {
namespace {

constexpr int64_t kMiB = 1048576;
constexpr int64_t kGiB = 1073741824;
constexpr int64_t kIntMax = 2147483647;

int64_t Divisor(int64_t total) {
    // A 3 GiB total divides by 1048576, giving 3072; under a GiB the divisor stays 1.
    int64_t divisor = total >= kGiB ? kMiB : 1;
    while (total / divisor > kIntMax) divisor *= 1024;
    return divisor;
}

}  // namespace

int BarRange(int64_t total) {
    if (total <= 0) return 1;
    return static_cast<int>(total / Divisor(total));
}

int BarValue(int64_t done, int64_t total) {
    if (total <= 0) return done > 0 ? 1 : 0;
    const int64_t value = std::clamp<int64_t>(done, 0, total) / Divisor(total);
    return static_cast<int>(value);
}

int64_t StepScale(int64_t span) {
    int64_t scale = 1;
    while (span / scale > 1000) scale *= 10;
    return scale;
}

}  // namespace keldrin::ui
