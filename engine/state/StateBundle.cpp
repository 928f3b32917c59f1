/*
 * Packs the state files of a folder into one bundle file and unpacks such a bundle back into a
 * folder. A bundle is a little-endian header (magic, checksum, end offset, file count), then a
 * table of fixed-size entries holding each file's name, length and offset, then the files' bytes
 * back to back. Export lists the folder first, writes the header and the data, and only then
 * patches the checksum in. Import reads and checks the whole table before writing any file. The
 * checksum is the header's BundleCrc plus the BundleCrc of each data piece, summed with 32-bit
 * wraparound.
 */
#include "engine/state/StateBundle.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "engine/state/ScanStateFile.h"

namespace keldrin {
namespace {

// Bytes 0 to 3 of every bundle; import answers kInvalid when they differ.
constexpr std::array<uint8_t, 4> kBundleMagic = {'C', 'M', 'B', 'K'};
// Files are copied in pieces of this size, and the checksum adds one BundleCrc per piece, so
// export and import must use the same size for their sums to agree.
constexpr size_t kPiece = 4096;

// Builds the 256-entry lookup table for a most-significant-bit-first CRC at compile time: entry i
// starts as i shifted into the top byte and is then reduced bit by bit eight times.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x00001770u : crc << 1;
        table[i] = crc;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// Stores the low width bytes of value at at, least significant byte first: value 0x0102 with width
// 2 gives bytes 02 01. The caller makes sure bytes has room.
void Put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t Get(const std::vector<uint8_t>& bytes, size_t at, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= uint64_t{bytes[at + i]} << (8 * i);
    return value;
}

// A plain file name of a state file: no folder part, no "." or "..", nothing the system would
// read as a path.
bool IsSafeEntryName(std::string_view name) {
    // The limit keeps at least one zero byte in the kBundleNameSize-byte name field, which import
    // reads back with strnlen.
    if (name.empty() || name.size() >= kBundleNameSize) return false;
    if (name.find_first_of("/\\") != std::string_view::npos || name.find(':') != std::string_view::npos)
        return false;
    // A leading dot already covers "." and "..", and hidden names are refused as well.
    if (name == "." || name == ".." || name.front() == '.') return false;
    // The length test requires at least one character before the ".rdf" ending.
    return name.size() > 4 && name.substr(name.size() - 4) == ".rdf";
}

struct Entry {
    std::string name;
    uint64_t length = 0;
    uint64_t offset = 0;
};

}  // namespace

// One table lookup per byte, starting from 0; an empty span gives 0.
uint32_t BundleCrc(std::span<const uint8_t> bytes) {
    uint32_t crc = 0;
    for (const uint8_t b : bytes) crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ b) & 0xFF];
    return crc;
}

// Mode 1 gets "_CR" and any other mode "_PR"; snprintf truncates rather than overflows when the
// numbers are too wide for the buffer.
std::string DefaultBundleName(int mode, int year, int month, int day, int hour, int minute) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d_%02d_KPX%s.rsf", year, month, day, hour, minute,
                  mode == 1 ? "_CR" : "_PR");
    return text;
}

BundleResult ExportStateFile(const std::string& path, const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<Entry> entries;
    std::error_code error;
    // When the folder cannot be opened, the iterator starts at its end, error stays set and the
    // check after the loop answers kFailed.
    for (const fs::directory_entry& e : fs::directory_iterator(folder, error)) {
        const std::string name = e.path().filename().string();
        // Anything that is not a regular file, or whose name import would refuse, is skipped, so
        // import accepts every entry written.
        if (!e.is_regular_file(error) || !IsSafeEntryName(name)) continue;
        entries.push_back({name, static_cast<uint64_t>(e.file_size(error)), 0});
        if (error) return BundleResult::kFailed;
    }
    if (error) return BundleResult::kFailed;
    if (entries.size() > kMaxBundleFiles) return BundleResult::kFailed;
    // The table has room for one entry more than there are files, left all zero: two files give 24
    // + 280 * 3 = 864 header bytes.
    const size_t headerSize = kBundleHeaderSize + kBundleEntrySize * (entries.size() + 1);
    std::vector<uint8_t> header(headerSize, 0);
    // Files follow the header in listing order: with that 864-byte header and files of 100 and 50
    // bytes, the offsets are 864 and 964, and the end offset written at byte 8 is 1014.
    uint64_t offset = headerSize;
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].offset = offset;
        offset += entries[i].length;
        const size_t at = kBundleHeaderSize + kBundleEntrySize * i;
        // The name fits because IsSafeEntryName refused sizes of kBundleNameSize or more; the rest
        // of its field and bytes 260 to 263 stay zero.
        std::memcpy(header.data() + at, entries[i].name.data(), entries[i].name.size());
        Put(header, at + 264, entries[i].length, 8);
        Put(header, at + 272, entries[i].offset, 8);
    }
    std::copy(kBundleMagic.begin(), kBundleMagic.end(), header.begin());
    Put(header, 8, offset, 8);
    Put(header, 16, entries.size(), 8);

    auto fail = [&] {
        std::remove(path.c_str());
        return BundleResult::kFailed;
    };
    // Opened for reading and writing so the checksum at byte 4 can be overwritten once all the
    // data has been summed.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    if (!out) return fail();
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    // The header is summed while its checksum field is still zero, which is how import sums it
    // after zeroing that field.
    uint32_t sum = BundleCrc(header);
    std::vector<uint8_t> piece(kPiece);
    for (const Entry& e : entries) {
        std::ifstream in(fs::path(folder) / e.name, std::ios::binary);
        if (!in) return fail();
        // Exactly the length listed: a file that changed meanwhile must not shift the next one.
        for (uint64_t left = e.length; left > 0;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left, kPiece));
            in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(n));
            // A file that shrank since the listing stops the export instead of leaving a gap in
            // the data.
            if (static_cast<size_t>(in.gcount()) != n) return fail();
            out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(n));
            sum += BundleCrc({piece.data(), n});
            left -= n;
        }
    }
    Put(header, 4, sum, 4);
    out.seekp(4);
    out.write(reinterpret_cast<const char*>(header.data() + 4), 4);
    out.flush();
    if (!out) return fail();
    out.close();
    // Closing can still fail while buffered bytes are written out, so the stream state is checked
    // again after close.
    return out ? BundleResult::kOk : fail();
}

