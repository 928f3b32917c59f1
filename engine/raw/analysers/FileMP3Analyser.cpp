#include "engine/raw/analysers/FileMP3Analyser.h"

#include <cstring>

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

namespace {

constexpr int kMaxZeroPadding = 512;
constexpr int64_t kTagBytes = 128;  // the ID3v1 tag at the end

// Kilobits per second by [MPEG-1?][layer 1, 2, 3][index].
constexpr uint16_t kBitrates[2][3][16] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
};
// Hertz by version bits (2.5, reserved, 2, 1) and index.
constexpr uint32_t kSampleRates[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

// The length of the frame whose header is h; 0 when h is no valid frame header.
int64_t FrameLength(uint32_t h) {
    if ((h >> 21) != 0x7FF) return 0;
    const uint32_t version = (h >> 19) & 3;    // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const uint32_t layerBits = (h >> 17) & 3;  // 1: III, 2: II, 3: I
    const uint32_t bitrateIndex = (h >> 12) & 15;
    const uint32_t rateIndex = (h >> 10) & 3;
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
    const int layer = 4 - static_cast<int>(layerBits);
    const bool mpeg1 = version == 3;
    const int64_t bitrate = int64_t{kBitrates[mpeg1 ? 1 : 0][layer - 1][bitrateIndex]} * 1000;
    const int64_t rate = kSampleRates[version][rateIndex];
    const int64_t padding = (h >> 9) & 1;
    if (layer == 1) return (12 * bitrate / rate + padding) * 4;
    if (layer == 3 && !mpeg1) return 72 * bitrate / rate + padding;
    return 144 * bitrate / rate + padding;
}

// The ID3v2 tag's whole length; 0 when the header is not one of versions 2.2 to 2.4.
int64_t TagLength(const LeReader& s) {
    if (!SameBytes(s, 0, "ID3", 3, false) || s.U8(3) < 2 || s.U8(3) > 4 || s.U8(4) == 0xFF) return 0;
    int64_t size = 0;
    for (size_t i = 6; i < 10; ++i) {
        if (s.U8(i) & 0x80) return 0;  // sizes keep bit 7 clear so that no false sync appears
        size = (size << 7) | s.U8(i);
    }
    const bool footer = s.U8(3) == 4 && (s.U8(5) & 0x10);
    return size + (footer ? 20 : 10);
}

// What makes one frame header follow another in the same stream: version, layer and sample rate.
constexpr uint32_t kStreamBits = 0xFFFE0C00;

// Where the VBR header ("Xing", "Info") of a first frame stands: after the side information,
// whose length follows from the version and the channel mode.
int64_t VbrHeaderOffset(uint32_t h) {
    const bool mpeg1 = ((h >> 19) & 3) == 3;
    const bool mono = ((h >> 6) & 3) == 3;
    return 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
}

// The file length a first frame's VBR header states (its byte count, when it has one); 0 when it
// has none; -1 when the frame holds no VBR header at all.
int64_t VbrStatedBytes(const uint8_t* frame, size_t available, uint32_t h) {
    const int64_t at = VbrHeaderOffset(h);
    if (static_cast<int64_t>(available) < at + 16) return -1;
    const uint8_t* tag = frame + at;
    const bool xing = std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0;
    if (!xing)
        return static_cast<int64_t>(available) >= 40 && std::memcmp(frame + 36, "VBRI", 4) == 0 ? 0 : -1;
    const uint32_t flags = uint32_t{tag[4]} << 24 | uint32_t{tag[5]} << 16 | uint32_t{tag[6]} << 8 | tag[7];
    if (!(flags & 2)) return 0;
    const uint8_t* bytes = tag + ((flags & 1) ? 12 : 8);
    return int64_t{bytes[0]} << 24 | int64_t{bytes[1]} << 16 | int64_t{bytes[2]} << 8 | bytes[3];
}

// True when a stream of MPEG audio frames without a tag begins in sector: a valid frame header,
// and either a VBR header in that frame or the frames that follow inside the sector chained to it.
bool BeginsFrames(const uint8_t* sector) {
    const auto at = [&](int64_t i) {
        return uint32_t{sector[i]} << 24 | uint32_t{sector[i + 1]} << 16 | uint32_t{sector[i + 2]} << 8 |
               sector[i + 3];
    };
    const uint32_t first = at(0);
    const int64_t length = FrameLength(first);
    if (length == 0) return false;
    if (VbrStatedBytes(sector, kSectorSize, first) >= 0) return true;
    int chained = 0;
    for (int64_t pos = length; pos + 4 <= kSectorSize; ++chained) {
        const uint32_t h = at(pos);
        const int64_t next = FrameLength(h);
        if (next == 0 || (h & kStreamBits) != (first & kStreamBits)) return false;
        pos += next;
    }
    return chained >= 2;
}

// True when a frame of the same stream ends exactly where sector begins: the sector is then the
// middle of a stream, not its start.
bool ContinuesStream(IStorageDevice* device, int64_t sector, uint32_t first) {
    constexpr int64_t kBack = 4;  // longer than the longest frame
    if (sector < kBack) return false;
    uint8_t before[kBack * kSectorSize];
    if (!device->ReadSectors(before, sector - kBack, kBack)) return false;
    const int64_t end = kBack * kSectorSize;
    for (int64_t q = 0; q + 4 <= end; ++q) {
        if (before[q] != 0xFF) continue;
        const uint32_t h = uint32_t{before[q]} << 24 | uint32_t{before[q + 1]} << 16 |
                           uint32_t{before[q + 2]} << 8 | before[q + 3];
        if ((h & kStreamBits) == (first & kStreamBits) && q + FrameLength(h) == end) return true;
    }
    return false;
}

}  // namespace

