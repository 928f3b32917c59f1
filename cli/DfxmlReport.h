// The DFXML report of `recover` and `carve --report FILE.xml`: one fileobject per file written,
// with its listing path, size, allocation state, times, where its bytes lie in the source and the
// SHA-256 of the copy, so the result can be checked and compared with other tools' reports.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "engine/model/FileNode.h"
#include "engine/output/ChecksumList.h"

namespace keldrin::cli {

class DfxmlReport final : public output::IWrittenFileObserver {
  public:
    // root: the tree whose paths the report names; sums, when given, gets every checksum too.
    DfxmlReport(std::string path, std::string source, const CFileNode* root, output::CChecksumList* sums);
    ~DfxmlReport();
    DfxmlReport(const DfxmlReport&) = delete;
    DfxmlReport& operator=(const DfxmlReport&) = delete;

    // Opens the report under a temporary name beside path; false with the errno in Error().
    bool Begin();
    void FileWritten(const CFileNode* node, int folder, const std::string& name,
                     const std::string& path) override;
    // Closes the document and moves it to its name; false with the errno in Error().
    bool Finish();
    int Error() const { return error_; }

  private:
    void Write(const std::string& text);

    std::string path_;
    std::string source_;
    const CFileNode* root_;
    output::CChecksumList* sums_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    int error_ = 0;
};

}  // namespace keldrin::cli
