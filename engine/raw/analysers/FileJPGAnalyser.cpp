#include "engine/raw/analysers/FileJPGAnalyser.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

// After <cstdio>: jpeglib.h uses FILE.
#include <jerror.h>
#include <jpeglib.h>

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
int64_t FindNextMarker(CRawByteReader& reader, int64_t start, int64_t limit, int64_t& reached, bool& inOrder,
                       int64_t& firstBadRestart) {
    uint32_t nextRestart = 0xD0;
    // Both bytes of a pair seen: false for a stuffed zero or a restart, when the walk goes on.
    const auto ends = [&](uint32_t next, int64_t at) {
        if (next >= 0xD0 && next <= 0xD7) {
            if (next != nextRestart && inOrder) {
                inOrder = false;
                firstBadRestart = at;
            }
            nextRestart = next == 0xD7 ? 0xD0 : next + 1;
            return false;
        }
        return next != 0x00 && next != 0xFF;
    };
    WalkPump pump(512);
    for (int64_t pos = start; pos < limit;) {
        const uint8_t* p = reader.GetByte(pos);
        if (!p) {
            reached = pos;
            return -1;
        }
        const int64_t span = std::min<int64_t>(static_cast<int64_t>(reader.GetAvailable(pos)), limit - pos);
        // The pairs that lie whole in this span are looked at in place.
        int64_t i = 0;
        for (;;) {
            const void* hit = std::memchr(p + i, 0xFF, static_cast<size_t>(span - i));
            if (!hit) {
                i = span;
                break;
            }
            i = static_cast<const uint8_t*>(hit) - p;
            if (i + 1 >= span) break;
            if (ends(p[i + 1], pos + i)) return pos + i;
            ++i;
        }
        pos += i;
        pump.Step();
        if (i == span) continue;
        // A 0xFF as the span's last byte: the byte after it lies in the next window.
        uint32_t next = 0;
        if (!ReadU8(reader, pos + 1, next)) {
            reached = pos + 1;
            return -1;
        }
        if (ends(next, pos)) return pos;
        ++pos;
    }
    return limit;
}

// What a walk over the markers found.
struct MarkerWalk {
    // kHeaderBroken: the segments before the first scan break (the file was cut in them).
    enum Outcome { kWhole, kOutOfOrder, kBroken, kHeaderBroken, kNoData, kTooLong, kNotJpeg };
    Outcome outcome = kNotJpeg;
    int64_t end = 0;         // after EOI (whole, out of order), where it broke, or where data ended
    int64_t dataStart = -1;  // where the last scan's data began
    int64_t suspect = -1;    // the latest place where the data can have stopped being this file's
};

// Marker segments give their lengths; scans are followed through their entropy-coded data to the
// marker after them, so that progressive files (many scans, tables between them) and baseline
// ones end at their own end-of-image marker, not at one inside a thumbnail. inData: pos lies in
// scan data already (a continuation), whose restart order is not known.
MarkerWalk WalkMarkers(CRawByteReader& reader, int64_t pos, int64_t max, bool inData) {
    MarkerWalk w;
    bool frame = inData, scanned = inData, inOrder = true;
    int64_t firstBadRestart = -1, dataMarker = -1;
    // cut: no marker stands where one must, as where another file's bytes follow a cut; a
    // segment out of place (a scan before its frame) is no file of ours unless data were seen.
    const auto broke = [&](int64_t at, bool cut = false) {
        w.outcome = scanned ? MarkerWalk::kBroken : cut ? MarkerWalk::kHeaderBroken : MarkerWalk::kNotJpeg;
        w.end = at;
        w.suspect = firstBadRestart >= 0 ? firstBadRestart : dataMarker >= 0 ? dataMarker : at;
        return w;
    };
    WalkPump pump(10);
    for (bool data = inData, first = true;; first = false) {
        if (data) {
            int64_t reached = 0;
            bool order = true;
            const int64_t next = FindNextMarker(reader, pos, max, reached, order, firstBadRestart);
            // A continuation's restarts go on from a count not known here.
            if (!(inData && first) && !order) inOrder = false;
            if (inData && first) firstBadRestart = -1;
            if (next < 0) {
                w.outcome = MarkerWalk::kNoData;
                w.end = reached;
                return w;
            }
            w.dataStart = pos;
            scanned = true;
            dataMarker = next;
            pos = next;
            data = false;
            pump.Step();
            continue;
        }
        if (pos > max) {
            w.outcome = scanned ? MarkerWalk::kTooLong : MarkerWalk::kNotJpeg;
            return w;
        }
        uint32_t mark = 0, code = 0, length = 0;
        if (!ReadU8(reader, pos, mark) || !ReadU8(reader, pos + 1, code)) {
            w.outcome = MarkerWalk::kNoData;
            w.end = pos;
            return w;
        }
        // Not a marker where one must be: the data are not this file's any more.
        if (mark != 0xFF) return broke(pos, true);
        if (code == 0xFF) {
            ++pos;  // a fill byte: the marker follows it
            continue;
        }
        if (code == 0xD9) {
            if (!scanned) return broke(pos);
            w.outcome = inOrder ? MarkerWalk::kWhole : MarkerWalk::kOutOfOrder;
            w.end = pos + 2;
            w.suspect = firstBadRestart;
            return w;
        }
        if (IsStandalone(code)) {
            pos += 2;
            continue;
        }
        if (code == 0xD8 || code == 0x00) return broke(pos);
        if (!ReadBe16(reader, pos + 2, length)) {
            w.outcome = MarkerWalk::kNoData;
            w.end = pos + 2;
            return w;
        }
        if (length < 2) return broke(pos);
        if (IsFrameMarker(code)) {
            uint32_t precision = 0;
            if (!ReadU8(reader, pos + 4, precision)) {
                w.outcome = MarkerWalk::kNoData;
                w.end = pos + 4;
                return w;
            }
            if (precision != 8 && precision != 12 && precision != 16) return broke(pos);
            frame = true;
        } else if (code == 0xDA) {
            if (!frame) return broke(pos);
            data = true;
        }
        pos += 2 + length;
        pump.Step();
    }
}