BundleResult ImportStateFile(const std::string& path, const std::string& folder) {
    namespace fs = std::filesystem;
    std::ifstream in(path, std::ios::binary);
    if (!in) return BundleResult::kFailed;
    // The header and the first table entry are read together, enough to check the magic and learn
    // the count before the table's full size is known.
    std::vector<uint8_t> first(kBundleHeaderSize + kBundleEntrySize, 0);
    in.read(reinterpret_cast<char*>(first.data()), static_cast<std::streamsize>(first.size()));
    const uint64_t count = Get(first, 16, 8);
    if (!std::equal(kBundleMagic.begin(), kBundleMagic.end(), first.begin()) || count > kMaxBundleFiles)
        return BundleResult::kInvalid;
    const uint64_t total = Get(first, 8, 8);
    const size_t headerSize = kBundleHeaderSize + kBundleEntrySize * (static_cast<size_t>(count) + 1);
    std::vector<uint8_t> header(headerSize, 0);
    // A short first read sets failbit, which has to be cleared before the table is read again from
    // byte 0.
    in.clear();
    in.seekg(0);
    in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(headerSize));
    // A table shorter than the count promises is a read failure, not a format error.
    if (static_cast<size_t>(in.gcount()) != headerSize) return BundleResult::kFailed;
    const uint32_t stored = static_cast<uint32_t>(Get(header, 4, 4));
    // Zeroed so the header sums the same way it did on export.
    Put(header, 4, 0, 4);
    uint32_t sum = BundleCrc(header);

    // Every entry is checked before the first file is written.
    std::vector<Entry> entries;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = kBundleHeaderSize + kBundleEntrySize * i;
        const auto* name = reinterpret_cast<const char*>(header.data() + at);
        Entry e{std::string(name, strnlen(name, kBundleNameSize)), Get(header, at + 264, 8),
                Get(header, at + 272, 8)};
        if (!IsSafeEntryName(e.name)) return BundleResult::kInvalid;
        // Length and offset are each compared with the end offset from byte 8; an entry reaching
        // past the file's real end is caught later by the short read.
        if (e.length > total || e.offset > total) return BundleResult::kFailed;
        entries.push_back(std::move(e));
    }
    std::vector<uint8_t> piece(kPiece);
    for (const Entry& e : entries) {
        const std::string target = (fs::path(folder) / e.name).string();
        // Each file is first written to the path TemporaryStatePath gives and is handed to
        // ReplaceStateFile only once it was written completely; on failure that path is removed.
        const std::string part = TemporaryStatePath(target);
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) return BundleResult::kFailed;
        in.clear();
        // Entries are read at their stored offset, not in sequence, so their order in the table
        // does not matter.
        in.seekg(static_cast<std::streamoff>(e.offset));
        bool ok = true;
        for (uint64_t left = e.length; left > 0 && ok;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left, kPiece));
            in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(n));
            ok = static_cast<size_t>(in.gcount()) == n;
            if (ok) {
                out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(n));
                sum += BundleCrc({piece.data(), n});
                ok = static_cast<bool>(out);
            }
            left -= n;
        }
        out.close();
        if (!ok || !out || !ReplaceStateFile(part, target)) {
            RemoveStateFile(part);
            return BundleResult::kFailed;
        }
    }
    // The sum covers the data pieces too, so it is complete only after the last file has been
    // copied.
    return sum == stored ? BundleResult::kOk : BundleResult::kInvalid;
}

}  // namespace keldrin
