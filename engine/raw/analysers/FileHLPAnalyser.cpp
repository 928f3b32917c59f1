#include "engine/raw/analysers/FileHLPAnalyser.h"

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

int FileHLPAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (s.U8(0) != 0x3F || s.U8(1) != 0x5F || s.U8(2) != 0x03 || s.U8(3) != 0x00) return 0;
    // The file holds at least its header and its directory, which starts at 4.
    const uint32_t size = s.U32(12);
    if (size < 512 || size < s.U32(4)) return 0;
    candidate.type = 30;
    candidate.size = size;
    return 1;
}

bool FileHLPAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back(0x3F | (0x5F << 8));
    return true;
}

}  // namespace keldrin
