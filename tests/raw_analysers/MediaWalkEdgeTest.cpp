// Kinds sized from their image or audio data: MP3 frames, Photoshop image data, TIFF strips.
#include <gtest/gtest.h>

#include <string>

#include "engine/raw/analysers/FileMP3Analyser.h"
#include "engine/raw/analysers/FilePSDAnalyser.h"
#include "engine/raw/analysers/FileTIFAnalyser.h"
#include "tests/raw_analysers/AnalyserTestSupport.h"

namespace keldrin::test {
namespace {

using MediaWalkTest = AnalyserTest;

// An ID3v2.3 tag of 10 + 257 bytes.
Bytes Id3(uint8_t major = 3, uint8_t sizeByte = 0x01) {
    // The ten header bytes are the mark, the major version, a zero revision, zero flags and four
    // sync-safe size bytes of seven bits each. With 0x02 and sizeByte 0x01 the size is 2 * 128 + 1
    // = 257. A sizeByte of 0x81 sets a high bit, and that case expects the tag to be refused.
    Bytes b = {'I', 'D', '3', major, 0, 0, 0, 0, 0x02, sizeByte};
    // Space filler makes the tag body exactly 257 bytes, so the first frame starts at 267, the tag
    // constant used by the MP3 cases.
    b.resize(10 + 257, 0x20);
    return b;
}

// A frame of `length` bytes beginning with the 32-bit header.
Bytes Frame(uint32_t header, size_t length) {
    // The body filler 0x55 holds no 0xFF byte, so nothing inside a frame can look like a sync
    // word; only the first four bytes carry the header.
    Bytes b(length, 0x55);
    PutBe32(b, 0, header);
    return b;
}

constexpr uint32_t kMpeg1 = 0xFFFB9000;        // layer III, 128 kbit/s, 44.1 kHz: 417 bytes
// This header differs from kMpeg1 only in bit 0x200 and its frame is one byte longer, so a walker
// that ignores that bit loses step after the first padded frame.
constexpr uint32_t kMpeg1Padded = 0xFFFB9200;  // the same with padding: 418

// Every file here starts with the 267-byte tag, and each part is appended in order, so each
// expected size below is tag plus the lengths of the parts.
Bytes Mp3(std::initializer_list<Bytes> parts) {
    Bytes b = Id3();
    for (const Bytes& p : parts) Append(b, p);
    return b;
}

// A 128-byte closing tag: the three-letter mark, then filler. The cases expect it counted when it
// directly follows a frame, and also when it comes two stray bytes later.
Bytes Tag() {
    Bytes t = ToBytes("TAG");
    t.resize(128, 0x41);
    return t;
}

// With the defaults the header describes a raw, 3-channel, 8-bit image 5 wide and 4 high. Each
// case overrides one field by designated initialiser.
struct PsdHeader {
    uint16_t version = 1;
    uint16_t channels = 3;
    uint32_t height = 4;
    uint32_t width = 5;
    uint16_t depth = 8;
    uint16_t compression = 0;
    uint8_t reserved = 0;
};

// Header, empty colour-mode data, 10 bytes of resources, no layers, then the compression word.
Bytes Psd(const PsdHeader& h) {
    // The fixed header is 26 zeroed bytes, so bytes 6 to 11 stay zero except offset 8, which takes
    // h.reserved.
    Bytes b(26, 0);
    std::copy_n("8BPS", 4, b.begin());
    PutBe16(b, 4, h.version);
    b[8] = h.reserved;
    PutBe16(b, 12, h.channels);
    PutBe32(b, 14, h.height);
    PutBe32(b, 18, h.width);
    PutBe16(b, 22, h.depth);
    // Colour mode 3 is always written here, whatever PsdHeader holds.
    PutBe16(b, 24, 3);
    // Big-endian lengths: the colour-mode data are 0 bytes long and the image resources 10.
    Append(b, {0, 0, 0, 0, 0, 0, 0, 10});
    b.resize(b.size() + 10, 0x66);
    // After the zero layer length comes the compression word, so image data start at 26 + 4 + 4 +
    // 10 + 4 + 2 = 50.
    Append(b, {0, 0, 0, 0, static_cast<uint8_t>(h.compression >> 8), static_cast<uint8_t>(h.compression)});
    return b;
}

// The default header gives 3 channels of 4 rows, which is 12 rows in all. The builder writes a
// table of 16-bit big-endian row lengths, then the rows themselves. Rle(12, 3) gives 12 * 2 table
// bytes and 12 * 3 data bytes after offset 50, which is 110 in all.
Bytes Rle(uint32_t rows, uint16_t rowLength) {
    Bytes b = Psd({.compression = 1});
    for (uint32_t r = 0; r < rows; ++r)
        Append(b, {static_cast<uint8_t>(rowLength >> 8), static_cast<uint8_t>(rowLength)});
    b.resize(b.size() + rows * rowLength, 0x77);
    return b;
}

// One directory entry as Tiff writes it: tag, field type, count, then the value or an offset to
// it.
struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
};

// A TIFF in either byte order with one directory at ifd; extra places bytes at given offsets.
Bytes Tiff(bool big, uint32_t ifd, std::initializer_list<Entry> entries, size_t size = 512) {
    Bytes b(size, 0);
    // The writers are chosen by byte order, so one builder serves both the "MM" and "II" forms.
    auto put16 = [&](size_t at, uint32_t v) { big ? PutBe16(b, at, v) : PutLe16(b, at, v); };
    auto put32 = [&](size_t at, uint32_t v) { big ? PutBe32(b, at, v) : PutLe32(b, at, v); };
    // After the mark, the directory offset goes at 4. With ifd 4 the directory overlaps the
    // header, and that case expects nothing found.
    std::copy_n(big ? "MM\0*" : "II*\0", 4, b.begin());
    put32(4, ifd);
    // The entry count goes at ifd and the 12-byte entries follow from ifd + 2. The four bytes
    // after the last entry are left zero. dirLast therefore expects 1008 + 2 + 2 * 12 + 4 = 1038.
    put16(ifd, static_cast<uint32_t>(entries.size()));
    size_t at = ifd + 2;
    for (const Entry& e : entries) {
        put16(at, e.tag);
        put16(at + 2, e.type);
        put32(at + 4, e.count);
        // A SHORT value with count 1 or 2 fits in the four value bytes, so it is split into two
        // 16-bit halves in file order; TwoStrips stores its counts 100 and 150 this way. Any other
        // entry gets one 32-bit word.
        if (e.type == 3 && e.count <= 2) {
            put16(at + 8, e.value & 0xFFFF);
            put16(at + 10, e.value >> 16);
        } else {
            put32(at + 8, e.value);
        }
        at += 12;
    }
    return b;
}

// Two strips at 200 and 300 (offsets in an array at 100) of 100 and 150 bytes (inline).
Bytes TwoStrips(bool big) {
    // The entries are width 10 (tag 256), two LONG strip offsets stored at 100 (tag 273) and two
    // inline SHORT byte counts (tag 279). The expected size is the end of the last strip: 300 +
    // 150 = 450.
    Bytes b = Tiff(big, 8, {{256, 3, 1, 10}, {273, 4, 2, 100}, {279, 3, 2, 100 | (150u << 16)}});
    if (big) {
        PutBe32(b, 100, 200);
        PutBe32(b, 104, 300);
    } else {
        PutLe32(b, 100, 200);
        PutLe32(b, 104, 300);
    }
    return b;
}

TEST_F(MediaWalkTest, Mp3FramesAfterTheTag) {
    // The first frame starts after the 10-byte header and the 257-byte tag body.
    const int64_t tag = 267;
    const Bytes one = Frame(kMpeg1, 417);
    const Bytes padded = Frame(kMpeg1Padded, 418);
    Bytes zeros(100, 0);
    Bytes mpeg2 =
        Mp3({Frame(0xFFF37054, 182), Frame(0xFFF37074, 182), Frame(0xFFF3A060, 313), Frame(0xFFF3A260, 314)});
    // The frame header is present but its 417-byte body is not, so the frame runs past the input.
    Bytes cutFrame = Id3();
    Append(cutFrame, {0xFF, 0xFB, 0x90, 0x00});
    // One stray byte between frames is counted and the walk goes on. Two stray bytes stop it after
    // the last whole frame, unless the closing tag follows them. Zero filler before the first
    // frame is counted too: 267 + 100 + 417.
    const Expect cases[] = {
        {"frames and the closing tag", &AnalyseWith<FileMP3Analyser>, Mp3({one, padded, one, Tag()}), true, 1,
         41, tag + 417 + 418 + 417 + 128},
        {"mpeg-2 frame lengths", &AnalyseWith<FileMP3Analyser>, mpeg2, true, 1, 41,
         tag + 182 + 182 + 313 + 314},
        {"zeros after the tag", &AnalyseWith<FileMP3Analyser>, Mp3({zeros, one}), true, 1, 41,
         tag + 100 + 417},
        {"a stray byte between frames", &AnalyseWith<FileMP3Analyser>, Mp3({one, Bytes{0x00}, one}), true, 1,
         41, tag + 417 + 1 + 417},
        {"two stray bytes end the audio", &AnalyseWith<FileMP3Analyser>, Mp3({one, Bytes{0x00, 0x00}, one}),
         true, 1, 41, tag + 417},
        {"closing tag two bytes on", &AnalyseWith<FileMP3Analyser>, Mp3({one, Bytes{0x00, 0x00}, Tag()}),
         true, 1, 41, tag + 417 + 2 + 128},
        {"reserved layer", &AnalyseWith<FileMP3Analyser>, Mp3({Frame(0xFFF99000, 417)}), true, 0, 0, 0},
        {"free bitrate", &AnalyseWith<FileMP3Analyser>, Mp3({Frame(0xFFFB0000, 417)}), true, 0, 0, 0},
        {"reserved sample rate", &AnalyseWith<FileMP3Analyser>, Mp3({Frame(0xFFFB9C00, 417)}), true, 0, 0, 0},
        {"tag version 2.4 without frames", &AnalyseWith<FileMP3Analyser>, Id3(4), true, 0, 0, 0},
        {"tag version 2.5", &AnalyseWith<FileMP3Analyser>, Id3(5), false, 0, 0, 0},
        {"tag size not sync-safe", &AnalyseWith<FileMP3Analyser>, Id3(3, 0x81), false, 0, 0, 0},
        // Cut by the end of the source: the file runs to it.
        {"frame past the device", &AnalyseWith<FileMP3Analyser>, cutFrame, true, 1, 41, 512, 0},
    };
    for (const Expect& c : cases) Check(c);
}

TEST_F(MediaWalkTest, PsdImageDataAfterItsSections) {
    // The sum is the 26-byte header, the colour-mode length word, the resources length word, the
    // 10 resource bytes, the layer length word and the compression word. Raw data then add 5 * 4 *
    // 3 = 60 bytes, giving 110.
    const int64_t data = 26 + 4 + 4 + 10 + 4 + 2;  // where the image data begin
    const Expect cases[] = {
        {"raw", &AnalyseWith<FilePSDAnalyser>, Psd({}), true, 1, 50, data + 5 * 4 * 3},
        {"raw, 16 bits", &AnalyseWith<FilePSDAnalyser>, Psd({.depth = 16}), true, 1, 50,
         data + 5 * 4 * 3 * 2},
        {"run lengths", &AnalyseWith<FilePSDAnalyser>, Rle(12, 3), true, 1, 50, data + 12 * 2 + 12 * 3},
        {"zip compressed", &AnalyseWith<FilePSDAnalyser>, Psd({.compression = 2}), true, 0, 0, 0},
        {"large document format", &AnalyseWith<FilePSDAnalyser>, Psd({.version = 2}), true, 0, 0, 0},
        {"reserved bytes set", &AnalyseWith<FilePSDAnalyser>, Psd({.reserved = 1}), true, 0, 0, 0},
        // Dimensions whose product passes 64 bits must not wrap into a small size.
        {"huge raw image", &AnalyseWith<FilePSDAnalyser>,
         Psd({.channels = 0xFFFF, .height = 0xFFFFFFFF, .width = 0xFFFFFFFF, .depth = 0xFFFF}), true, 0, 0,
         0},
        {"row table past the device", &AnalyseWith<FilePSDAnalyser>,
         Psd({.channels = 3, .height = 100000, .compression = 1}), true, 0, 0, 0},
    };
    // In the row-table case, 3 channels times 100000 rows need a 600000-byte table of 16-bit
    // lengths, far beyond the built input.
    for (const Expect& c : cases) Check(c);
}

TEST_F(MediaWalkTest, TiffSizeCoversStripsDirectoryAndValues) {
    // The directory after the image data, as many writers put it.
    Bytes dirLast = Tiff(false, 1008, {{273, 4, 1, 8}, {279, 4, 1, 1000}}, 1100);
    // A description string stored after everything else.
    Bytes valueLast = Tiff(false, 8, {{273, 4, 1, 100}, {279, 4, 1, 50}, {270, 2, 40, 2000}}, 2048);
    // More strips than one block of reading: offsets (LONG) at 1000, counts (SHORT) at 7000.
    Bytes manyStrips = Tiff(true, 8, {{273, 4, 1500, 1000}, {279, 3, 1500, 7000}}, 10000);
    // The 1500 LONG offsets fill 1000 to 6999 exactly and the 1500 SHORT counts fill 7000 to 9999.
    // The last strip runs from 21499 to 21500, past the 10000-byte buffer, so the expected 21500
    // comes from the tables alone.
    for (uint32_t i = 0; i < 1500; ++i) {
        PutBe32(manyStrips, 1000 + 4 * i, 20000 + i);
        PutBe16(manyStrips, 7000 + 2 * i, 1);
    }
    // In valueLast the 40-byte ASCII description at 2000 ends at 2040, past the strip's 100 + 50.
    // In the 4 GiB case, 0xFFFFFF00 + 0x200 = 0x100000100 needs more than 32 bits.
    const Expect cases[] = {
        {"little-endian", &AnalyseWith<FileTIFAnalyser>, TwoStrips(false), true, 1, 60, 450},
        {"1500 strips", &AnalyseWith<FileTIFAnalyser>, manyStrips, true, 1, 60, 20000 + 1500},
        {"big-endian", &AnalyseWith<FileTIFAnalyser>, TwoStrips(true), true, 1, 60, 450},
        {"directory last", &AnalyseWith<FileTIFAnalyser>, dirLast, true, 1, 60, 1008 + 2 + 24 + 4},
        {"value last", &AnalyseWith<FileTIFAnalyser>, valueLast, true, 1, 60, 2040},
        // 32-bit sums would wrap to a few bytes here.
        {"strip past 4 GiB", &AnalyseWith<FileTIFAnalyser>,
         Tiff(false, 8, {{273, 4, 1, 0xFFFFFF00}, {279, 4, 1, 0x200}}), true, 1, 60, 0x100000100},
        {"tiles, no strips", &AnalyseWith<FileTIFAnalyser>,
         Tiff(false, 8, {{324, 4, 1, 100}, {325, 4, 1, 50}}), true, 0, 0, 0},
        {"directory inside the header", &AnalyseWith<FileTIFAnalyser>, Tiff(false, 4, {}), true, 0, 0, 0},
        {"directory past the device", &AnalyseWith<FileTIFAnalyser>,
         [] {
             // TwoStrips with its directory offset moved to 0x100000, far past the 512-byte
             // buffer.
             Bytes b = TwoStrips(false);
             PutLe32(b, 4, 0x100000);
             return b;
         }(),
         true, 0, 0, 0},
        {"other mark", &AnalyseWith<FileTIFAnalyser>, ToBytes("II+\0"), false, 0, 0, 0},
    };
    for (const Expect& c : cases) Check(c);
}

}  // namespace
}  // namespace keldrin::test
