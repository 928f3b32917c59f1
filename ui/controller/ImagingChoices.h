// What the two disk-image wizards decide before they call the engine: the compression and slice
// choices, the image path, the destination check, the region and the texts of the summary and of
// the run's clock. No widgets here, so the rules are tested without windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/devices/ImageCompanion.h"

namespace keldrin::ui {

enum class CompressionChoice { kNone, kFastest, kNormal, kMaximum };
struct CompressionSetting {
    uint32_t type = 0;  // CompressionType: 0 none, 2 zlib
    int level = -1;
};
CompressionSetting CompressionFor(CompressionChoice choice);
// "None", "Fastest", "Normal", "Maximum", marked for translation.
const char* CompressionText(CompressionChoice choice);

enum class SliceChoice { k4G, k2G, k1G, k640M };
// The slice size in sectors; without splitting, the largest slice the format holds.
int64_t SliceSectorsFor(bool split, SliceChoice choice);

// The longest path the system opens (PATH_MAX with its terminating zero).
inline constexpr size_t kMaxImagePathBytes = 4096;
// The path as the engine takes it: ".kdi" appended when missing, the default name in a folder.
// Empty when nothing usable was typed (blank, only "*.kdi", or longer than the system takes).
std::string NormalizedImagePath(const std::string& typed);

// Below this the destination is too full to start, or to go on.
inline constexpr int64_t kLowSpaceMegabytes = 20;

// Free megabytes where path would be written (its folder); -1 when that cannot be told.
int64_t FreeMegabytes(const std::string& path);

enum class PlaceCheck { kOk, kNoSpace, kNotWritable };
// Whether an image can be started at path: space left, and 512 bytes can be written there. A file
// the test made is removed again; one that was there already is left as it was.
PlaceCheck CheckImagePlace(const std::string& path);

// An inclusive range of sectors as typed: negative numbers become 0, a last sector past the device
// its last sector, and a first sector above the last starts over at 0.
struct SectorRegion {
    int64_t first = 0;
    int64_t last = 0;
    int64_t Count() const { return last - first + 1; }
};
SectorRegion ClampRegion(int64_t first, int64_t last, int64_t totalSectors);

// "12  GB" from 1 GB on, else "700  MB".
std::string SourceSizeText(int64_t sectors);
// "0---2047   Sectors"
std::string RegionText(const SectorRegion& region);

// Seconds left once more than 5 s have gone and some blocks are done; none before.
std::optional<int64_t> RemainingSeconds(int64_t totalBlocks, int64_t doneBlocks, int64_t elapsedMs);

// The refusal the open wizard shows for a check; null when the image can be opened (or only slices
// have moved, which the correction page mends).
const char* OpenRefusalText(ImageCheck check);

}  // namespace keldrin::ui
