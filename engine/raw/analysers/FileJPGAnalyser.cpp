#include "engine/raw/analysers/FileJPGAnalyser.h"

#include <algorithm>
#include <cstring>

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

namespace {

bool IsFrameMarker(uint32_t code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Markers that stand alone, without a length: restarts and TEM.
bool IsStandalone(uint32_t code) {
    return (code >= 0xD0 && code <= 0xD7) || code == 0x01;
}

// Where the marker that ends the entropy-coded data from start begins: the first 0xFF followed
// by neither a stuffed zero, a restart marker nor another fill byte. -1 with reached set when the
// data end first; limit when none comes before it. inOrder turns false when the restart markers
// do not count 0 to 7 over and over, as data that are not this scan's would have them.
int64_t FindNextMarker(CRawByteReader& reader, int64_t start, int64_t limit, int64_t& reached,
                       bool& inOrder) {
    uint32_t nextRestart = 0xD0;
    WalkPump pump(512);
    for (int64_t pos = start; pos < limit;) {
        const uint8_t* p = reader.GetByte(pos);
        if (!p) {
            reached = pos;
            return -1;
        }
        const int64_t span = std::min<int64_t>(static_cast<int64_t>(reader.GetAvailable(pos)), limit - pos);
        const void* hit = std::memchr(p, 0xFF, static_cast<size_t>(span));
        if (!hit) {
            pos += span;
            pump.Step();
            continue;
        }
        pos += static_cast<const uint8_t*>(hit) - p;
        uint32_t next = 0;
        if (!ReadU8(reader, pos + 1, next)) {
            reached = pos + 1;
            return -1;
        }
        if (next >= 0xD0 && next <= 0xD7) {
            if (next != nextRestart) inOrder = false;
            nextRestart = next == 0xD7 ? 0xD0 : next + 1;
        } else if (next != 0x00 && next != 0xFF) {
            return pos;
        }
        ++pos;
    }
    return limit;
}

}  // namespace

int FileJPGAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (s.U8(0) != 0xFF || s.U8(1) != 0xD8 || s.U8(2) != 0xFF) return 0;
    // The first segment: an application segment (JFIF, Exif, XMP, Photoshop and others), a
    // table, a comment or the frame, with a length that leads to the next marker when that lies
    // in this sector.
    const uint32_t code = s.U8(3);
    if (!((code >= 0xE0 && code <= 0xEF) || code == 0xDB || code == 0xC4 || code == 0xFE || code == 0xC0 ||
          code == 0xC2))
        return 0;
    const uint32_t length = uint32_t{s.U8(4)} << 8 | s.U8(5);
    if (length < 2) return 0;
    const size_t next = 4 + length;
    if (next < static_cast<size_t>(kSectorSize) && s.U8(next) != 0xFF) return 0;
    candidate.type = 33;
    candidate.size = 0;
    return 1;
}

int FileJPGAnalyser::FindFileSize(CRawFileInfo& candidate, IStorageDevice* device) {
    CRawByteReader reader(device, candidate.startSector);
    const int64_t max = MaxFileSize();
    bool frame = false, scanned = false, inOrder = true;
    int64_t pos = 2;
    WalkPump pump(10);
    // Marker segments give their lengths; scans are followed through their entropy-coded data to
    // the marker after them, so that progressive files (many scans, tables between them) and
    // baseline ones end at their own end-of-image marker, not at one inside a thumbnail.
    for (;;) {
        if (pos > max) return scanned ? Decide(candidate, max, kRawTruncated) : 0;
        uint32_t mark = 0, code = 0, length = 0;
        if (!ReadU8(reader, pos, mark) || !ReadU8(reader, pos + 1, code))
            return EndAtSourceEnd(reader, pos, candidate);
        if (mark != 0xFF) {
            // Not a marker where one must be: the data are not this file's any more.
            if (!scanned) return 0;
            return Decide(candidate, pos, kRawTruncated);
        }
        if (code == 0xFF) {
            ++pos;  // a fill byte: the marker follows it
            continue;
        }
        if (code == 0xD9) {
            if (!scanned) return 0;
            return Decide(candidate, pos + 2, inOrder ? kRawWhole : kRawTruncated);
        }
        if (IsStandalone(code)) {
            pos += 2;
            continue;
        }
        if (code == 0xD8 || code == 0x00) {
            if (!scanned) return 0;
            return Decide(candidate, pos, kRawTruncated);
        }
        if (!ReadBe16(reader, pos + 2, length)) return EndAtSourceEnd(reader, pos + 2, candidate);
        if (length < 2) {
            if (!scanned) return 0;
            return Decide(candidate, pos, kRawTruncated);
        }
        if (IsFrameMarker(code)) {
            uint32_t precision = 0;
            if (!ReadU8(reader, pos + 4, precision)) return EndAtSourceEnd(reader, pos + 4, candidate);
            if (precision != 8 && precision != 12 && precision != 16) return 0;
            frame = true;
        } else if (code == 0xDA) {
            if (!frame) return 0;
            int64_t reached = 0;
            const int64_t next = FindNextMarker(reader, pos + 2 + length, max, reached, inOrder);
            if (next < 0) return EndAtSourceEnd(reader, reached, candidate);
            scanned = true;
            pos = next;
            pump.Step();
            continue;
        }
        pos += 2 + length;
        pump.Step();
    }
}

bool FileJPGAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back(0xFF | (0xD8 << 8));
    return true;
}

}  // namespace keldrin
