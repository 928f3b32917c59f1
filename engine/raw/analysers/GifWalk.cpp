#include "engine/raw/analysers/GifWalk.h"

#include <gif_lib.h>

#include <memory>
#include <vector>

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin::rawwalk {

namespace {

constexpr int kMaxStrayBytes = 512;
constexpr int kMaxRecords = 1 << 15;  // frames and extensions of one file: giflib keeps each frame's header

int64_t ColourTableBytes(uint32_t flags) {
    return (flags & 0x80) ? 3 * (int64_t{2} << (flags & 7)) : 0;
}

// Skips an extension's sub-blocks, of any length, to the zero that ends them.
GifWalk::Outcome SkipSubBlocks(CRawByteReader& reader, int64_t& pos, int64_t max, WalkPump& pump) {
    for (;;) {
        uint32_t length = 0;
        if (pos > max) return GifWalk::kNotGif;
        if (!ReadU8(reader, pos, length)) return GifWalk::kNoData;
        pos += 1 + length;
        if (length == 0) return GifWalk::kWhole;
        pump.Step();
    }
}

// Image data: sub-blocks all as long as the first (255 bytes from most encoders, 254 from some)
// but a shorter last one, then the zero. A shorter block not followed by the zero, or a longer
// one, is where other bytes stand.
GifWalk ImageData(CRawByteReader& reader, int64_t& pos, int64_t max, WalkPump& pump) {
    GifWalk w;
    int64_t lastGood = -1;
    uint32_t blockLength = 0;
    for (;;) {
        uint32_t length = 0;
        if (pos > max) return w;
        if (!ReadU8(reader, pos, length)) {
            w.outcome = GifWalk::kNoData;
            w.end = pos;
            return w;
        }
        if (length == 0) {
            ++pos;
            w.outcome = GifWalk::kWhole;
            return w;
        }
        if (blockLength == 0) blockLength = length;
        if (length > blockLength) {
            w.outcome = GifWalk::kBroken;
            w.at = pos;
            w.lastGood = lastGood;
            return w;
        }
        if (length < blockLength) {
            uint32_t after = 0;
            const int64_t terminator = pos + 1 + length;
            if (!ReadU8(reader, terminator, after)) {
                w.outcome = GifWalk::kNoData;
                w.end = terminator;
                return w;
            }
            if (after != 0) {
                w.outcome = GifWalk::kBroken;
                w.at = terminator;
                w.lastGood = lastGood;
                return w;
            }
            pos = terminator + 1;
            w.outcome = GifWalk::kWhole;
            return w;
        }
        lastGood = pos;
        pos += 1 + length;
        pump.Step();
    }
}

struct Source {
    CRawByteReader* reader;
    int64_t pos;
    int64_t max;
};

int ReadInput(GifFileType* gif, GifByteType* bytes, int count) {
    auto* source = static_cast<Source*>(gif->UserData);
    if (count <= 0 || source->pos + count > source->max ||
        !source->reader->ReadBytes(source->pos, bytes, static_cast<size_t>(count)))
        return 0;
    source->pos += count;
    return count;
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

}  // namespace

GifWalk WalkGif(CRawByteReader& reader, int64_t max) {
    GifWalk w;
    uint32_t flags = 0;
    if (!ReadU8(reader, 10, flags)) {
        w.outcome = GifWalk::kNoData;
        w.end = 10;
        return w;
    }
    int64_t pos = 13 + ColourTableBytes(flags);
    WalkPump pump(10);
    while (pos <= max) {
        uint32_t block = 0;
        if (!ReadU8(reader, pos, block)) {
            w.outcome = GifWalk::kNoData;
            w.end = pos;
            return w;
        }
        // The trailer after blocks that all held together.
        if (block == 0x3B) {
            w.outcome = GifWalk::kWhole;
            w.end = pos + 1;
            return w;
        }
        if (block == '!') {
            pos += 2;  // introducer and label
            const GifWalk::Outcome o = SkipSubBlocks(reader, pos, max, pump);
            if (o != GifWalk::kWhole) {
                w.outcome = o;
                w.end = pos;
                return w;
            }
        } else if (block == ',') {
            uint32_t imageFlags = 0, codeSize = 0;
            if (!ReadU8(reader, pos + 9, imageFlags)) return w;
            pos += 10 + ColourTableBytes(imageFlags);  // descriptor and its colour table
            if (!ReadU8(reader, pos, codeSize)) {
                w.outcome = GifWalk::kNoData;
                w.end = pos;
                return w;
            }
            if (codeSize < 1 || codeSize > 11) return w;
            ++pos;
            const GifWalk data = ImageData(reader, pos, max, pump);
            if (data.outcome != GifWalk::kWhole) return data;
        } else {
            // Stray bytes: look a little further for the next image.
            int skipped = 0;
            for (; skipped < kMaxStrayBytes; ++skipped, ++pos)
                if (!ReadU8(reader, pos, block) || block == ',') break;
            if (block != ',') return w;
            w.strays = true;
        }
        pump.Step();
    }
    return w;
}

bool DecodeGif(CRawByteReader& reader, int64_t max, int64_t& end) {
    Source source{&reader, 0, max};
    int error = 0;
    const std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadInput, &error));
    if (!gif) return false;
    std::vector<GifPixelType> line;
    WalkPump pump(64);
    for (int records = 0; records < kMaxRecords; ++records) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return false;
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE: {
                if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return false;
                const int width = gif->Image.Width, height = gif->Image.Height;
                if (width <= 0 || height <= 0) return false;
                line.resize(static_cast<size_t>(width));
                for (int row = 0; row < height; ++row) {
                    if (DGifGetLine(gif.get(), line.data(), width) == GIF_ERROR) return false;
                    pump.Step();
                }
                break;
            }
            case EXTENSION_RECORD_TYPE: {
                int code = 0;
                GifByteType* extension = nullptr;
                if (DGifGetExtension(gif.get(), &code, &extension) == GIF_ERROR) return false;
                while (extension)
                    if (DGifGetExtensionNext(gif.get(), &extension) == GIF_ERROR) return false;
                break;
            }
            case TERMINATE_RECORD_TYPE:
                end = source.pos;
                return true;
            default:
                return false;
        }
    }
    return false;
}

}  // namespace keldrin::rawwalk
