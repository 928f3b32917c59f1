#include "engine/raw/analysers/FileHTMAnalyser.h"

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

namespace {

constexpr int64_t kLongest = 1048576;
constexpr size_t kLastTagStart = 504;  // "<HTML>" must begin in the first sector
constexpr uint8_t kEnd[7] = {'<', '/', 'H', 'T', 'M', 'L', '>'};

}  // namespace

int FileHTMAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    bool found = SameBytes(s, 0, "<HTML>", 6, true) || SameBytes(s, 0, "<!DOCTYPE HTML", 14, true);
    if (!found && s.U8(0) == '<' && s.U8(1) == '!') {
        for (size_t i = 2; i <= kLastTagStart && !found; ++i) found = SameBytes(s, i, "<HTML>", 6, true);
    }
    if (!found) return 0;
    candidate.type = 31;
    candidate.size = 0;
    return 1;
}

int FileHTMAnalyser::FindFileSize(CRawFileInfo& candidate, IStorageDevice* device) {
    CRawByteReader reader(device, candidate.startSector);
    int64_t size = 0;
    if (!FindEndMarker(reader, kEnd, kLongest, size)) return 0;
    // The line break after the closing tag ends the file's last line.
    candidate.size = size < kLongest ? AfterLineBreak(reader, size) : size;
    return 1;
}

bool FileHTMAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back('<' | ('H' << 8));
    values.push_back('<' | ('h' << 8));
    values.push_back('<' | ('!' << 8));
    return true;
}

}  // namespace keldrin
