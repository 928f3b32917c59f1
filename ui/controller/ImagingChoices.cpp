/*
 * Turns the choices of the disk-image wizards into engine settings and summary texts, and checks a
 * destination before a run starts. The functions keep no state and do not call one another, except
 * that the place check reads free space first and the path normaliser hands the trimmed text to
 * the engine's path rule. Only the place check writes to disk: it creates a test file when none
 * was there and removes it again.
 */
#include "ui/controller/ImagingChoices.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/devices/ImageLayout.h"
#include "engine/devices/SliceFileName.h"
#include "ui/controller/Messages.h"

namespace keldrin::ui {

// The level goes with type 2 as 1, 5 or 9. An enum value outside the switch falls through to no
// compression.
CompressionSetting CompressionFor(CompressionChoice choice) {
    switch (choice) {
        case CompressionChoice::kNone:
            return {0, -1};
        case CompressionChoice::kFastest:
            return {2, 1};
        case CompressionChoice::kNormal:
            return {2, 5};
        case CompressionChoice::kMaximum:
            return {2, 9};
    }
    return {0, -1};
}

const char* CompressionText(CompressionChoice choice) {
    switch (choice) {
        case CompressionChoice::kNone:
            return QT_TRANSLATE_NOOP("Keldrin", "None");
        case CompressionChoice::kFastest:
            return QT_TRANSLATE_NOOP("Keldrin", "Fastest");
        case CompressionChoice::kNormal:
            return QT_TRANSLATE_NOOP("Keldrin", "Normal");
        case CompressionChoice::kMaximum:
            return QT_TRANSLATE_NOOP("Keldrin", "Maximum");
    }
    return "";
}

// Counts are 512-byte sectors: 4194304 is 2 GiB, 2097152 is 1 GiB and 1310720 is 640 MiB.
int64_t SliceSectorsFor(bool split, SliceChoice choice) {
    if (!split) return image::kMaxSliceSectors;
    switch (choice) {
        case SliceChoice::k4G:
            // Not 4 GiB: a slice's data must stay below the 32-bit offsets of the index.
            return image::kMaxSliceSectors;
        case SliceChoice::k2G:
            return 4194304;
        case SliceChoice::k1G:
            return 2097152;
        case SliceChoice::k640M:
            return 1310720;
    }
    return image::kMaxSliceSectors;
}

std::string NormalizedImagePath(const std::string& typed) {
    const size_t begin = typed.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    // Cuts spaces and tabs from both ends, so "  a.kdi\t" becomes "a.kdi". The end index is
    // inclusive, hence the +1.
    const std::string path = typed.substr(begin, typed.find_last_not_of(" \t") - begin + 1);
    // Longer than the system takes: refused here rather than by a failed create mid-wizard.
    if (path.size() >= kMaxImagePathBytes) return {};
    return ImagePathFor(path);
}

namespace {

std::filesystem::path FolderOf(const std::string& path) {
    // A bare file name has an empty parent, so its space is measured in the current folder
    // instead.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

int64_t FreeMegabytes(const std::string& path) {
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(FolderOf(path), error);
    if (error) return -1;
    // Integer division rounds down, so 20.9 MiB free reads as 20.
    return static_cast<int64_t>(space.available / (1024 * 1024));
}

PlaceCheck CheckImagePlace(const std::string& path) {
    if (path.empty()) return PlaceCheck::kNotWritable;
    // Unknown space (-1, a folder that is not there) is left to the test write.
    if (FreeMegabytes(path) == 0) return PlaceCheck::kNoSpace;
    std::error_code error;
    // Existence is taken before the open, because O_CREAT would make the file and hide whether it
    // was there.
    const bool existed = std::filesystem::exists(path, error);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return PlaceCheck::kNotWritable;
    // An existing file is only opened: the run overwrites it anyway, a cancelled wizard must not.
    bool written = true;
    if (!existed) {
        const char zeros[512] = {};
        // A short or failed write of the 512 zeros counts as not writable.
        written = ::pwrite(fd, zeros, sizeof zeros, 0) == static_cast<ssize_t>(sizeof zeros);
    }
    ::close(fd);
    // Removes only a file that this check created.
    if (!existed) ::unlink(path.c_str());
    return written ? PlaceCheck::kOk : PlaceCheck::kNotWritable;
}

SectorRegion ClampRegion(int64_t first, int64_t last, int64_t totalSectors) {
    // The last sector index is 0 for an empty device, so the range stays valid. For example, first
    // 5000, last 100 and 2048 sectors clamp first to 2047, which lies above 100, so the result is
    // {0, 100}.
    const int64_t end = std::max<int64_t>(totalSectors - 1, 0);
    first = std::clamp<int64_t>(first, 0, end);
    last = std::clamp<int64_t>(last, 0, end);
    if (first > last) first = 0;
    return {first, last};
}

std::string SourceSizeText(int64_t sectors) {
    // 2048 sectors make one MiB. For example, 3145728 sectors are 1536 MB, which shows as "1  GB"
    // because the division truncates.
    const int64_t megabytes = std::max<int64_t>(sectors, 0) / 2048;
    if (megabytes >= 1024) return std::to_string(megabytes / 1024) + "  GB";
    return std::to_string(megabytes) + "  MB";
}

std::string RegionText(const SectorRegion& region) {
    return std::to_string(region.first) + "---" + std::to_string(region.last) + "   Sectors";
}

std::optional<int64_t> RemainingSeconds(int64_t totalBlocks, int64_t doneBlocks, int64_t elapsedMs) {
    if (elapsedMs <= 5000 || doneBlocks <= 0) return std::nullopt;
    const int64_t left = std::max<int64_t>(totalBlocks - doneBlocks, 0);
    // In floating point: blocks × milliseconds passes 64 bits on a large disk imaged for days.
    return static_cast<int64_t>(static_cast<double>(left) * static_cast<double>(elapsedMs) /
                                static_cast<double>(doneBlocks) / 1000.0) +
           1;
}

const char* OpenRefusalText(ImageCheck check) {
    switch (check) {
        case ImageCheck::kComplete:
        case ImageCheck::kSlicesMissing:
            return nullptr;
        case ImageCheck::kNotImage:
            return QT_TRANSLATE_NOOP("Keldrin",
                                     "Can't open or it is not an Image File, please check the file!");
        case ImageCheck::kNoCompanion:
            return QT_TRANSLATE_NOOP("Keldrin", "Have not found kdp file, please check the path!");
        case ImageCheck::kBadLine:
            return QT_TRANSLATE_NOOP("Keldrin", "File error! please check the it!");
    }
    // An enum value outside the switch gives no refusal.
    return nullptr;
}

}  // namespace keldrin::ui