constexpr int64_t kSplitTries = 8;    // sectors before the suspect place where the first piece may end
constexpr int64_t kMaxGap = 2048;     // sectors between the pieces, at most (1 MiB)
constexpr int64_t kProbeSectors = 2;  // what is looked at of a place where the second piece may begin
constexpr int kJoinsPerSplit = 3;     // continuations decoded for each end of the first piece
constexpr int kStuffingsToTrust = 2;  // stuffed 0xFF bytes that make bytes look like scan data
constexpr int64_t kDecodePastJoin = 64 << 10;  // bytes of the second piece that must decode

// True when bytes look like the middle of scan data: not a sector of zeros, and at least two
// stuffed 0xFF before any marker, which must then be one that may follow scan data.
bool LooksLikeScanData(const uint8_t* bytes, size_t count) {
    bool zeros = true;
    for (size_t i = 0; i < static_cast<size_t>(kSectorSize) && zeros; ++i) zeros = bytes[i] == 0;
    if (zeros) return false;
    int stuffed = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        const void* hit = std::memchr(bytes + i, 0xFF, count - 1 - i);
        if (!hit) break;
        i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - bytes);
        const uint8_t next = bytes[i + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
            ++stuffed;
            ++i;
            continue;
        }
        if (next == 0xFF) continue;
        if (stuffed < kStuffingsToTrust) return false;
        return next == 0xD9 || next == 0xC4 || next == 0xDA || next == 0xDB || next == 0xDD || next == 0xFE ||
               (next >= 0xE0 && next <= 0xEF);
    }
    return stuffed >= kStuffingsToTrust;
}

