#include "engine/raw/analysers/PdfJoin.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/raw/analysers/InflateWalk.h"
#include "engine/raw/analysers/RawWalk.h"

namespace keldrin::rawwalk {

namespace {

constexpr int64_t kMaxGap = 2048;           // sectors between the pieces, at most (1 MiB)
constexpr int kTablesTried = 4;             // places after the stated one where a table stands
constexpr int kSections = 8;                // tables of earlier updates followed through /Prev
constexpr size_t kMaxObjects = 1 << 20;     // entries read from all tables
constexpr int64_t kCutsBeforeBreak = 32;    // sectors before where a stream stops inflating
constexpr int64_t kMostCutsTried = 256;     // sectors the cut may be on, at most
constexpr int64_t kLongestObjectHead = 64;  // "N G obj" with blanks
constexpr int64_t kLongestDictionary = 64 * 1024;

bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}
// The blanks of PDF syntax; NUL is left out, as zeros are what a gap most often holds.
bool IsBlank(uint8_t c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f';
}

// Reads PDF tokens from a reader, never past limit.
class Tokens {
  public:
    Tokens(CRawByteReader& reader, int64_t pos, int64_t limit) : reader_(reader), pos_(pos), limit_(limit) {}
    int64_t Pos() const { return pos_; }
    bool Peek(uint8_t& c) {
        if (pos_ >= limit_) return false;
        const uint8_t* p = reader_.GetByte(pos_);
        if (!p) return false;
        c = *p;
        return true;
    }
    void SkipBlanks() {
        uint8_t c = 0;
        while (Peek(c) && IsBlank(c)) ++pos_;
    }
    bool Number(int64_t& value) {
        uint8_t c = 0;
        value = 0;
        const int64_t from = pos_;
        while (Peek(c) && IsDigit(c) && pos_ - from < 12) {
            value = value * 10 + (c - '0');
            ++pos_;
        }
        return pos_ > from;
    }
    bool Word(const char* text) {
        const size_t length = std::strlen(text);
        if (pos_ + static_cast<int64_t>(length) > limit_ || !MatchAt(reader_, pos_, text, length, false))
            return false;
        pos_ += static_cast<int64_t>(length);
        return true;
    }
    void Skip() { ++pos_; }

