// Where preview and thumbnail copies of found files go: a folder of this process alone (mode 0700,
// under $XDG_RUNTIME_DIR or the temporary folder), one new file per copy, so that the preview and
// the thumbnail loader never share a path and a recovered private file is never readable by other
// users. Everything left in it goes when the folder object does (at the end of the process for the
// shared one).
#pragma once

#include <mutex>
#include <string>

namespace keldrin::preview {

// The prefix every copy's name starts with.
inline constexpr const char* kTempPrefix = "~@!";

class PreviewTempFolder {
  public:
    // The folder is made below base on first use; an empty base means BaseFolder().
    explicit PreviewTempFolder(std::string base = {});
    ~PreviewTempFolder();
    PreviewTempFolder(const PreviewTempFolder&) = delete;
    PreviewTempFolder& operator=(const PreviewTempFolder&) = delete;

    // The one of the process, removed at exit.
    static PreviewTempFolder& Shared();

    // A new empty file ("~@!XXXXXX.tmp", mode 0600) for one copy; empty when none could be made.
    // Safe to call from several threads.
    std::string MakePath();
    // The folder; empty before the first MakePath or when it could not be made.
    std::string Folder() const;

  private:
    bool EnsureFolder();  // under mutex_

    mutable std::mutex mutex_;
    std::string base_;
    std::string folder_;
};

// $XDG_RUNTIME_DIR when it names a folder, else $TMPDIR when it does, else "/tmp".
std::string BaseFolder();

// Removes path and the files beside it whose names differ only by ".doc" or ".xls" in place of its
// ".tmp" (what a document viewer may have made of it). Missing files are no error.
void RemoveTempFile(const std::string& path);

}  // namespace keldrin::preview