// libjpeg-turbo reading the joined file through a byte reader, up to end.
struct ReaderSource {
    jpeg_source_mgr pub;
    CRawByteReader* reader;
    int64_t next;
    int64_t end;
    int64_t enough;  // the decoder asking for data past this has decoded what had to be seen
    jmp_buf* done;
    JOCTET eoi[2];
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<ReaderSource*>(cinfo->src);
    if (src->next >= src->enough && src->next < src->end) longjmp(*src->done, 2);
    const uint8_t* p = src->next < src->end ? src->reader->GetByte(src->next) : nullptr;
    if (!p) {
        // No more: an end marker lets the decoder stop, and the warning marks the file cut.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->eoi[0] = 0xFF;
        src->eoi[1] = JPEG_EOI;
        src->pub.next_input_byte = src->eoi;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    const int64_t until = src->next < src->enough ? src->enough : src->end;
    const int64_t n =
        std::min<int64_t>(static_cast<int64_t>(src->reader->GetAvailable(src->next)), until - src->next);
    src->pub.next_input_byte = p;
    src->pub.bytes_in_buffer = static_cast<size_t>(n);
    src->next += n;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<ReaderSource*>(cinfo->src);
    while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
        count -= static_cast<long>(src->pub.bytes_in_buffer);
        FillInput(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

struct StopOnTrouble {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Errors and warnings alike end the decoding: a join is good only when its data decode cleanly.
void Stop(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<StopOnTrouble*>(cinfo->err)->jump, 1);
}
void Message(j_common_ptr cinfo, int level) {
    if (level < 0) Stop(cinfo);
}
void Quiet(j_common_ptr) {}

constexpr long kDecodeMemory = 256L << 20;

// True when libjpeg-turbo decodes the file from reader without a warning up to enough (its data
// past a join are judged by their first stretch: wrong data trouble the decoder at once), or up to
// its end marker when that comes first and ends at end. Plain data only in this frame, which
// longjmp leaves.
bool DecodesCleanly(CRawByteReader& reader, int64_t end, int64_t enough) {
    jpeg_decompress_struct cinfo;
    StopOnTrouble trouble;
    ReaderSource src;
    cinfo.err = jpeg_std_error(&trouble.pub);
    trouble.pub.error_exit = Stop;
    trouble.pub.emit_message = Message;
    trouble.pub.output_message = Quiet;
    if (const int left = setjmp(trouble.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return left == 2;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kDecodeMemory;
    src.pub.init_source = InitSource;
    src.pub.fill_input_buffer = FillInput;
    src.pub.skip_input_data = SkipInput;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = TermSource;
    src.pub.next_input_byte = nullptr;
    src.pub.bytes_in_buffer = 0;
    src.reader = &reader;
    src.next = 0;
    src.end = end;
    src.enough = enough;
    src.done = &trouble.jump;
    cinfo.src = &src.pub;
    jpeg_read_header(&cinfo, TRUE);
    jpeg_read_coefficients(&cinfo);
    jpeg_finish_decompress(&cinfo);
    const bool exact = src.next - static_cast<int64_t>(src.pub.bytes_in_buffer) == end;
    jpeg_destroy_decompress(&cinfo);
    return exact;
}

// Looks for the rest of a file whose scan data broke: its first piece ends on a sector boundary
// before the suspect place, its second begins on a later sector that looks like scan data, and
// the two joined must walk to an end marker and decode cleanly. True with the join decided.
bool JoinFragments(IStorageDevice* device, CRawFileInfo& candidate, const MarkerWalk& w, int64_t max) {
    const int64_t start = candidate.startSector;
    const int64_t lastSplit = w.suspect / kSectorSize;
    const int64_t firstSplit = std::max(w.dataStart / kSectorSize + 1, lastSplit - kSplitTries + 1);
    if (w.suspect < 0 || firstSplit > lastSplit || lastSplit > UINT32_MAX) return false;
    // Which sectors after the first piece may begin the second: looked at once for all splits,
    // from one read of the whole range.
    const int64_t first = start + firstSplit + 1;
    const int64_t count = std::min(start + lastSplit + kMaxGap, device->GetTotalSectors() - 1) - first + 1;
    if (count <= 0) return false;
    std::vector<uint8_t> range;
    try {
        range.assign(static_cast<size_t>((count + kProbeSectors) * kSectorSize), 0);
    } catch (const std::exception&) {
        return false;
    }
    if (!device->ReadSectors(range.data(), first, count)) return false;
    std::vector<int64_t> places;
    for (int64_t i = 0; i < count; ++i) {
        if (LooksLikeScanData(range.data() + i * kSectorSize,
                              static_cast<size_t>(kProbeSectors * kSectorSize)))
            places.push_back(first + i);
    }
    for (int64_t split = lastSplit; split >= firstSplit; --split) {
        int tried = 0;
        for (const int64_t at : places) {
            const int64_t gap = at - start - split;
            if (gap < 1) continue;
            if (tried++ == kJoinsPerSplit || gap > UINT32_MAX) break;
            JoinedView view(device, start + split, gap);
            CRawByteReader joined(&view, start);
            const MarkerWalk rest = WalkMarkers(joined, split * kSectorSize, max, true);
            if (rest.outcome != MarkerWalk::kWhole ||
                !DecodesCleanly(joined, rest.end, split * kSectorSize + kDecodePastJoin))
                continue;
            candidate.firstRunSectors = static_cast<uint32_t>(split);
            candidate.gapSectors = static_cast<uint32_t>(gap);
            Decide(candidate, rest.end, kRawWhole);
            return true;
        }
    }
    return false;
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
    const MarkerWalk w = WalkMarkers(reader, 2, max, false);
    switch (w.outcome) {
        case MarkerWalk::kWhole:
            return Decide(candidate, w.end, kRawWhole);
        case MarkerWalk::kNotJpeg:
            return 0;
        case MarkerWalk::kNoData:
            return EndAtSourceEnd(reader, w.end, candidate);
        case MarkerWalk::kTooLong:
            return Decide(candidate, max, kRawTruncated);
        case MarkerWalk::kHeaderBroken:
            // Cut inside its header segments, whose bytes tell nothing of where the cut is: its
            // first piece, with the thumbnail and tags it may hold, is kept as truncated.
            return Decide(candidate, w.end, kRawTruncated);
        case MarkerWalk::kOutOfOrder:
        case MarkerWalk::kBroken:
            break;
    }
    // Something else stands inside the scan data: the rest of the file may lie further on. Only
    // with the whole source at hand: the scan's window holds too little to look for it.
    if (w.dataStart >= 0 && reader.BytesToSourceEnd() < 0) return 0;
    if (w.dataStart >= 0 && JoinFragments(device, candidate, w, max)) return 1;
    return Decide(candidate, w.end, kRawTruncated);
}

bool FileJPGAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back(0xFF | (0xD8 << 8));
    return true;
}

}  // namespace keldrin
