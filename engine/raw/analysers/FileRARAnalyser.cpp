#include "engine/raw/analysers/FileRARAnalyser.h"

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

namespace {

constexpr uint8_t kEndBlock[7] = {0xC4, 0x3D, 0x7B, 0x00, 0x40, 0x07, 0x00};

constexpr int64_t kUnreadable = -1;

// The length of the block at pos (its header and the data it carries); 0 when none is
// recognised there.
int64_t BlockLength(CRawByteReader& reader, int64_t pos) {
    uint8_t bytes[11];
    if (!reader.ReadBytes(pos, bytes, sizeof(bytes))) return kUnreadable;
    const LeReader h(bytes);
    const uint32_t type = h.U8(2);
    const int64_t header = h.U16(5);
    if (header <= 6) return 0;
    switch (type) {
        case 0x73:  // archive header
            return header >= 10 ? header : 0;
        case 0x74:  // file: header and packed data
            return header + h.U32(7);
        case 0x75:  // comment
            return header + h.U16(7);
        case 0x76:  // authenticity information
            return header;
        case 0x77:  // sub-blocks of later versions carry data like files
        case 0x78:
        case 0x7A:
        case 0x7B:
            return header >= 10 ? header + h.U32(7) : 0;
        default:
            return 0;
    }
}

}  // namespace

int FileRARAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (!SameBytes(s, 0, "Rar!\x1A\x07\x00", 7, false)) return 0;
    candidate.type = 54;
    candidate.size = 0;
    return 1;
}

int FileRARAnalyser::FindFileSize(CRawFileInfo& candidate, IStorageDevice* device) {
    CRawByteReader reader(device, candidate.startSector);
    const int64_t max = MaxFileSize();
    int64_t pos = 7;
    WalkPump pump(10);
    for (;;) {
        const int64_t length = BlockLength(reader, pos);
        // Unreadable here is not the archive's end: the size is left to a later look.
        if (length == kUnreadable) return 0;
        if (length == 0 || length > max - pos) break;
        pos += length;
        pump.Step();
    }
    if (pos == 7) return 0;
    uint8_t end[sizeof(kEndBlock)];
    if (pos + 7 <= max && reader.ReadBytes(pos, end, sizeof(end)) && SameBytes(LeReader(end), 0, kEndBlock))
        pos += 7;
    candidate.size = pos;
    return 1;
}

bool FileRARAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back('R' | ('a' << 8));
    return true;
}

}  // namespace keldrin
