// The companion file of a disk image (the slice paths, one a line ending in CR LF) and what the
// open wizard asks of an image before it is used: is every slice where the companion says, and
// if not, where is it now.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/devices/ImageHeader.h"

namespace keldrin {

// A slice's line: its absolute path and CR LF.
std::string CompanionLine(const std::string& slicePath);
// The lines of a companion file without their line ends; null when it cannot be read.
std::optional<std::vector<std::string>> ReadCompanionLines(const std::string& companionPath);
// Slice paths are absolute: a line that is not is refused, as a relative one would name a file
// wherever the reader happens to stand.
bool IsAbsoluteSlicePath(const std::string& line);

enum class SliceStatus { kValid, kMissing, kRelative };
struct SliceState {
    std::string path;  // as the companion names it (empty when it has no line for the slice)
    SliceStatus status = SliceStatus::kMissing;
};

enum class ImageCheck {
    kComplete,       // every slice is where the companion says
    kNotImage,       // not a ".kdi" name, does not open, or has no whole header
    kNoCompanion,    // the ".kdp" file does not open
    kBadLine,        // a line of the companion is not an absolute path
    kSlicesMissing,  // some slices are not where the companion says: see slices
};

struct ImageInspection {
    ImageCheck check = ImageCheck::kNotImage;
    std::optional<ImageHeader> header;
    std::vector<SliceState> slices;  // one per slice of the header
};

// What an image's files say about it; never changes them.
ImageInspection InspectImage(const std::string& imagePath);
// The words a front end shows for a check.
const char* ImageCheckText(ImageCheck check);

// Whether path may stand for slice number: its name carries that number and it opens for reading.
bool IsSliceFileFor(const std::string& path, int number);
// For each slice that is not valid, its file under the name it would have beside the image (the
// set moved as a whole), when that exists; the paths of the others are kept.
std::vector<std::string> SlicesBesideImage(const std::string& imagePath, const ImageInspection& inspection);
// Writes the companion file anew with these slice paths in order. Refuses (error set) a path that
// is not absolute, before anything is written.
bool RewriteCompanion(const std::string& imagePath, const std::vector<std::string>& slicePaths,
                      std::string& error);

}  // namespace keldrin
