#include "engine/raw/analysers/FileLowDocAnalyser.h"

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

int FileLowDocAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    const bool word2 = s.U8(0) == 0xDB && s.U8(1) == 0xA5 && s.U8(2) == 0x2D && s.U8(3) == 0x00;
    const bool word1 = s.U8(0) == 0x94 && s.U8(1) == 0xA6 && s.U8(2) == 0x2E && s.U8(3) == 0x00;
    if (!word2 && !word1) return 0;
    // Where the text ends plus the tail after it, in whole sectors as the format writes them.
    const int64_t end = int64_t{s.U32(292)} + s.U16(296);
    if (end == 0) return 0;  // a header without an extent states no size
    candidate.type = 21;
    candidate.size = (end + 511) / 512 * 512;
    return 1;
}

bool FileLowDocAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back(0xDB | (0xA5 << 8));
    values.push_back(0x94 | (0xA6 << 8));
    return true;
}

}  // namespace keldrin
