#include "ui/controller/Format.h"

#include <chrono>
#include <cstdio>
#include <limits>

#include "shared/ScanSettings.h"

namespace keldrin::ui {
namespace {

constexpr int64_t kKiB = 1024;
constexpr int64_t kMiB = kKiB * 1024;
constexpr int64_t kGiB = kMiB * 1024;
constexpr int64_t kTiB = kGiB * 1024;

// German digits: the integer part grouped by '.', the decimal point a comma. English text is
// returned as it is.
std::string Localize(std::string text, platform::Language language) {
    if (language != platform::kGerman) return text;
    size_t end = text.find_first_not_of("-0123456789");
    if (end == std::string::npos) end = text.size();
    if (end < text.size() && text[end] == '.') text[end] = ',';
    const size_t first = text.empty() || text[0] != '-' ? 0 : 1;
    for (size_t at = end; at > first + 3; at -= 3) text.insert(at - 3, 1, '.');
    return text;
}

std::string Printf(const char* format, double value, platform::Language language) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return Localize(text, language);
}

}  // namespace

platform::Language DisplayLanguage() {
    return GetScanSettings().language == 1 ? platform::kGerman : platform::kEnglish;
}

std::string FormatSize(int64_t bytes) {
    return FormatSize(bytes, DisplayLanguage());
}

std::string FormatSize(int64_t bytes, platform::Language language) {
    const double b = static_cast<double>(bytes);
    if (bytes >= kTiB) return Printf("%.2f TB", b / static_cast<double>(kTiB), language);
    if (bytes >= kGiB) return Printf("%.2f GB", b / static_cast<double>(kGiB), language);
    if (bytes < kMiB) return Printf("%.2f KB", (bytes < 0 ? 0.0 : b) / static_cast<double>(kKiB), language);
    return Printf("%.2f MB", b / static_cast<double>(kMiB), language);
}

std::string FormatSectors(int64_t count) {
    return FormatSectors(count, DisplayLanguage());
}

std::string FormatSectors(int64_t count, platform::Language language) {
    constexpr int64_t kMaxCount = std::numeric_limits<int64_t>::max() / 512;
    return FormatSize(count > kMaxCount ? std::numeric_limits<int64_t>::max() : count * 512, language);
}

std::string FormatRunningTotal(int64_t bytes) {
    return FormatRunningTotal(bytes, DisplayLanguage());
}

std::string FormatRunningTotal(int64_t bytes, platform::Language language) {
    const double b = static_cast<double>(bytes);
    if (bytes >= kGiB) return Printf("%.2f GB", b / static_cast<double>(kGiB), language);
    if (bytes >= kMiB) return Printf("%.2f MB", b / static_cast<double>(kMiB), language);
    if (bytes >= kKiB) return Printf("%.2f KB", b / static_cast<double>(kKiB), language);
    return FormatCount(bytes, language) + " Byte";
}

std::string FormatCount(int64_t value) {
    return FormatCount(value, DisplayLanguage());
}

std::string FormatCount(int64_t value, platform::Language language) {
    return Localize(std::to_string(value), language);
}

std::string FormatDateTime(int year, int month, int day, int hour, int minute, int second,
                           platform::Language language) {
    if (language != platform::kGerman)
        return std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) + " " +
               std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second);
    char text[96];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", day, month, year, hour, minute, second);
    return text;
}

std::string FormatDurationSeconds(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>((seconds % 3600) / 60), static_cast<long long>(seconds % 60));
    return text;
}

std::string FormatDuration(int64_t milliseconds) {
    return FormatDurationSeconds(milliseconds < 0 ? 0 : milliseconds / 1000);
}

void CRemainingTimeEstimator::Start(int64_t total) {
    Start(total, NowMs());
}

void CRemainingTimeEstimator::Start(int64_t total, int64_t nowMs) {
    total_ = total;
    startMs_ = nowMs;
    elapsedMs_ = 0;
    remaining_ = 0;
}

void CRemainingTimeEstimator::Update(int64_t done) {
    Update(done, NowMs());
}

void CRemainingTimeEstimator::Update(int64_t done, int64_t nowMs) {
    if (done <= 0) return;
    elapsedMs_ = nowMs - startMs_;
    const int64_t left = total_ > done ? total_ - done : 0;
    // Tenths of a second keep the product inside 64 bits for any realistic total.
    remaining_ = ((elapsedMs_ / 100) * left / done) * 100;
}

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace keldrin::ui
