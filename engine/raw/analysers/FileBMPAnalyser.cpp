#include "engine/raw/analysers/FileBMPAnalyser.h"

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

int FileBMPAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (s.U8(0) != 'B' || s.U8(1) != 'M' || s.U16(6) != 0 || s.U16(8) != 0) return 0;
    const uint32_t info = s.U32(14);
    if (info != 40 && info != 124) return 0;
    const uint32_t size = s.U32(2);
    if (size == 0) return 0;
    candidate.type = 9;
    candidate.size = size;
    return 1;
}

bool FileBMPAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back('B' | ('M' << 8));
    return true;
}

}  // namespace keldrin
