#include "engine/raw/analysers/FileGIFAnalyser.h"

#include "engine/raw/analysers/GifWalk.h"
#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

namespace {

constexpr int64_t kMaxGap = 2048;  // sectors between the pieces, at most (1 MiB)
constexpr int kJoinsPerSplit = 4;  // places tried for the rest, per sector the cut may be on
constexpr int kStepsChecked = 4;   // sub-block lengths in step before a place is tried

// True when the bytes at pos can go on the image data a cut broke, whose sub-blocks are
// blockLength long: the next kStepsChecked lengths in step (full sub-blocks, or a shorter last one
// followed by its zero, or the zero itself), and after the zero, the next record.
bool GoesOnData(CRawByteReader& reader, int64_t pos, uint32_t blockLength) {
    for (int step = 0; step < kStepsChecked; ++step) {
        uint32_t length = 0, after = 0;
        if (!ReadU8(reader, pos, length) || length > blockLength) return false;
        if (length == blockLength) {
            pos += 1 + length;
            continue;
        }
        if (!ReadU8(reader, pos + 1 + length, after)) return false;
        if (length == 0) return after == ',' || after == '!' || after == ';';
        if (after != 0) return false;
        pos += 2 + length;
        return ReadU8(reader, pos, after) && (after == ',' || after == '!' || after == ';');
    }
    return true;
}

// The image data broke within one sub-block after lastGood: the cut is on a sector boundary there,
// and the rest of the file up to kMaxGap sectors on, where a sub-block's length stands in step
// with the first piece's chain. A join must walk to the trailer and decode whole in giflib.
bool JoinBrokenData(CRawByteReader& reader, IStorageDevice* device, CRawFileInfo& candidate, const GifWalk& w,
                    int64_t max) {
    uint32_t blockLength = 0;
    if (w.lastGood < 0 || !ReadU8(reader, w.lastGood, blockLength)) return false;
    for (int64_t split = w.lastGood / kSectorSize + 1; split <= w.at / kSectorSize; ++split) {
        // The first length byte at or after the cut, following the chain through the first piece.
        int64_t next = w.lastGood;
        while (next < split * kSectorSize) {
            uint32_t length = 0;
            if (!ReadU8(reader, next, length) || length == 0) return false;
            next += 1 + length;
        }
        int tried = 0;
        for (int64_t gap = 1; gap <= kMaxGap && tried < kJoinsPerSplit; ++gap) {
            if (!GoesOnData(reader, next + gap * kSectorSize, blockLength)) continue;
            ++tried;
            JoinedView view(device, candidate.startSector + split, gap);
            CRawByteReader joined(&view, candidate.startSector);
            const GifWalk whole = WalkGif(joined, max);
            int64_t end = 0;
            if (whole.outcome != GifWalk::kWhole || !DecodeGif(joined, max, end) || end != whole.end)
                continue;
            if (split > UINT32_MAX || gap > UINT32_MAX) return false;
            candidate.firstRunSectors = static_cast<uint32_t>(split);
            candidate.gapSectors = static_cast<uint32_t>(gap);
            return Decide(candidate, end, kRawWhole) == 1;
        }
    }
    return false;
}

}  // namespace

int FileGIFAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (!SameBytes(s, 0, "GIF87a", 6, false) && !SameBytes(s, 0, "GIF89a", 6, false)) return 0;
    candidate.type = 28;
    candidate.size = 0;
    return 1;
}

int FileGIFAnalyser::FindFileSize(CRawFileInfo& candidate, IStorageDevice* device) {
    CRawByteReader reader(device, candidate.startSector);
    const int64_t max = MaxFileSize();
    const GifWalk w = WalkGif(reader, max);
    switch (w.outcome) {
        case GifWalk::kWhole:
            return Decide(candidate, w.end, w.strays ? kRawCheckNone : kRawWhole);
        case GifWalk::kNotGif:
            return 0;
        case GifWalk::kNoData:
            return EndAtSourceEnd(reader, w.end, candidate);
        case GifWalk::kBroken:
            break;
    }
    // Decoding and the rest of the file are looked for with the whole source at hand.
    if (reader.BytesToSourceEnd() < 0) return 0;
    // An encoder that writes sub-blocks of other lengths: the decoder tells.
    int64_t end = 0;
    if (DecodeGif(reader, max, end)) return Decide(candidate, end, kRawWhole);
    if (JoinBrokenData(reader, device, candidate, w, max)) return 1;
    return Decide(candidate, w.at, kRawTruncated);
}

bool FileGIFAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back('G' | ('I' << 8));
    return true;
}

}  // namespace keldrin
