/*
 * Keeps the rows of the slice correction page for one image. Load builds them from the inspection,
 * and Locate, AddSlice and RemoveSlice edit them. Apply writes the companion file only when
 * AllValid holds.
 */
#include "ui/controller/SliceCorrection.h"

#include "ui/controller/Messages.h"

namespace keldrin::ui {

void SliceCorrection::Load(const std::string& imagePath, const ImageInspection& inspection) {
    imagePath_ = imagePath;
    // The slice count from the inspection caps AddSlice and is the count AllValid requires.
    expected_ = inspection.slices.size();
    rows_.clear();
    const std::vector<std::string> found = SlicesBesideImage(imagePath, inspection);
    for (size_t i = 0; i < inspection.slices.size(); ++i) {
        Row row;
        // Slices found beside the image replace the listed path by index. Past the end of found,
        // the listed path stays.
        row.path = i < found.size() ? found[i] : inspection.slices[i].path;
        const SliceState& listed = inspection.slices[i];
        // A row is valid when it keeps a listed path whose status was valid, or when its path is
        // absolute and is a slice file for index i.
        row.valid = (row.path == listed.path && listed.status == SliceStatus::kValid) ||
                    (IsAbsoluteSlicePath(row.path) && IsSliceFileFor(row.path, static_cast<int>(i)));
        rows_.push_back(std::move(row));
    }
}

bool SliceCorrection::AllValid() const {
    // After RemoveSlice the row count falls below expected_. An image with no rows never passes.
    if (rows_.size() != expected_ || rows_.empty()) return false;
    for (const Row& row : rows_)
        if (!row.valid) return false;
    return true;
}

bool SliceCorrection::Locate(size_t row, const std::string& path) {
    if (row >= rows_.size()) return false;
    if (!IsAbsoluteSlicePath(path) || !IsSliceFileFor(path, static_cast<int>(row))) return false;
    // The whole row is replaced, so a located row is always valid.
    rows_[row] = {path, true};
    return true;
}

bool SliceCorrection::AddSlice() {
    if (rows_.size() >= expected_) return false;
    rows_.push_back({});
    return true;
}

bool SliceCorrection::RemoveSlice() {
    if (rows_.empty()) return false;
    rows_.pop_back();
    return true;
}

bool SliceCorrection::Apply(std::string& error) const {
    if (!AllValid()) {
        error = QT_TRANSLATE_NOOP("Keldrin", "This is an INVALID file, please check it!");
        return false;
    }
    std::vector<std::string> paths;
    for (const Row& row : rows_) paths.push_back(row.path);
    return RewriteCompanion(imagePath_, paths, error);
}

}  // namespace keldrin::ui
