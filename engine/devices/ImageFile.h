// The open files of one disk image: the description file, the companion file and the one slice
// open at a time. Every descriptor is owned and closed here.
#pragma once

#include <cstdint>
#include <string>

namespace keldrin {

// How a file of an image is opened.
enum class ImageOpenMode {
    kRead = 0,          // existing, read-only
    kWrite = 1,         // existing, write-only
    kReadWrite = 2,     // existing
    kCreateAlways = 3,  // created, or emptied when it exists
    kOpenAlways = 4,    // created when missing, kept when it exists
};

// One open file of an image.
class ImageFileHandle {
  public:
    ImageFileHandle() = default;
    ~ImageFileHandle() { Close(); }
    ImageFileHandle(const ImageFileHandle&) = delete;
    ImageFileHandle& operator=(const ImageFileHandle&) = delete;

    // Closes the file open before. false (errno set) when it cannot be opened.
    bool Open(const std::string& path, ImageOpenMode mode);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    // The bytes read (fewer at the end of the file), -1 on error.
    int64_t ReadAt(void* buffer, int64_t size, int64_t offset);
    // true when every byte was written; errno tells why not.
    bool WriteAt(const void* data, int64_t size, int64_t offset);
    bool Truncate(int64_t size);
    // Reserves the blocks of [0, size) so that later writes there cannot meet a full disk.
    bool Reserve(int64_t size);
    int64_t Size();
    // Writes the file's data through to the disk.
    bool Flush();

  private:
    int fd_ = -1;
    std::string path_;
};

class CImageFile {
  public:
    ImageFileHandle description;
    ImageFileHandle companion;
    ImageFileHandle slice;
    int openSlice = -1;  // the number of the slice open, -1 for none

    void CloseSlice() {
        slice.Close();
        openSlice = -1;
    }
};

}  // namespace keldrin
