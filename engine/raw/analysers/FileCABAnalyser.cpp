#include "engine/raw/analysers/FileCABAnalyser.h"

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

int FileCABAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (!SameBytes(s, 0, "MSCF", 4, false)) return 0;
    // Reserved fields are zero and the format version is 1.3.
    if (s.U32(4) != 0 || s.U32(12) != 0 || s.U32(20) != 0 || s.U16(24) != 0x0103) return 0;
    const uint32_t size = s.U32(8);
    if (size == 0) return 0;
    candidate.type = 10;
    candidate.size = size;
    return 1;
}

bool FileCABAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back('M' | ('S' << 8));
    return true;
}

}  // namespace keldrin
