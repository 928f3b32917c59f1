#include "engine/raw/analysers/FilePNGAnalyser.h"

#include <zlib.h>

#include <algorithm>

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

namespace {

constexpr uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int64_t kLongest = 0x1400000;  // chunk length and walk position beyond this are damage

// The CRC-32 of count bytes from offset into crc; false (reached at the first unreadable byte)
// when the data end first.
bool CrcOf(CRawByteReader& reader, int64_t offset, int64_t count, uint32_t& crc, int64_t& reached) {
    uLong value = crc32(0L, Z_NULL, 0);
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
    crc = static_cast<uint32_t>(value);
    return true;
}

bool IsChunkType(std::span<const uint8_t, 4> t) {
    for (int i = 0; i < 4; ++i)
        if (!((t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z'))) return false;
    return true;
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
    bool seenHeader = false, seenData = false;
    WalkPump pump(10);
    for (int64_t pos = 8;;) {
        if (pos > kLongest) return 0;
        uint32_t length = 0;
        uint8_t type[4];
        if (!ReadBe32(reader, pos, length) || !reader.ReadBytes(pos + 4, type, 4))
            return EndAtSourceEnd(reader, pos, candidate);
        // Chunk types are four letters: anything else is not PNG data any more, and the image
        // stopped before its end chunk.
        if (length > kLongest || !IsChunkType(type)) {
            if (!seenHeader || !seenData) return 0;
            return Decide(candidate, pos, kRawTruncated);
        }
        const int64_t next = pos + 12 + length;
        if (next > max) return 0;
        // Each chunk's CRC-32 covers its type and data: where it fails, the data there are not
        // the file's, and the file is cut at the end its last chunk states.
        uint32_t stored = 0, crc = 0;
        int64_t reached = next - 4;
        if (!CrcOf(reader, pos + 4, 4 + int64_t{length}, crc, reached) || !ReadBe32(reader, next - 4, stored))
            return EndAtSourceEnd(reader, reached, candidate);
        if (stored != crc) return Decide(candidate, next, kRawTruncated);
        if (SameBytes(type, "IHDR", 4, false)) seenHeader = true;
        if (SameBytes(type, "IDAT", 4, false)) seenData = true;
        if (SameBytes(type, "IEND", 4, false)) return Decide(candidate, next, kRawWhole);
        pos = next;
        pump.Step();
    }
}

bool FilePNGAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back(0x89 | ('P' << 8));
    return true;
}

}  // namespace keldrin