int FileMP3Analyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (TagLength(s) == 0 && !BeginsFrames(sector)) return 0;
    candidate.type = 41;
    candidate.size = 0;
    return 1;
}

int FileMP3Analyser::FindFileSize(CRawFileInfo& candidate, IStorageDevice* device) {
    CRawByteReader reader(device, candidate.startSector);
    const int64_t max = MaxFileSize();
    uint8_t head[10];
    if (!reader.ReadBytes(0, head, sizeof(head))) return 0;
    int64_t pos = TagLength(LeReader(head));
    if (pos > max) return 0;
    int64_t stated = -1;  // the file length the VBR header gives
    if (pos == 0) {
        // Frames without a tag: a stream's first frame, unless frames before it lead up to it.
        const uint8_t* first = reader.GetByte(0);
        if (!first) return 0;
        const uint32_t h =
            uint32_t{first[0]} << 24 | uint32_t{first[1]} << 16 | uint32_t{first[2]} << 8 | first[3];
        if (ContinuesStream(device, candidate.startSector, h)) return 0;
        first = reader.GetByte(0);  // the look back may have used the shared window
        if (!first) return 0;
        stated = VbrStatedBytes(first, reader.GetAvailable(0), h);
    }
    // Some writers pad the tag with zeros beyond its stated size.
    for (int i = 0; pos > 0 && i < kMaxZeroPadding; ++i) {
        uint32_t b = 1;
        if (!ReadU8(reader, pos, b) || b != 0) break;
        ++pos;
    }
    int64_t frames = 0;
    WalkPump pump(10);
    for (;;) {
        uint32_t h = 0;
        // Unreadable here is not the audio's end, unless the source itself ends.
        if (!ReadBe32(reader, pos, h)) return frames > 0 ? EndAtSourceEnd(reader, pos, candidate) : 0;
        int64_t length = FrameLength(h);
        if (length == 0) {
            // A frame one byte further on (a stray byte) continues the audio; anything else ends it.
            if (pos + 1 > max) break;
            if (!ReadBe32(reader, pos + 1, h)) return EndAtSourceEnd(reader, pos + 1, candidate);
            length = FrameLength(h);
            if (length == 0) break;
            ++pos;
        }
        if (length > max - pos) break;
        pos += length;
        ++frames;
        pump.Step();
    }
    if (frames == 0) return 0;
    for (int64_t skip = 0; skip <= 2; ++skip) {
        if (pos + skip + kTagBytes <= max && MatchAt(reader, pos + skip, "TAG", 3, false)) {
            pos += skip + kTagBytes;
            break;
        }
    }
    // A VBR header that states the length tells a whole stream from a cut one.
    uint8_t check = kRawCheckNone;
    if (stated > 0) check = pos >= stated ? kRawWhole : kRawTruncated;
    return Decide(candidate, pos, check);
}

bool FileMP3Analyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back('I' | ('D' << 8));
    // A frame header: eleven set bits of sync.
    for (uint16_t second = 0xE0; second <= 0xFF; ++second) values.push_back(0xFF | (second << 8));
    return true;
}

}  // namespace keldrin
