#include "engine/devices/ImageCompanion.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/devices/ImageFile.h"
#include "engine/devices/SliceFileName.h"

namespace keldrin {
namespace {

// Lines for the 59 slices of paths up to the system's limit, with room to spare.
constexpr int64_t kMaxCompanionBytes = 1 << 20;

bool Readable(const std::string& path) {
    return !path.empty() && ::access(path.c_str(), R_OK) == 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string CompanionLine(const std::string& slicePath) {
    return slicePath + "\r\n";
}

std::optional<std::vector<std::string>> ReadCompanionLines(const std::string& companionPath) {
    ImageFileHandle file;
    if (!file.Open(companionPath, ImageOpenMode::kRead)) return std::nullopt;
    std::string text(static_cast<size_t>(kMaxCompanionBytes), '\0');
    const int64_t got = file.ReadAt(text.data(), kMaxCompanionBytes, 0);
    if (got < 0) return std::nullopt;
    text.resize(static_cast<size_t>(got));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (last) break;
        start = end + 1;
    }
    return lines;
}

bool IsAbsoluteSlicePath(const std::string& line) {
    return !line.empty() && line.front() == '/';
}

ImageInspection InspectImage(const std::string& imagePath) {
    ImageInspection out;
    ImageFileHandle description;
    if (!EndsWith(imagePath, ".kdi") || !description.Open(imagePath, ImageOpenMode::kRead)) return out;
    uint8_t bytes[image::kHeaderSize];
    if (description.ReadAt(bytes, sizeof bytes, 0) != static_cast<int64_t>(sizeof bytes)) return out;
    out.header = ImageHeader::FromBytes(bytes);
    if (!out.header || out.header->sliceCount > image::kMaxSlices) return out;
    const auto lines = ReadCompanionLines(CompanionFileName(imagePath));
    if (!lines) {
        out.check = ImageCheck::kNoCompanion;
        return out;
    }
    bool missing = false;
    bool relative = false;
    for (uint32_t i = 0; i < out.header->sliceCount; ++i) {
        SliceState state;
        if (i < lines->size()) state.path = (*lines)[i];
        if (i < lines->size() && !IsAbsoluteSlicePath(state.path)) {
            state.status = SliceStatus::kRelative;
            relative = true;
        } else if (Readable(state.path)) {
            state.status = SliceStatus::kValid;
        } else {
            missing = true;
        }
        out.slices.push_back(std::move(state));
    }
    out.check = relative  ? ImageCheck::kBadLine
                : missing ? ImageCheck::kSlicesMissing
                          : ImageCheck::kComplete;
    return out;
}

const char* ImageCheckText(ImageCheck check) {
    switch (check) {
        case ImageCheck::kComplete:
            return "complete";
        case ImageCheck::kNotImage:
            return "cannot be opened or is not a disk image file";
        case ImageCheck::kNoCompanion:
            return "its slice list (.kdp file) is missing";
        case ImageCheck::kBadLine:
            return "its slice list (.kdp file) holds a line that is not an absolute path";
        case ImageCheck::kSlicesMissing:
            return "some slices are missing";
    }
    return "";
}

bool IsSliceFileFor(const std::string& path, int number) {
    const std::optional<int> carried = SliceNumberOfName(path);
    return carried && *carried == number && Readable(path);
}

std::vector<std::string> SlicesBesideImage(const std::string& imagePath, const ImageInspection& inspection) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < inspection.slices.size(); ++i) {
        const SliceState& state = inspection.slices[i];
        const std::string beside = SliceFileName(imagePath, static_cast<int>(i));
        if (state.status != SliceStatus::kValid && IsAbsoluteSlicePath(beside) && Readable(beside))
            paths.push_back(beside);
        else
            paths.push_back(state.path);
    }
    return paths;
}

bool RewriteCompanion(const std::string& imagePath, const std::vector<std::string>& slicePaths,
                      std::string& error) {
    std::string text;
    for (const std::string& path : slicePaths) {
        if (!IsAbsoluteSlicePath(path) || path.find_first_of("\r\n") != std::string::npos) {
            error = "not an absolute path: " + path;
            return false;
        }
        text += CompanionLine(path);
    }
    const std::string companion = CompanionFileName(imagePath);
    ImageFileHandle file;
    if (!file.Open(companion, ImageOpenMode::kCreateAlways) ||
        !file.WriteAt(text.data(), static_cast<int64_t>(text.size()), 0)) {
        error = companion + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace keldrin
