#include "engine/raw/analysers/FileICOAnalyser.h"

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

namespace {

constexpr uint32_t kMaxImages = 16;
constexpr uint32_t kLargestField = 10485760;
constexpr int64_t kLargestFile = 1048576;

}  // namespace

int FileICOAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    const uint32_t kind = s.U16(2);
    if (s.U16(0) != 0 || (kind != 1 && kind != 2)) return 0;
    const uint32_t count = s.U16(4);
    if (count == 0 || count > kMaxImages) return 0;
    int64_t size = 6;
    for (uint32_t i = 0; i < count; ++i) {
        const LeReader e(s.Sub(6 + 16 * i, 16));
        const uint32_t bytes = e.U32(8);
        if (e.U8(0) == 0 || e.U8(1) == 0 || e.U8(3) != 0 || e.U16(6) > 256 || bytes > kLargestField ||
            e.U32(12) > kLargestField)
            return 0;
        size += int64_t{bytes} + 16;
    }
    if (size > kLargestFile) return 0;
    candidate.type = kind == 1 ? 32 : 18;
    candidate.size = size;
    return 1;
}

bool FileICOAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back(0x0000);
    return true;
}

}  // namespace keldrin
