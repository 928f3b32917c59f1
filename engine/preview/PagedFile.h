// The text and hex pages of the preview: a copied file read through a window of at most 1 MiB, the
// text view's line index, and the page texts. Only the lines on screen are ever formatted, so a
// file of 100 MiB shows as fast as a small one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace keldrin::preview {

inline constexpr size_t kReadWindowBytes = 1048576;
// A text line is broken after this many bytes when no line feed came.
inline constexpr size_t kMaxTextLineBytes = 160;
inline constexpr size_t kHexBytesPerLine = 16;

class PagedFile {
  public:
    // windowBytes: the size of the read window (smaller in tests, to make it move).
    explicit PagedFile(size_t windowBytes = kReadWindowBytes) : windowBytes_(windowBytes) {}
    ~PagedFile();
    PagedFile(const PagedFile&) = delete;
    PagedFile& operator=(const PagedFile&) = delete;

    // False when the file cannot be opened or is longer than kMaxPreviewBytes.
    bool Open(const std::string& path);
    uint64_t Length() const { return length_; }
    // count bytes at offset, valid until the next call; null when they cannot be read (past the
    // end, a read error, more than the window holds).
    const uint8_t* Read(uint64_t offset, size_t count);

  private:
    int fd_ = -1;
    uint64_t length_ = 0;
    size_t windowBytes_;
    std::vector<uint8_t> window_;
    uint64_t windowStart_ = 0;
};

// Offsets where text lines start, the file's length last: a line ends after a line feed or after
// 160 bytes, stepped back by one when the break would split a double-byte character (an odd run of
// bytes of 0x80 or more). Lines = size - 1; an empty file has none.
std::vector<uint64_t> BuildLineStarts(PagedFile& file);

// The first line shown when the view asks for top: the last page is always full where the file
// has enough lines.
uint64_t ClampTop(uint64_t top, uint64_t lines, uint64_t linesPerPage);

// Lines [top, top + count) of the text view, each ending in "\n", bytes below 0x20 shown as
// blanks; a line that cannot be read is left out.
std::string TextPage(PagedFile& file, const std::vector<uint64_t>& starts, uint64_t top, uint64_t count);

uint64_t HexLineCount(uint64_t length);
// The header line of the hex view.
std::string HexHeader();
// Lines [top, top + count) of the hex view: the offset, 16 byte columns (blank where the file
// ended) and the bytes as characters, printable ASCII as it is and everything else as ".".
std::string HexPage(PagedFile& file, uint64_t top, uint64_t count);

// Switching views keeps the place: the hex line holding a text line's start, and the text line
// holding a hex line's first byte.
uint64_t HexLineOfTextLine(const std::vector<uint64_t>& starts, uint64_t textLine);
uint64_t TextLineOfHexLine(const std::vector<uint64_t>& starts, uint64_t hexLine);

}  // namespace keldrin::preview
