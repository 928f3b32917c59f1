#include "engine/raw/analysers/FileRTFAnalyser.h"

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

namespace {

// After the closing brace, writers end the file with a line break, and some with one zero byte
// after it: both are the file's.
int64_t FinalLineEnd(CRawByteReader& reader, int64_t end) {
    const int64_t after = AfterLineBreak(reader, end);
    uint32_t c = 1;
    return after > end && ReadU8(reader, after, c) && c == 0 ? after + 1 : after;
}

}  // namespace

int FileRTFAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (!SameBytes(s, 0, "{\\rtf", 5, false)) return 0;
    candidate.type = 56;
    candidate.size = 0;
    return 1;
}

int FileRTFAnalyser::FindFileSize(CRawFileInfo& candidate, IStorageDevice* device) {
    CRawByteReader reader(device, candidate.startSector);
    const int64_t max = MaxFileSize();
    int64_t depth = 1;  // inside the opening brace
    bool escaped = false;
    WalkPump pump(512);
    for (int64_t pos = 4; pos <= max;) {
        const uint8_t* p = reader.GetByte(pos);
        if (!p) return EndAtSourceEnd(reader, pos, candidate);
        const size_t available = reader.GetAvailable(pos);
        for (size_t i = 0; i < available && pos <= max; ++i, ++pos) {
            const uint8_t c = p[i];
            // RTF is 7-bit text: a zero byte ends what was written before the group closed.
            if (c == 0) return Decide(candidate, pos, kRawTruncated);
            // "\{", "\}" and "\\" are text, not groups.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '{') {
                ++depth;
            } else if (c == '}' && --depth == 0) {
                return Decide(candidate, FinalLineEnd(reader, pos + 1), kRawWhole);
            }
        }
        pump.Step();
    }
    return Decide(candidate, max, kRawTruncated);
}

bool FileRTFAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back('{' | ('\\' << 8));
    return true;
}

}  // namespace keldrin
