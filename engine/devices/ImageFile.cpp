/*
 * Wraps one POSIX file descriptor of an image file. Open maps each ImageOpenMode to open flags,
 * and the positioned reads and writes loop until the whole range is done, retrying on EINTR. fd_
 * and path_ are set together by a successful Open and reset together by Close. Every other method
 * fails when no descriptor is open.
 */
#include "engine/devices/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace keldrin {

bool ImageFileHandle::Open(const std::string& path, ImageOpenMode mode) {
    // Closing first means a handle reused for another file never keeps the earlier descriptor, and
    // a failed open leaves the handle closed.
    Close();
    int flags = O_CLOEXEC;
    switch (mode) {
        case ImageOpenMode::kRead:
            flags |= O_RDONLY;
            break;
        case ImageOpenMode::kWrite:
            flags |= O_WRONLY;
            break;
        case ImageOpenMode::kReadWrite:
            flags |= O_RDWR;
            break;
        case ImageOpenMode::kCreateAlways:
        // Both modes open alike here; kCreateAlways empties an existing file after the open,
        // below.
        case ImageOpenMode::kOpenAlways:
            flags |= O_RDWR | O_CREAT;
            break;
    }
    // The 0644 permissions only apply when O_CREAT actually creates the file.
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return false;
    // Emptied only when not empty already: ext4 flushes a file that O_TRUNC truncated when it is
    // closed, which would cost a slice's worth of writing at every close.
    struct stat st {};
    if (mode == ImageOpenMode::kCreateAlways && ::fstat(fd, &st) == 0 && st.st_size > 0 &&
        ::ftruncate(fd, 0) != 0) {
        // errno is kept across close so that the caller sees why ftruncate failed, not what close
        // left behind.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

void ImageFileHandle::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

int64_t ImageFileHandle::ReadAt(void* buffer, int64_t size, int64_t offset) {
    if (fd_ < 0 || size < 0 || offset < 0) return -1;
    auto* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < size) {
        // pread may return fewer bytes than asked, so each call asks for the rest. For example, if
        // 4096 bytes are asked and 1000 come back, the next call reads 3096 at offset + 1000.
        const ssize_t n = ::pread(fd_, out + done, static_cast<size_t>(size - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        // An error after some bytes returns the count so far, so the caller sees a short read
        // rather than -1.
        if (n < 0) return done > 0 ? done : -1;
        // 0 means end of file: the loop stops and the short count is returned.
        if (n == 0) break;
        done += n;
    }
    return done;
}

bool ImageFileHandle::WriteAt(const void* data, int64_t size, int64_t offset) {
    if (fd_ < 0 || size < 0 || offset < 0) {
        errno = EBADF;
        return false;
    }
    const auto* in = static_cast<const char*>(data);
    int64_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, in + done, static_cast<size_t>(size - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that stores nothing would otherwise loop forever; it is reported as a full
            // disk.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

bool ImageFileHandle::Truncate(int64_t size) {
    return fd_ >= 0 && ::ftruncate(fd_, size) == 0;
}

bool ImageFileHandle::Reserve(int64_t size) {
    if (fd_ < 0) return false;
    // posix_fallocate returns its error number instead of setting errno, which is why rc is copied
    // into errno below.
    const int rc = ::posix_fallocate(fd_, 0, size);
    if (rc == 0) return true;
    // File systems without the call (some FUSE ones) take the writes as they come.
    if (rc == EOPNOTSUPP || rc == EINVAL) return true;
    errno = rc;
    return false;
}

int64_t ImageFileHandle::Size() {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

bool ImageFileHandle::Flush() {
    // fdatasync writes the data and only the metadata needed to read it back.
    return fd_ >= 0 && ::fdatasync(fd_) == 0;
}

}  // namespace keldrin