  private:
    CRawByteReader& reader_;
    int64_t pos_;
    int64_t limit_;
};

struct XrefEntry {
    int64_t number;
    int64_t generation;
    int64_t offset;  // in the file
};

// One cross-reference section at at (source order: where it stands in the pieces), its in-use
// entries added; prev is the trailer's /Prev, -1 without one.
bool ReadSection(CRawByteReader& reader, int64_t at, int64_t limit, std::vector<XrefEntry>& entries,
                 int64_t& prev) {
    Tokens t(reader, at, limit);
    if (!t.Word("xref")) return false;
    prev = -1;
    for (;;) {
        t.SkipBlanks();
        if (t.Word("trailer")) break;
        int64_t first = 0, count = 0;
        if (!t.Number(first)) return false;
        t.SkipBlanks();
        if (!t.Number(count) || static_cast<uint64_t>(count) > kMaxObjects - entries.size()) return false;
        for (int64_t i = 0; i < count; ++i) {
            int64_t offset = 0, generation = 0;
            uint8_t kind = 0;
            t.SkipBlanks();
            if (!t.Number(offset)) return false;
            t.SkipBlanks();
            if (!t.Number(generation)) return false;
            t.SkipBlanks();
            if (!t.Peek(kind) || (kind != 'n' && kind != 'f')) return false;
            t.Skip();
            if (kind == 'n' && offset > 0) entries.push_back({first + i, generation, offset});
        }
    }
    // The trailer's dictionary: only /Prev matters here.
    const int64_t from = t.Pos();
    int64_t found = 0;
    static constexpr uint8_t kPrev[] = {'/', 'P', 'r', 'e', 'v'};
    static constexpr uint8_t kEnd[] = {'>', '>'};
    int64_t close = 0;
    if (FindBytes(reader, kEnd, from, std::min(limit, from + 4096), close) != 1) return false;
    if (FindBytes(reader, kPrev, from, close, found) == 1) {
        Tokens p(reader, found + 5, close);
        p.SkipBlanks();
        if (!p.Number(prev)) prev = -1;
    }
    return true;
}

// The length of the "N G obj" head at offset naming that object; 0 when it is not there.
int64_t ObjectHeadAt(CRawByteReader& reader, int64_t offset, int64_t number, int64_t generation) {
    Tokens t(reader, offset, offset + kLongestObjectHead);
    int64_t n = 0, g = 0;
    if (!t.Number(n) || n != number) return 0;
    t.SkipBlanks();
    if (!t.Number(g) || g != generation) return 0;
    t.SkipBlanks();
    return t.Word("obj") ? t.Pos() - offset : 0;
}

int64_t Find(CRawByteReader& reader, const char* text, int64_t from, int64_t limit) {
    int64_t found = -1;
    const std::string_view word(text);
    const std::span<const uint8_t> pattern(reinterpret_cast<const uint8_t*>(word.data()), word.size());
    return FindBytes(reader, pattern, from, limit - static_cast<int64_t>(word.size()), found) == 1 ? found
                                                                                                   : -1;
}

// True when only blanks stand from from to limit.
bool BlanksUntil(CRawByteReader& reader, int64_t from, int64_t limit) {
    Tokens t(reader, from, limit);
    t.SkipBlanks();
    return t.Pos() == limit;
}

// Where the data of the stream whose "stream" keyword stands at keyword begin; -1 without its
// line break.
int64_t StreamData(CRawByteReader& reader, int64_t keyword) {
    uint8_t after[2] = {};
    if (!reader.ReadBytes(keyword + 6, after, 2)) return -1;
    if (after[0] == '\n') return keyword + 7;
    return after[0] == '\r' && after[1] == '\n' ? keyword + 8 : -1;
}

// The object over the cut, read as it would be in the joined file.
struct CutObject {
    XrefEntry entry;
    int64_t next;  // where the next object (or the table) begins
};

// The stated length of a stream: a number, or a reference to an object holding one.
bool StreamLength(CRawByteReader& reader, int64_t dictionary, int64_t keyword,
                  const std::vector<XrefEntry>& entries, int64_t& length) {
    const int64_t at = Find(reader, "/Length", dictionary, keyword);
    if (at < 0) return false;
    Tokens t(reader, at + 7, keyword);
    t.SkipBlanks();
    if (!t.Number(length)) return false;
    t.SkipBlanks();
    int64_t generation = 0;
    if (!t.Number(generation)) return true;
    t.SkipBlanks();
    if (!t.Word("R")) return true;
    const int64_t number = length;
    for (const XrefEntry& e : entries) {
        if (e.number != number || e.generation != generation) continue;
        const int64_t head = ObjectHeadAt(reader, e.offset, number, generation);
        if (head == 0) return false;
        Tokens value(reader, e.offset + head, e.offset + head + 64);
        value.SkipBlanks();
        return value.Number(length);
    }
    return false;
}

// True when the object over the cut reads whole in the joined file: its head, then a stream that
// inflates to its end or ends where its length says, or a plain object of text, then "endobj" and
// blanks up to the next object.
bool ObjectHolds(CRawByteReader& joined, const CutObject& cut, const std::vector<XrefEntry>& entries) {
    const XrefEntry& e = cut.entry;
    const int64_t head = ObjectHeadAt(joined, e.offset, e.number, e.generation);
    if (head == 0) return false;
    const int64_t dictionary = e.offset + head;
    const int64_t searchEnd = std::min(cut.next, dictionary + kLongestDictionary);
    const int64_t keyword = Find(joined, "stream", dictionary, searchEnd);
    const int64_t objectEnd = Find(joined, "endobj", dictionary, searchEnd);
    int64_t afterData = 0;
    if (keyword >= 0 && (objectEnd < 0 || keyword < objectEnd)) {
        const int64_t data = StreamData(joined, keyword);
        if (data < 0) return false;
        const int64_t filter = Find(joined, "/Filter", dictionary, keyword);
        Tokens f(joined, filter + 7, keyword);
        f.SkipBlanks();
        uint8_t c = 0;
        if (f.Peek(c) && c == '[') {
            f.Skip();
            f.SkipBlanks();
        }
        if (filter >= 0 && f.Word("/FlateDecode")) {
            const InflateResult r = InflateFrom(joined, data, cut.next, kInflateZlib);
            if (r.outcome != InflateOutcome::kEnd) return false;
            afterData = r.end;
        } else {
            int64_t length = 0;
            if (!StreamLength(joined, dictionary, keyword, entries, length) || length > cut.next - data)
                return false;
            afterData = data + length;
        }
        Tokens t(joined, afterData, cut.next);
        t.SkipBlanks();
        if (!t.Word("endstream")) return false;
        t.SkipBlanks();
        if (!t.Word("endobj")) return false;
        return BlanksUntil(joined, t.Pos(), cut.next);
    }
    if (objectEnd < 0) return false;
    // A plain object is text: a gap's bytes read in its place show as control bytes.
    for (int64_t pos = dictionary; pos < objectEnd; ++pos) {
        const uint8_t* p = joined.GetByte(pos);
        if (!p || (*p < 0x20 && !IsBlank(*p)) || *p == 0x7F) return false;
    }
    return BlanksUntil(joined, objectEnd + 6, cut.next);
}

// The sectors the cut may fall on, narrowed where the object over it is a deflate stream: the
// first piece read on into the gap stops inflating at or after the cut.
void NarrowCuts(CRawByteReader& reader, const CutObject& cut, int64_t& first, int64_t& last) {
    const int64_t head = ObjectHeadAt(reader, cut.entry.offset, cut.entry.number, cut.entry.generation);
    if (head == 0) return;
    const int64_t dictionary = cut.entry.offset + head;
    const int64_t keyword =
        Find(reader, "stream", dictionary, std::min(cut.next, dictionary + kLongestDictionary));
    if (keyword < 0 || Find(reader, "/FlateDecode", dictionary, keyword) < 0) return;
    const int64_t data = StreamData(reader, keyword);
    if (data < 0) return;
    const InflateResult r = InflateFrom(reader, data, cut.next, kInflateZlib);
    if (r.outcome != InflateOutcome::kBroken && r.outcome != InflateOutcome::kNoData) return;
    const int64_t breakSector = r.end / kSectorSize + 1;
    last = std::min(last, breakSector);
    first = std::max(first, breakSector - kCutsBeforeBreak);
}

// The cross-reference sections of a file, from the one "startxref" names back through /Prev; each
// stands at its place, or (with a gap) gap sectors on. False when one is found nowhere.
struct Section {
    int64_t offset;  // in the file
    bool shifted;    // read gap sectors further on
};
bool ReadSections(CRawByteReader& reader, int64_t table, int64_t shift, int64_t eof,
                  std::vector<Section>& sections, std::vector<XrefEntry>& entries) {
    for (int64_t at = table; at > 0 && sections.size() < kSections;) {
        for (const Section& seen : sections)
            if (seen.offset == at) return true;  // a loop of /Prev
        const bool shifted = !MatchAt(reader, at, "xref", 4, false);
        if (shifted && (shift == 0 || !MatchAt(reader, at + shift, "xref", 4, false))) return false;
        int64_t prev = -1;
        if (!ReadSection(reader, shifted ? at + shift : at, eof, entries, prev)) return false;
        sections.push_back({at, shifted});
        at = prev;
    }
    return !entries.empty();
}

// The first section of the chain that does not stand at its place; -1 when all do (or the chain
// breaks before one that does not).
int64_t FirstSectionAway(CRawByteReader& reader, int64_t table, int64_t eof) {
    std::vector<XrefEntry> entries;
    for (int n = 0; table > 0 && n < kSections; ++n) {
        if (!MatchAt(reader, table, "xref", 4, false)) return table;
        int64_t prev = -1;
        if (!ReadSection(reader, table, eof, entries, prev) || prev == table) return -1;
        table = prev;
    }
    return -1;
}

bool JoinWithGap(CRawByteReader& reader, IStorageDevice* device, CRawFileInfo& candidate, int64_t table,
                 int64_t gap, int64_t eof, int64_t end) {
    const int64_t shift = gap * kSectorSize;
    const int64_t length = end - shift;  // of the joined file
    std::vector<Section> sections;
    std::vector<XrefEntry> entries;
    if (!ReadSections(reader, table, shift, eof, sections, entries)) return false;

    // Every object and table stands at its place (before the cut) or gap sectors on (after it).
    int64_t low = 0, high = length;
    for (const Section& section : sections) {
        if (section.shifted)
            high = std::min(high, section.offset);
        else
            low = std::max(low, section.offset + 4);
    }
    for (const XrefEntry& e : entries) {
        if (e.offset >= length) return false;
        const int64_t atPlace = ObjectHeadAt(reader, e.offset, e.number, e.generation);
        const int64_t shifted = ObjectHeadAt(reader, e.offset + shift, e.number, e.generation);
        if (atPlace == 0 && shifted == 0) return false;
        if (shifted == 0) low = std::max(low, e.offset + atPlace);
        if (atPlace == 0) high = std::min(high, e.offset);
    }
    // The object the cut falls in, and where the next object or table begins.
    CutObject cut{{-1, 0, -1}, high};
    for (const XrefEntry& e : entries)
        if (e.offset < high && e.offset > cut.entry.offset) cut.entry = e;
    if (cut.entry.offset < 0) return false;
    for (const XrefEntry& e : entries)
        if (e.offset > cut.entry.offset && e.offset < cut.next) cut.next = e.offset;
    for (const Section& section : sections)
        if (section.offset > cut.entry.offset && section.offset < cut.next) cut.next = section.offset;
    int64_t first = std::max<int64_t>(1, (low + kSectorSize - 1) / kSectorSize);
    int64_t last = high / kSectorSize;
    NarrowCuts(reader, cut, first, last);
    // So many places for the cut are left only where the object over it cannot tell them apart.
    if (first > last || last - first >= kMostCutsTried || length <= last * kSectorSize) return false;

    int64_t chosen = -1;
    for (int64_t split = first; split <= last; ++split) {
        JoinedView view(device, candidate.startSector + split, gap);
        CRawByteReader joined(&view, candidate.startSector);
        if (!ObjectHolds(joined, cut, entries)) continue;
        // More than one cut reading whole leaves the bytes between them unknown.
        if (chosen >= 0) return false;
        chosen = split;
    }
    if (chosen < 0 || chosen > UINT32_MAX || gap > UINT32_MAX) return false;
    candidate.firstRunSectors = static_cast<uint32_t>(chosen);
    candidate.gapSectors = static_cast<uint32_t>(gap);
    Decide(candidate, length, kRawWhole);
    return true;
}

}  // namespace

