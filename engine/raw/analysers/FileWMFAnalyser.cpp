#include "engine/raw/analysers/FileWMFAnalyser.h"

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

int FileWMFAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    // An in-memory metafile with a header of 9 words; the size is stated in words.
    if (s.U32(0) != 0x00090001 || s.U16(16) != 0) return 0;
    const uint32_t words = s.U32(6);
    if (words == 0) return 0;
    candidate.type = 66;
    candidate.size = 2 * int64_t{words};
    return 1;
}

bool FileWMFAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back(0x0001);
    return true;
}

}  // namespace keldrin
