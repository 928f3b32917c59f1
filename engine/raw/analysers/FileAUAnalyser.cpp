#include "engine/raw/analysers/FileAUAnalyser.h"

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

int FileAUAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (!SameBytes(s, 0, ".snd", 4, false)) return 0;
    const uint32_t offset = s.Be32(4);
    const uint32_t length = s.Be32(8);
    // All ones marks a length left unknown by a streaming writer.
    if (offset <= 23 || length == 0xFFFFFFFF) return 0;
    candidate.type = 7;
    candidate.size = int64_t{offset} + length;
    return 1;
}

bool FileAUAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back('.' | ('s' << 8));
    return true;
}

}  // namespace keldrin