bool StartXrefBefore(CRawByteReader& reader, int64_t eof, int64_t& offset) {
    uint8_t tail[48] = {};
    const int64_t from = std::max<int64_t>(0, eof - static_cast<int64_t>(sizeof tail));
    const size_t count = static_cast<size_t>(eof - from);
    if (!reader.ReadBytes(from, tail, count)) return false;
    const std::string_view text(reinterpret_cast<const char*>(tail), count);
    const size_t at = text.rfind("startxref");
    if (at == std::string_view::npos) return false;
    size_t i = at + 9;
    while (i < count && (IsBlank(tail[i]) || tail[i] == 0)) ++i;
    offset = 0;
    const size_t digits = i;
    for (; i < count && IsDigit(tail[i]) && offset < (int64_t{1} << 40); ++i)
        offset = offset * 10 + (tail[i] - '0');
    return i > digits && offset > 0 && offset < eof;
}

bool TablesHold(CRawByteReader& reader, int64_t eof, bool& classic) {
    int64_t table = 0;
    classic = false;
    if (!StartXrefBefore(reader, eof, table) || !MatchAt(reader, table, "xref", 4, false)) return false;
    classic = true;
    std::vector<Section> sections;
    std::vector<XrefEntry> entries;
    if (!ReadSections(reader, table, 0, eof, sections, entries)) return false;
    for (const XrefEntry& e : entries)
        if (ObjectHeadAt(reader, e.offset, e.number, e.generation) == 0) return false;
    return true;
}

bool JoinPdf(CRawByteReader& reader, IStorageDevice* device, CRawFileInfo& candidate, int64_t eof,
             int64_t end) {
    int64_t table = 0;
    if (!StartXrefBefore(reader, eof, table)) return false;
    // The gap is where the first table missing from its place stands instead.
    const int64_t away = FirstSectionAway(reader, table, eof);
    if (away < 0) return false;
    int tried = 0;
    for (int64_t gap = 1; gap <= kMaxGap && tried < kTablesTried; ++gap) {
        const int64_t at = away + gap * kSectorSize;
        if (at + 4 > eof) break;
        if (!MatchAt(reader, at, "xref", 4, false)) continue;
        ++tried;
        if (JoinWithGap(reader, device, candidate, table, gap, eof, end)) return true;
    }
    return false;
}

}  // namespace keldrin::rawwalk
