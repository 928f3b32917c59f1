/*
 * Decides from a found file's recorded properties whether it may be previewed, and reads a copied
 * file's bytes to tell rich-text and binary Word or Excel documents apart. Each path-taking check
 * opens the file through OpenFile, reads with ReadAt and hands the bytes to its span-taking twin,
 * which touches no file and can be fed test data. The compound-file check first gathers the
 * sectors of the allocation table, then follows the directory chain through that table looking for
 * a stream of a known name, every loop bounded by the number of sectors the file has.
 */
#include "engine/preview/PreviewChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "engine/bytes/LeReader.h"
#include "engine/model/FileProperties.h"

namespace keldrin::preview {
namespace {

constexpr size_t kRtfTailBytes = 512;

// Reads count bytes at offset; false on a short read.
bool ReadAt(int fd, uint64_t offset, uint8_t* data, size_t count) {
    size_t done = 0;
    while (done < count) {
        // pread takes its own offset and leaves the descriptor's position alone, and it may return
        // fewer bytes than asked, hence the loop; 0 (end of file) and -1 both end it with false.
        const ssize_t got = pread(fd, data + done, count - done, static_cast<off_t>(offset + done));
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// Owns one read-only descriptor, closed when the object goes; O_CLOEXEC keeps it out of any child
// process. A failed open leaves -1, and Length then answers -1 too, as it does for a folder or a
// pipe, so every caller's length test rejects it.
class OpenFile {
  public:
    explicit OpenFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd_ >= 0) close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Get() const { return fd_; }
    // -1 when it is not open or no regular file.
    int64_t Length() const {
        struct stat st {};
        if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
        return st.st_size;
    }

  private:
    int fd_;
};

// Compound-file layout.
constexpr uint8_t kCompoundMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr size_t kHeaderFatEntries = 109;
constexpr size_t kDirectoryEntryBytes = 128;
constexpr uint8_t kStreamEntry = 2;

bool SameName(std::string_view a, std::string_view b) {
    // Sizes are compared first, so std::equal never reads past b; letters are folded byte by byte
    // with std::tolower.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The ASCII name of a directory entry; '?' for anything else.
std::string EntryName(const LeReader& entry) {
    // Offset 64 holds the name's length in bytes, capped at 64 and read in pairs, so an odd last
    // byte is dropped. A unit of 0x80 or more becomes '?', so such a name can never match the
    // ASCII stream names.
    const uint32_t bytes = std::min<uint32_t>(entry.U16(64), 64);
    std::string name;
    for (uint32_t k = 0; k + 1 < bytes; k += 2) {
        const uint16_t c = entry.U16(k);
        if (c == 0) break;
        name.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return name;
}

}  // namespace

PreviewCheck CanPreview(const CFileNode* node) {
    const IFileProperties* properties = node ? node->GetProperties() : nullptr;
    // A missing node or properties, or a zero size, wins over every other answer, even where the
    // size flag is not set.
    if (!properties || properties->GetFileSize() == 0) return PreviewCheck::kNoContent;
    const uint32_t code = properties->GetTypeCode();
    if (code & kHasAttributes) {
        if (properties->GetAttributes() & kAttrFolder) return PreviewCheck::kFolder;
        if (properties->GetAttributes() & kAttrEncrypted) return PreviewCheck::kEncrypted;
    }
    if ((code & kHasSize) && properties->GetFileSize() > kMaxPreviewBytes) return PreviewCheck::kTooBig;
    return PreviewCheck::kCanPreview;
}

const char* PreviewCheckMessage(PreviewCheck check) {
    switch (check) {
        case PreviewCheck::kCanPreview:
            return "";
        case PreviewCheck::kNoContent:
            return "Cannot preview this file.";
        case PreviewCheck::kFolder:
            return "Cannot preview directory.";
        case PreviewCheck::kEncrypted:
            return "Cannot preview encrypted file.";
        case PreviewCheck::kTooBig:
            return "The file is too big to preview. (Max size: 100M)";
    }
    return "";
}

bool IsRtfBytes(std::span<const uint8_t> head, std::span<const uint8_t> tail, uint64_t length) {
    if (length <= 4 || head.size() < 4) return false;
    static constexpr char kStart[] = "{\\rt";
    for (size_t i = 0; i < 4; ++i)
        if (std::tolower(head[i]) != kStart[i]) return false;
    // The tail is scanned backwards past CR, LF and NUL, and the first other byte decides: a tail
    // ending "}\r\n\0" answers true, and a tail made only of those bytes answers false.
    for (size_t i = tail.size(); i > 0; --i) {
        const uint8_t c = tail[i - 1];
        if (c == '\r' || c == '\n' || c == 0) continue;
        return c == '}';
    }
    return false;
}

bool IsRtfFile(const std::string& path) {
    const OpenFile file(path);
    const int64_t length = file.Length();
    if (length <= 4) return false;
    uint8_t head[4];
    // A file under 512 bytes is read whole as the tail, overlapping the head; otherwise the last
    // 512 bytes are read from length - 512, so the tail always ends at the file's end.
    const size_t tailBytes = static_cast<size_t>(std::min<int64_t>(length, kRtfTailBytes));
    std::vector<uint8_t> tail(tailBytes);
    if (!ReadAt(file.Get(), 0, head, sizeof(head)) ||
        !ReadAt(file.Get(), static_cast<uint64_t>(length) - tailBytes, tail.data(), tailBytes))
        return false;
    return IsRtfBytes(head, tail, static_cast<uint64_t>(length));
}

bool IsOfficeDocumentBytes(std::span<const uint8_t> file) {
    const LeReader bytes(file);
    if (!bytes.Has(0, 512) || !std::equal(std::begin(kCompoundMagic), std::end(kCompoundMagic), file.begin()))
        return false;
    const uint16_t shift = bytes.U16(30);
    // Offset 30 is the power of two of the sector size: 9 gives 512-byte sectors, 12 gives
    // 4096-byte ones, and any other value rejects the file.
    if (shift != 9 && shift != 12) return false;
    const size_t sectorBytes = size_t{1} << shift;
    const auto sectorSpan = [&](uint32_t sector) -> std::span<const uint8_t> {
        // Sector n lies at (n + 1) * sectorBytes, the first slot being the header: with 512-byte
        // sectors, sector 3 starts at 2048. A marker value or a sector past the end gives an empty
        // span.
        const uint64_t offset = (uint64_t{sector} + 1) * sectorBytes;
        if (sector > kMaxRegularSector || !bytes.Has(offset, sectorBytes)) return {};
        return file.subspan(offset, sectorBytes);
    };
    // The allocation table: its sectors from the header and then the chain of further lists.
    const size_t perSector = sectorBytes / 4;
    const size_t sectorCount = file.size() / sectorBytes;
    std::vector<uint32_t> fatSectors;
    for (size_t i = 0; i < kHeaderFatEntries; ++i) {
        const uint32_t entry = bytes.U32(76 + 4 * i);
        if (entry <= kMaxRegularSector) fatSectors.push_back(entry);
    }
    uint32_t more = bytes.U32(68);
    // Each list sector is visited once at most: a chain that loops ends when the count runs out.
    for (size_t visited = 0; more <= kMaxRegularSector && visited < sectorCount; ++visited) {
        const std::span<const uint8_t> list = sectorSpan(more);
        if (list.empty()) break;
        const LeReader sector(list);
        // The last four bytes of a list sector link to the next list sector, so only perSector - 1
        // entries name table sectors: 127 with 512-byte sectors.
        for (size_t i = 0; i + 1 < perSector; ++i) {
            const uint32_t entry = sector.U32(4 * i);
            if (entry <= kMaxRegularSector) fatSectors.push_back(entry);
        }
        more = sector.U32(sectorBytes - 4);
    }
    if (fatSectors.size() > sectorCount) fatSectors.resize(sectorCount);
    const auto next = [&](uint32_t sector) -> uint32_t {
        // With 512-byte sectors (128 entries each), sector 300 is entry 44 of the third table
        // sector. A sector beyond the table, or an unreadable table sector, ends the chain.
        const size_t index = sector / perSector;
        if (index >= fatSectors.size()) return kEndOfChain;
        const std::span<const uint8_t> table = sectorSpan(fatSectors[index]);
        return table.empty() ? kEndOfChain : LeReader(table).U32(4 * (sector % perSector));
    };
    // The directory chain: every entry of every sector, never more sectors than the file has.
    uint32_t sector = bytes.U32(48);
    for (size_t visited = 0; sector <= kMaxRegularSector && visited < sectorCount; ++visited) {
        const std::span<const uint8_t> directory = sectorSpan(sector);
        // An unreadable directory sector rejects the whole file, while an unreadable list sector
        // above only shortens the table.
        if (directory.empty()) return false;
        for (size_t at = 0; at + kDirectoryEntryBytes <= directory.size(); at += kDirectoryEntryBytes) {
            const LeReader entry(directory.subspan(at, kDirectoryEntryBytes));
            // Byte 66 is the entry's type; every type but kStreamEntry is skipped.
            if (entry.U8(66) != kStreamEntry) continue;
            const std::string name = EntryName(entry);
            if (SameName(name, "WordDocument") || SameName(name, "Book") || SameName(name, "Workbook"))
                return true;
        }
        sector = next(sector);
    }
    return false;
}

bool IsOfficeDocument(const std::string& path) {
    const OpenFile file(path);
    const int64_t length = file.Length();
    // Under 512 bytes there is no room for the header, and files over kMaxPreviewBytes are not
    // read; the rest is read whole into memory.
    if (length < 512 || static_cast<uint64_t>(length) > kMaxPreviewBytes) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!ReadAt(file.Get(), 0, bytes.data(), bytes.size())) return false;
    return IsOfficeDocumentBytes(bytes);
}

}  // namespace keldrin::preview
