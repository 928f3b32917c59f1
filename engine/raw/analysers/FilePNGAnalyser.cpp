#include "engine/raw/analysers/FilePNGAnalyser.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

namespace {

constexpr uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int64_t kLongest = 0x1400000;  // chunk length and walk position beyond this are damage

// The CRC-32 of count bytes from offset, continuing value; false (reached at the first unreadable
// byte) when the data end first.
bool CrcOf(CRawByteReader& reader, int64_t offset, int64_t count, uLong& value, int64_t& reached) {
    while (count > 0) {
        const uint8_t* p = reader.GetByte(offset);
        if (!p) {
            reached = offset;
            return false;
        }
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(reader.GetAvailable(offset)), count);
        value = crc32(value, p, static_cast<uInt>(n));
        offset += n;
        count -= n;
    }
    return true;
}

bool IsChunkType(std::span<const uint8_t, 4> t) {
    for (int i = 0; i < 4; ++i)
        if (!((t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z'))) return false;
    return true;
}

// What a walk over the chunks found.
struct ChunkWalk {
    enum Outcome { kWhole, kBadCrc, kBadChunk, kNoData, kNotPng };
    Outcome outcome = kNotPng;
    int64_t at = 0;    // the chunk that failed its CRC or is no chunk; where the data ended
    int64_t next = 0;  // after the chunk that failed its CRC; after IEND
    bool seenData = false;
};

// Walks the chunks from the signature to IEND, each checked by its CRC-32, which covers its type
// and data: where one fails, the data there are not the file's.
ChunkWalk WalkChunks(CRawByteReader& reader, int64_t max) {
    ChunkWalk w;
    bool seenHeader = false;
    WalkPump pump(10);
    for (int64_t pos = 8;;) {
        if (pos > kLongest) return w;
        uint32_t length = 0;
        uint8_t type[4];
        if (!ReadBe32(reader, pos, length) || !reader.ReadBytes(pos + 4, type, 4)) {
            w.outcome = ChunkWalk::kNoData;
            w.at = pos;
            return w;
        }
        // Chunk types are four letters: anything else is not PNG data any more.
        if (length > kLongest || !IsChunkType(type)) {
            if (seenHeader && w.seenData) w.outcome = ChunkWalk::kBadChunk;
            w.at = pos;
            return w;
        }
        const int64_t next = pos + 12 + length;
        if (next > max) return w;
        uLong crc = crc32(0L, Z_NULL, 0);
        uint32_t stored = 0;
        int64_t reached = next - 4;
        if (!CrcOf(reader, pos + 4, 4 + int64_t{length}, crc, reached) ||
            !ReadBe32(reader, next - 4, stored)) {
            w.outcome = ChunkWalk::kNoData;
            w.at = reached;
            return w;
        }
        if (stored != crc) {
            w.outcome = ChunkWalk::kBadCrc;
            w.at = pos;
            w.next = next;
            return w;
        }
        if (SameBytes(type, "IHDR", 4, false)) seenHeader = true;
        if (SameBytes(type, "IDAT", 4, false)) w.seenData = true;
        if (SameBytes(type, "IEND", 4, false)) {
            w.outcome = ChunkWalk::kWhole;
            w.next = next;
            return w;
        }
        pos = next;
        pump.Step();
    }
}

constexpr int64_t kMaxGap = 2048;  // sectors between the pieces, at most (1 MiB)
constexpr int kJoinsPerBreak = 4;  // places checked for the rest of a broken chunk

// True when 8 bytes at offset can be a chunk's length and type.
bool ChunkHeaderAt(CRawByteReader& reader, int64_t offset) {
    uint32_t length = 0;
    uint8_t type[4];
    return ReadBe32(reader, offset, length) && length <= kLongest && reader.ReadBytes(offset + 4, type, 4) &&
           IsChunkType(type);
}

// True when the file read with the gap cut out after split sectors walks whole to IEND.
bool JoinsWhole(IStorageDevice* device, CRawFileInfo& candidate, int64_t split, int64_t gap, int64_t max) {
    JoinedView view(device, candidate.startSector + split, gap);
    CRawByteReader joined(&view, candidate.startSector);
    const ChunkWalk rest = WalkChunks(joined, max);
    if (rest.outcome != ChunkWalk::kWhole || split > UINT32_MAX || gap > UINT32_MAX) return false;
    candidate.firstRunSectors = static_cast<uint32_t>(split);
    candidate.gapSectors = static_cast<uint32_t>(gap);
    Decide(candidate, rest.next, kRawWhole);
    return true;
}

// A chunk whose CRC failed may have been cut on a sector boundary inside it, its rest lying up to
// kMaxGap sectors further on. The rest must end where the chunk's length says, so a place for it
// is only where a chunk header stands right after that end; there, each split's CRC is the CRC of
// the first piece's part combined with that of the rest, so every split is checked at the cost of
// one pass over the chunk.
bool JoinBrokenChunk(CRawByteReader& reader, IStorageDevice* device, CRawFileInfo& candidate,
                     const ChunkWalk& w, int64_t max) {
    const int64_t crcAt = w.next - 4;  // where the stored CRC stands in the joined file
    const int64_t firstSplit = (w.at + 8 + kSectorSize - 1) / kSectorSize;
    const int64_t lastSplit = crcAt / kSectorSize;
    if (firstSplit > lastSplit) return false;
    // The CRC of the chunk's type and data up to each split.
    std::vector<uLong> head;
    uLong crc = crc32(0L, Z_NULL, 0);
    int64_t reached = 0;
    if (!CrcOf(reader, w.at + 4, firstSplit * kSectorSize - w.at - 4, crc, reached)) return false;
    head.push_back(crc);
    for (int64_t s = firstSplit + 1; s <= lastSplit; ++s) {
        if (!CrcOf(reader, (s - 1) * kSectorSize, kSectorSize, crc, reached)) return false;
        head.push_back(crc);
    }
    int tried = 0;
    std::vector<uLong> tail(head.size());
    for (int64_t gap = 1; gap <= kMaxGap && tried < kJoinsPerBreak; ++gap) {
        const int64_t shift = gap * kSectorSize;
        uint32_t stored = 0;
        if (!ChunkHeaderAt(reader, w.next + shift)) continue;
        if (!ReadBe32(reader, crcAt + shift, stored)) break;
        ++tried;
        // The CRC of the rest from each split to the stored CRC, from the last split back.
        bool read = true;
        uLong after = crc32(0L, Z_NULL, 0);
        for (int64_t s = lastSplit; s >= firstSplit && read; --s) {
            const int64_t from = s * kSectorSize, until = std::min(crcAt, from + kSectorSize);
            uLong part = crc32(0L, Z_NULL, 0);
            read = CrcOf(reader, from + shift, until - from, part, reached);
            after = crc32_combine(part, after, static_cast<z_off_t>(crcAt - until));
            tail[static_cast<size_t>(s - firstSplit)] = after;
        }
        if (!read) continue;
        for (int64_t s = lastSplit; s >= firstSplit; --s) {
            const size_t k = static_cast<size_t>(s - firstSplit);
            if (crc32_combine(head[k], tail[k], static_cast<z_off_t>(crcAt - s * kSectorSize)) != stored)
                continue;
            if (JoinsWhole(device, candidate, s, gap, max)) return true;
        }
    }
    return false;
}

// A chunk header that is no header on a sector boundary: the file may go on after a gap, at a
// place holding a chunk header.
bool JoinAtChunk(CRawByteReader& reader, IStorageDevice* device, CRawFileInfo& candidate, const ChunkWalk& w,
                 int64_t max) {
    if (w.at % kSectorSize != 0) return false;
    int tried = 0;
    for (int64_t gap = 1; gap <= kMaxGap && tried < kJoinsPerBreak; ++gap) {
        if (!ChunkHeaderAt(reader, w.at + gap * kSectorSize)) continue;
        ++tried;
        if (JoinsWhole(device, candidate, w.at / kSectorSize, gap, max)) return true;
    }
    return false;
}

}  // namespace

int FilePNGAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (!SameBytes(s, 0, kPngMagic)) return 0;
    candidate.type = 47;
    candidate.size = 0;
    return 1;
}

int FilePNGAnalyser::FindFileSize(CRawFileInfo& candidate, IStorageDevice* device) {
    CRawByteReader reader(device, candidate.startSector);
    uint32_t width = 0, height = 0;
    if (!MatchAt(reader, 12, "IHDR", 4, false) || !ReadBe32(reader, 16, width) ||
        !ReadBe32(reader, 20, height) || width == 0 || height == 0)
        return 0;
    const int64_t max = MaxFileSize();
    const ChunkWalk w = WalkChunks(reader, max);
    switch (w.outcome) {
        case ChunkWalk::kWhole:
            return Decide(candidate, w.next, kRawWhole);
        case ChunkWalk::kNotPng:
            return 0;
        case ChunkWalk::kNoData:
            return EndAtSourceEnd(reader, w.at, candidate);
        case ChunkWalk::kBadCrc:
        case ChunkWalk::kBadChunk:
            break;
    }
    // The rest of the file may lie further on: looked for only with the whole source at hand, as
    // the scan's window holds too little of it.
    if (reader.BytesToSourceEnd() < 0) return 0;
    if (w.outcome == ChunkWalk::kBadCrc) {
        if (JoinBrokenChunk(reader, device, candidate, w, max)) return 1;
        return Decide(candidate, w.next, kRawTruncated);
    }
    if (JoinAtChunk(reader, device, candidate, w, max)) return 1;
    return Decide(candidate, w.at, kRawTruncated);
}

bool FilePNGAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back(0x89 | ('P' << 8));
    return true;
}

}  // namespace keldrin
