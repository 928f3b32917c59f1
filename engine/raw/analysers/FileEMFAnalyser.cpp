#include "engine/raw/analysers/FileEMFAnalyser.h"

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

int FileEMFAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (!SameBytes(s, 40, " EMF", 4, false) || s.U16(58) != 0) return 0;
    const uint32_t size = s.U32(48);
    if (size == 0) return 0;
    candidate.type = 24;
    candidate.size = size;
    return 1;
}

bool FileEMFAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back(' ' | ('E' << 8));
    return true;
}

int FileEMFAnalyser::GetLeadingBytesOffset() const {
    return 40;
}

}  // namespace keldrin
