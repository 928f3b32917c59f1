#include "engine/raw/analysers/FileGZAnalyser.h"

#include "engine/raw/analysers/InflateWalk.h"
#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

namespace {

constexpr int64_t kHeaderBytes = 10;

bool IsMemberStart(CRawByteReader& reader, int64_t pos) {
    uint8_t b[3];
    return reader.ReadBytes(pos, b, sizeof b) && b[0] == 0x1F && b[1] == 0x8B && b[2] == 0x08;
}

}  // namespace

int FileGZAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (s.U8(0) != 0x1F || s.U8(1) != 0x8B || s.U8(2) != 0x08) return 0;
    // Reserved flag bits set are no gzip header.
    if (s.U8(3) & 0xE0) return 0;
    candidate.type = 29;
    candidate.size = 0;
    return 1;
}

int FileGZAnalyser::FindFileSize(CRawFileInfo& candidate, IStorageDevice* device) {
    CRawByteReader reader(device, candidate.startSector);
    const int64_t max = MaxFileSize();
    // Members follow each other when streams were joined; each is inflated with its header and
    // trailer checked by zlib.
    for (int64_t member = 0;;) {
        const InflateResult r = InflateFrom(reader, member, max, kInflateGzip);
        if (r.outcome == InflateOutcome::kNoData) return EndAtSourceEnd(reader, r.end, candidate);
        if (r.outcome == InflateOutcome::kBroken) {
            // Broken before anything came out of the first member: no gzip file begins here.
            if (member == 0 && (r.end <= kHeaderBytes || r.inflated == 0)) return 0;
            if (member > 0) return Decide(candidate, member, kRawWhole);
            return Decide(candidate, r.end, kRawTruncated);
        }
        if (r.outcome == InflateOutcome::kTooLong) return Decide(candidate, r.end, kRawTruncated);
        member = r.end;
        if (member >= max || !IsMemberStart(reader, member)) return Decide(candidate, member, kRawWhole);
    }
}

bool FileGZAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back(0x1F | (0x8B << 8));
    return true;
}

}  // namespace keldrin
