// Texts for sizes, counts, dates and durations shared by the lists and the progress dialogs, and the
// remaining-time estimate of the long operations. 64-bit throughout, so capacities of 2 TiB and more
// are shown as they are. Sizes, counts and dates follow the chosen language: English as "1234.56 GB"
// and "2024-3-1 10:0:0", German as "1.234,56 GB" and "01.03.2024 10:00:00". The overloads without a
// language use the one of the scan settings.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Language.h"

namespace keldrin::ui {

// The language of the scan settings, which the window shows.
platform::Language DisplayLanguage();

// "%.2f TB", "%.2f GB", "%.2f MB" or "%.2f KB" (the last also for 0 and negative values).
std::string FormatSize(int64_t bytes);
std::string FormatSize(int64_t bytes, platform::Language language);
// FormatSize of count × 512; a count too large for bytes is shown as the largest size.
std::string FormatSectors(int64_t count);
std::string FormatSectors(int64_t count, platform::Language language);
// The running totals of the recovering dialog: no TB, and below 1 KiB the whole number of bytes.
std::string FormatRunningTotal(int64_t bytes);
std::string FormatRunningTotal(int64_t bytes, platform::Language language);
// A count of things: plain digits in English, groups of three parted by '.' in German.
std::string FormatCount(int64_t value);
std::string FormatCount(int64_t value, platform::Language language);
// A calendar time: "Y-M-D h:m:s" without padding in English, "DD.MM.YYYY hh:mm:ss" in German.
std::string FormatDateTime(int year, int month, int day, int hour, int minute, int second,
                           platform::Language language);
// "%02d:%02d:%02d" of milliseconds; negative values count as 0.
std::string FormatDuration(int64_t milliseconds);
// The same of whole seconds.
std::string FormatDurationSeconds(int64_t seconds);

// The remaining time of an operation from its progress so far, in steps of a tenth of a second.
class CRemainingTimeEstimator {
  public:
    void Start(int64_t total);
    void Start(int64_t total, int64_t nowMs);
    // Nothing when done <= 0: the previous estimate stays.
    void Update(int64_t done);
    void Update(int64_t done, int64_t nowMs);
    int64_t GetRemaining() const { return remaining_; }

  private:
    int64_t total_ = 0;
    int64_t startMs_ = 0;
    int64_t elapsedMs_ = 0;
    int64_t remaining_ = 0;
};

// Milliseconds of a steady clock, for the ticks of the dialogs.
int64_t NowMs();

}  // namespace keldrin::ui
