/*
 * Shows a file as text or hex without loading it whole. PagedFile keeps one window of bytes read
 * with pread and refills it when a request falls outside. BuildLineStarts walks the file byte by
 * byte once to record where each text line starts, closing the list with the file length. The
 * page, scroll and cross-view functions all index into that list. A pointer from Read stays valid
 * only until the next Read refills the window.
 */
#include "engine/preview/PagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "engine/preview/PreviewChecks.h"

namespace keldrin::preview {

PagedFile::~PagedFile() {
    if (fd_ >= 0) close(fd_);
}

bool PagedFile::Open(const std::string& path) {
    // Reopening drops the previous file and window first, so a failed Open leaves the object
    // closed with length 0.
    if (fd_ >= 0) close(fd_);
    window_.clear();
    length_ = 0;
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // Non-regular files and files over kMaxPreviewBytes are refused.
    if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) > kMaxPreviewBytes) {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return false;
    }
    length_ = static_cast<uint64_t>(st.st_size);
    return true;
}

const uint8_t* PagedFile::Read(uint64_t offset, size_t count) {
    // count is compared with length_ - offset so that no sum can wrap; a request larger than the
    // window is never served.
    if (fd_ < 0 || count > windowBytes_ || offset > length_ || count > length_ - offset) return nullptr;
    const auto inside = [&] {
        return offset >= windowStart_ && offset - windowStart_ <= window_.size() &&
               count <= window_.size() - (offset - windowStart_);
    };
    if (!inside()) {
        // The refill starts at the requested offset and reads up to a window's worth, less near
        // the end of the file.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(windowBytes_, length_ - offset));
        window_.resize(want);
        size_t done = 0;
        while (done < want) {
            const ssize_t got =
                pread(fd_, window_.data() + done, want - done, static_cast<off_t>(offset + done));
            // A short read or an error stops the loop; the window keeps what arrived, and the
            // second inside check returns null when the request is not covered.
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        window_.resize(done);
        windowStart_ = offset;
        if (!inside()) return nullptr;
    }
    return window_.data() + (offset - windowStart_);
}

std::vector<uint64_t> BuildLineStarts(PagedFile& file) {
    const uint64_t length = file.Length();
    std::vector<uint64_t> starts{0};
    uint64_t lastBreak = 0;
    uint64_t run = 0;  // consecutive bytes of 0x80 or more
    // The last byte is never examined, so a file ending in a newline gets no empty line after it.
    for (uint64_t p = 0; p + 1 < length; ++p) {
        const uint8_t* c = file.Read(p, 1);
        if (!c) break;
        run = *c >= 0x80 ? run + 1 : 0;
        // A line that reaches the byte limit without a newline is broken here.
        if (p == lastBreak + kMaxTextLineBytes - 1) {
            // Inside a double-byte character: break before its first byte.
            if (run % 2 == 1) {
                // Stepping p back makes the last byte start the next line instead, and run drops
                // by one because the loop counts that byte again.
                --p;
                --run;
            }
            lastBreak = p;
            starts.push_back(p + 1);
        } else if (*c == '\n') {
            lastBreak = p;
            starts.push_back(p + 1);
        }
    }
    // The closing length makes starts.size() - 1 the line count; an empty file keeps just {0},
    // which is zero lines.
    if (length > starts.back()) starts.push_back(length);
    return starts;
}

uint64_t ClampTop(uint64_t top, uint64_t lines, uint64_t linesPerPage) {
    // Example: 100 lines, 30 per page and top 80 give 70; with fewer lines than a page the result
    // is 0.
    if (top + linesPerPage > lines) return lines > linesPerPage ? lines - linesPerPage : 0;
    return top;
}

std::string TextPage(PagedFile& file, const std::vector<uint64_t>& starts, uint64_t top, uint64_t count) {
    std::string page;
    const uint64_t lines = starts.empty() ? 0 : starts.size() - 1;
    for (uint64_t line = top; line < lines && line < top + count; ++line) {
        const size_t bytes = static_cast<size_t>(starts[line + 1] - starts[line]);
        const uint8_t* data = file.Read(starts[line], bytes);
        // A line that cannot be read is left out, newline and all.
        if (!data) continue;
        for (size_t i = 0; i < bytes; ++i) {
            const uint8_t c = data[i];
            if (c == '\n' || c == '\r') continue;
            // Line breaks are dropped and other control bytes are shown as spaces; bytes of 0x80
            // or more pass through unchanged.
            page.push_back(c < 0x20 ? ' ' : static_cast<char>(c));
        }
        page.push_back('\n');
    }
    return page;
}

uint64_t HexLineCount(uint64_t length) {
    return (length + kHexBytesPerLine - 1) / kHexBytesPerLine;
}

std::string HexHeader() {
    return "Offset    00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n";
}

std::string HexPage(PagedFile& file, uint64_t top, uint64_t count) {
    std::string page;
    const uint64_t lines = HexLineCount(file.Length());
    char cell[24];
    for (uint64_t line = top; line < lines && line < top + count; ++line) {
        const uint64_t offset = line * kHexBytesPerLine;
        const size_t bytes =
            static_cast<size_t>(std::min<uint64_t>(kHexBytesPerLine, file.Length() - offset));
        const uint8_t* data = file.Read(offset, bytes);
        if (!data) continue;
        std::snprintf(cell, sizeof(cell), "%08llX  ", static_cast<unsigned long long>(offset));
        page += cell;
        for (size_t i = 0; i < kHexBytesPerLine; ++i) {
            if (i < bytes) {
                std::snprintf(cell, sizeof(cell), "%02X ", data[i]);
                page += cell;
            } else {
                // Three spaces per missing byte keep the character column aligned on a short last
                // line.
                page += "   ";
            }
        }
        page += ' ';
        for (size_t i = 0; i < bytes; ++i)
            page.push_back(data[i] >= 0x20 && data[i] < 0x7F ? static_cast<char>(data[i]) : '.');
        page.push_back('\n');
    }
    return page;
}

uint64_t HexLineOfTextLine(const std::vector<uint64_t>& starts, uint64_t textLine) {
    if (starts.empty()) return 0;
    // A text line past the end clamps to the closing length.
    return starts[std::min<uint64_t>(textLine, starts.size() - 1)] / kHexBytesPerLine;
}

uint64_t TextLineOfHexLine(const std::vector<uint64_t>& starts, uint64_t hexLine) {
    if (starts.size() < 2) return 0;
    const uint64_t offset = hexLine * kHexBytesPerLine;
    // The last start not beyond offset, among the line starts (not the closing length).
    const auto end = starts.end() - 1;
    const auto after = std::upper_bound(starts.begin(), end, offset);
    return static_cast<uint64_t>(after - starts.begin()) - 1;
}

}  // namespace keldrin::preview
