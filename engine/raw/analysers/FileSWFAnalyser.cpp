#include "engine/raw/analysers/FileSWFAnalyser.h"

#include "engine/raw/analysers/InflateWalk.h"
#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

int FileSWFAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (!SameBytes(s, 0, "FWS", 3, false) && !SameBytes(s, 0, "CWS", 3, false)) return 0;
    const uint32_t size = s.U32(4);
    if (size == 0) return 0;
    candidate.type = 58;
    // A compressed movie states its inflated length: its end is where its zlib stream ends.
    candidate.size = s.U8(0) == 'C' ? 0 : size;
    return 1;
}

int FileSWFAnalyser::FindFileSize(CRawFileInfo& candidate, IStorageDevice* device) {
    CRawByteReader reader(device, candidate.startSector);
    uint32_t stated = 0;
    if (!ReadLe32(reader, 4, stated)) return 0;
    const InflateResult r = InflateFrom(reader, 8, MaxFileSize(), kInflateZlib);
    switch (r.outcome) {
        case InflateOutcome::kEnd:
            // zlib checked the stream's Adler-32; the length must be the stated one too.
            return Decide(candidate, r.end, r.inflated + 8 == stated ? kRawWhole : kRawTruncated);
        case InflateOutcome::kNoData:
            return EndAtSourceEnd(reader, r.end, candidate);
        case InflateOutcome::kBroken:
            if (r.inflated == 0) return 0;
            return Decide(candidate, r.end, kRawTruncated);
        case InflateOutcome::kTooLong:
            return Decide(candidate, r.end, kRawTruncated);
    }
    return 0;
}

bool FileSWFAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back('F' | ('W' << 8));
    values.push_back('C' | ('W' << 8));
    return true;
}

}  // namespace keldrin
