#include "engine/raw/analysers/FilePSPAnalyser.h"

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

namespace {

constexpr char kMagic[] = "Paint Shop Pro Image File\n\x1a\0\0\0\0";  // and a fifth zero: 32 bytes
constexpr int64_t kSmallest = 512;

}  // namespace

int FilePSPAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (!SameBytes(s, 0, kMagic, 32, false)) return 0;
    candidate.type = 51;
    candidate.size = 0;
    return 1;
}

int FilePSPAnalyser::FindFileSize(CRawFileInfo& candidate, IStorageDevice* device) {
    CRawByteReader reader(device, candidate.startSector);
    const int64_t max = MaxFileSize();
    int64_t pos = 36;  // after the mark and the version
    WalkPump pump(10);
    for (;;) {
        uint8_t bytes[10];
        // Unreadable here is not the image's end: the size is left to a later look.
        if (!reader.ReadBytes(pos, bytes, sizeof(bytes))) return 0;
        const LeReader block(bytes);
        if (!SameBytes(block, 0, "~BK\0", 4, false)) break;
        const int64_t next = pos + 10 + block.U32(6);
        if (next > max) break;
        pos = next;
        pump.Step();
    }
    // Any real image holds more than its header and a few empty blocks.
    if (pos < kSmallest) return 0;
    candidate.size = pos;
    return 1;
}

bool FilePSPAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back('P' | ('a' << 8));
    return true;
}

}  // namespace keldrin
