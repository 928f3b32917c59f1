// Walking a GIF's blocks and decoding its images: where the file ends, and where another file's
// bytes break it. Encoders write image data in sub-blocks of 255 bytes but the last, so a length
// byte of other data shows within one block of where the file was cut. (Some encoders write
// blocks of 254: the first block of each image sets the length.)
#pragma once

#include <cstdint>

#include "engine/raw/RawByteReader.h"

namespace keldrin::rawwalk {

struct GifWalk {
    enum Outcome { kWhole, kBroken, kNoData, kNotGif };
    Outcome outcome = kNotGif;
    int64_t end = 0;  // after the trailer (kWhole); where the data ended (kNoData)
    // kBroken: the length byte (or record) that cannot be the file's, and the length byte before
    // it, which was: the cut lies after lastGood and no later than at.
    int64_t at = 0;
    int64_t lastGood = -1;
    // Bytes that were no record were passed over on the way to the next image: the walk's end is
    // then no check of the file.
    bool strays = false;
};

// Walks the blocks from the header to the trailer, image data held to sub-blocks as long as their
// first but the last; max bounds the walk.
GifWalk WalkGif(CRawByteReader& reader, int64_t max);

// Decodes every image with giflib from the file's start: true with end after the trailer when all
// decode whole; false when the data break or end first.
bool DecodeGif(CRawByteReader& reader, int64_t max, int64_t& end);

}  // namespace keldrin::rawwalk
