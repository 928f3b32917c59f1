// The correction page of the open wizard: one row per slice with where it is looked for and
// whether a file is there that may stand for it. Rows are located one by one (or found beside the
// image), and once all are valid the companion file is written anew with their paths.
#pragma once

#include <string>
#include <vector>

#include "engine/devices/ImageCompanion.h"

namespace keldrin::ui {

class SliceCorrection {
  public:
    struct Row {
        std::string path;
        bool valid = false;
    };

    // The rows of an inspected image; slices found beside the image under their own names are
    // taken at once (a set moved as a whole needs no clicking).
    void Load(const std::string& imagePath, const ImageInspection& inspection);

    const std::vector<Row>& Rows() const { return rows_; }
    // The header's slice count: "Add slice" stops there.
    size_t ExpectedSlices() const { return expected_; }
    bool AllValid() const;

    // Points row at path; false (the row unchanged) when the file's name carries another slice
    // number or it does not open for reading.
    bool Locate(size_t row, const std::string& path);
    // One more row, to be located; false when the header has no slice for it.
    bool AddSlice();
    // Drops the last row.
    bool RemoveSlice();

    // Writes the companion file with the rows' paths; false with error when a row is not valid or
    // the file cannot be written.
    bool Apply(std::string& error) const;

  private:
    std::string imagePath_;
    size_t expected_ = 0;
    std::vector<Row> rows_;
};

}  // namespace keldrin::ui
