#include "engine/raw/analysers/FilePDFAnalyser.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/raw/analysers/PdfJoin.h"
#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

namespace {

// How far an update may begin after "%%EOF" and its line break: linearized files pad the first
// part with blanks.
constexpr int kLookAhead = 1024;

bool IsSpace(uint8_t c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0;
}
bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// True when text (length bytes) begins, after blanks, with "N G obj" or "xref": the start of an
// incremental update or of the rest of a linearized file.
bool BeginsUpdate(const uint8_t* text, size_t length) {
    size_t i = 0;
    while (i < length && IsSpace(text[i])) ++i;
    if (length - i >= 4 && std::memcmp(text + i, "xref", 4) == 0) return true;
    for (int number = 0; number < 2; ++number) {
        const size_t digits = i;
        while (i < length && IsDigit(text[i])) ++i;
        if (i == digits || i == length || !IsSpace(text[i])) return false;
        while (i < length && IsSpace(text[i])) ++i;
    }
    return length - i >= 3 && std::memcmp(text + i, "obj", 3) == 0;
}

// True when the "startxref" just before the "%%EOF" at eof points at a cross-reference table or
// stream inside the file: the sign of a file written to its end. A table is read, and every
// object it lists must stand where it says: a file with another file's sectors inside fails.
bool TrailerHolds(CRawByteReader& reader, int64_t eof) {
    bool classic = false;
    if (TablesHold(reader, eof, classic)) return true;
    int64_t offset = 0;
    if (classic || !StartXrefBefore(reader, eof, offset)) return false;
    uint8_t target[24] = {};
    if (!reader.ReadBytes(offset, target, sizeof target)) return false;
    return BeginsUpdate(target, sizeof target);
}

}  // namespace

int FilePDFAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (!SameBytes(s, 0, "%PDF-", 5, false)) return 0;
    candidate.type = 46;
    candidate.size = 0;
    return 1;
}

int FilePDFAnalyser::FindFileSize(CRawFileInfo& candidate, IStorageDevice* device) {
    CRawByteReader reader(device, candidate.startSector);
    const int64_t max = MaxFileSize();
    int type = 46;
    int64_t lastEnd = 0;  // after the last "%%EOF" that an update followed
    uint8_t lastCheck = kRawCheckNone;
    WalkPump pump(512);
    int64_t pos = 4;
    while (pos <= max) {
        const uint8_t* p = reader.GetByte(pos);
        if (!p) break;
        const size_t available = reader.GetAvailable(pos);
        const void* hit = std::memchr(p, '%', available);
        if (!hit) {
            pos += static_cast<int64_t>(available);
            pump.Step();
            continue;
        }
        pos += static_cast<const uint8_t*>(hit) - p;
        if (pos > max) break;
        uint8_t b[10] = {};
        const bool whole = reader.ReadBytes(pos, b, sizeof(b));
        // Near the data's end fewer bytes are there; the tests below need at most 8 of them.
        if (!whole && !reader.ReadBytes(pos, b, 5)) break;
        if (whole && SameBytes(b, "%!PS-Adobe", 10, false)) {
            type = 5;
        } else if (SameBytes(b, "%%EOF", 5, false)) {
            // The marker's own line break belongs to the file, whatever follows it.
            int64_t end = pos + 5;
            uint8_t after[kLookAhead + 2] = {};
            size_t got = 0;
            while (got < sizeof after && reader.ReadBytes(end + static_cast<int64_t>(got), after + got, 1))
                ++got;
            size_t eol = 0;
            if (got > 0 && after[0] == '\r') ++eol;
            if (got > eol && after[eol] == '\n') ++eol;
            end += static_cast<int64_t>(eol);
            const uint8_t check = TrailerHolds(reader, pos) ? kRawWhole : kRawCheckNone;
            if (got > eol && BeginsUpdate(after + eol, got - eol)) {
                lastEnd = end;  // an incremental update follows
                lastCheck = check;
                pos = end;
                continue;
            }
            if (got < sizeof after && reader.BytesToSourceEnd() < 0) return 0;  // decided later
            candidate.type = type;
            if (check == kRawWhole) return Decide(candidate, end, check);
            // The table is not where the trailer says: the file may be in two pieces, whose
            // second one is looked for with the whole source at hand.
            if (reader.BytesToSourceEnd() < 0) return 0;
            if (JoinPdf(reader, device, candidate, pos, end)) return 1;
            return Decide(candidate, end, check);
        } else if (SameBytes(b, "%PDF-", 5, false)) {
            // Another document begins before this one ended.
            candidate.type = type;
            return Decide(candidate, lastEnd ? lastEnd : pos, lastEnd ? lastCheck : uint8_t{kRawTruncated});
        }
        ++pos;
    }
    candidate.type = type;
    if (lastEnd != 0) return Decide(candidate, lastEnd, lastCheck);
    if (pos > max) return 0;
    return EndAtSourceEnd(reader, pos, candidate);
}

bool FilePDFAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back('%' | ('P' << 8));
    return true;
}

}  // namespace keldrin
