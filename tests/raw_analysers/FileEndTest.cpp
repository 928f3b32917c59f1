// Where the kinds whose end is only found in their data end when noise, text or the end of the
// source follows them, and the check result each walk gives.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/raw/analysers/FileGIFAnalyser.h"
#include "engine/raw/analysers/FileGZAnalyser.h"
#include "engine/raw/analysers/FileJPGAnalyser.h"
#include "engine/raw/analysers/FileMP3Analyser.h"
#include "engine/raw/analysers/FilePDFAnalyser.h"
#include "engine/raw/analysers/FilePNGAnalyser.h"
#include "engine/raw/analysers/FileRTFAnalyser.h"
#include "engine/raw/analysers/FileZIPAnalyser.h"
#include "tests/raw_analysers/AnalyserTestSupport.h"

namespace keldrin::test {
namespace {

Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

Bytes Noise(size_t count, uint32_t seed = 5) {
    Bytes out;
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        out.push_back(static_cast<uint8_t>(seed >> 16));
    }
    return out;
}

Bytes Cut(Bytes b, size_t length) {
    b.resize(length);
    return b;
}

Bytes Join(Bytes a, const Bytes& b) {
    Append(a, b);
    return a;
}

// "hello hello hello, small gzip!!\n", 43 bytes with its header and trailer.
const Bytes kGzip =
    FromHex("1f8b0800000000000203cb48cdc9c957c840903a0ac5b98939390ae95599058a8a5c00a333048220000000");

Bytes GzipWithBadCrc() {
    Bytes b = kGzip;
    b[b.size() - 8] ^= 0x55;
    return b;
}

void PutChunk(Bytes& png, const char* type, const Bytes& data) {
    Bytes chunk(4);
    PutBe32(chunk, 0, static_cast<uint32_t>(data.size()));
    AppendText(chunk, type);
    Append(chunk, data);
    chunk.resize(chunk.size() + 4);
    SealPngChunk(chunk);
    Append(png, chunk);
}

Bytes Png(bool badCrc) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header(13, 0);
    PutBe32(header, 0, 1);
    PutBe32(header, 4, 1);
    header[8] = 8;
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", Noise(700, 9));
    if (badCrc) png[png.size() - 1] ^= 1;
    PutChunk(png, "IEND", {});
    return png;
}

// Entropy-coded bytes: 0xFF is always followed by a stuffed zero.
Bytes Entropy(size_t count, uint32_t seed) {
    Bytes out;
    for (uint8_t b : Noise(count, seed)) {
        out.push_back(b);
        if (b == 0xFF) out.push_back(0);
    }
    return out;
}

void Segment(Bytes& jpg, uint8_t code, const Bytes& body) {
    jpg.push_back(0xFF);
    jpg.push_back(code);
    jpg.push_back(static_cast<uint8_t>((body.size() + 2) >> 8));
    jpg.push_back(static_cast<uint8_t>(body.size() + 2));
    Append(jpg, body);
}

// A JFIF file with an end-of-image marker inside an APP1 thumbnail; progressive: two scans with
// tables between them and restart markers inside the data.
Bytes Jpeg(bool progressive) {
    Bytes jpg = {0xFF, 0xD8};
    Bytes app0 = ToBytes("JFIF");
    app0.resize(14, 0);
    Segment(jpg, 0xE0, app0);
    Segment(jpg, 0xE1, {0xFF, 0xD8, 0xFF, 0xD9, 1, 2});
    Segment(jpg, progressive ? 0xC2 : 0xC0, {8, 0, 16, 0, 16, 1, 1, 0x11, 0});
    Segment(jpg, 0xC4, Bytes(20, 1));
    const int scans = progressive ? 2 : 1;
    for (int i = 0; i < scans; ++i) {
        Segment(jpg, 0xDA, {1, 1, 0, 0, 63, 0});
        Append(jpg, Entropy(3000, 20 + i));
        Append(jpg, {0xFF, 0xD0});  // a restart marker
        Append(jpg, Entropy(500, 30 + i));
        if (progressive && i == 0) Segment(jpg, 0xC4, Bytes(20, 2));
    }
    Append(jpg, {0xFF, 0xD9});
    return jpg;
}

// A baseline file whose one scan holds the given restart markers between pieces of data.
Bytes JpegRestarts(const Bytes& restarts) {
    Bytes jpg = {0xFF, 0xD8};
    Bytes app0 = ToBytes("JFIF");
    app0.resize(14, 0);
    Segment(jpg, 0xE0, app0);
    Segment(jpg, 0xC0, {8, 0, 16, 0, 16, 1, 1, 0x11, 0});
    Segment(jpg, 0xDA, {1, 1, 0, 0, 63, 0});
    uint32_t seed = 50;
    for (uint8_t marker : restarts) {
        Append(jpg, Entropy(200, ++seed));
        Append(jpg, {0xFF, marker});
    }
    Append(jpg, Entropy(200, ++seed));
    Append(jpg, {0xFF, 0xD9});
    return jpg;
}

const Bytes kPdf = ToBytes(
    "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\nxref\n0 2\n0000000000 65535 f \n"
    "0000000009 00000 n \ntrailer\n<< /Size 2 /Root 1 0 R >>\nstartxref\n45\n%%EOF\r\n");
const Bytes kPdfUpdate = ToBytes(
    "2 0 obj\n<< >>\nendobj\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< /Prev 45 "
    ">>\nstartxref\n169\n%%EOF\n");

Bytes Zip(bool descriptor) {
    // "ab\n" deflated
    const Bytes deflated = {0x4B, 0x4C, 0xE2, 0x02, 0x00};
    const uint32_t crc = 0x014A983E;  // CRC-32 of "ab\n"
    Bytes local(30, 0);
    PutLe32(local, 0, 0x04034B50);
    PutLe16(local, 4, 20);
    PutLe16(local, 6, descriptor ? 8 : 0);
    PutLe16(local, 8, 8);
    if (!descriptor) {
        PutLe32(local, 14, crc);
        PutLe32(local, 18, static_cast<uint32_t>(deflated.size()));
        PutLe32(local, 22, 3);
    }
    PutLe16(local, 26, 1);
    Bytes zip = Join(local, ToBytes("a"));
    Append(zip, deflated);
    if (descriptor) {
        Bytes d(16, 0);
        PutLe32(d, 0, 0x08074B50);
        PutLe32(d, 4, crc);
        PutLe32(d, 8, static_cast<uint32_t>(deflated.size()));
        PutLe32(d, 12, 3);
        Append(zip, d);
    }
    const size_t central = zip.size();
    Bytes c(46, 0);
    PutLe32(c, 0, 0x02014B50);
    PutLe16(c, 10, 8);
    PutLe32(c, 16, crc);
    PutLe32(c, 20, static_cast<uint32_t>(deflated.size()));
    PutLe32(c, 24, 3);
    PutLe16(c, 28, 1);
    Append(zip, c);
    Append(zip, ToBytes("a"));
    Bytes end(22, 0);
    PutLe32(end, 0, 0x06054B50);
    PutLe16(end, 8, 1);
    PutLe16(end, 10, 1);
    PutLe32(end, 12, static_cast<uint32_t>(zip.size() - central));
    PutLe32(end, 16, static_cast<uint32_t>(central));
    Append(zip, end);
    return zip;
}

// MPEG-1 layer III frames at 32 kbit/s and 32 kHz: 144 bytes each, three to a sector.
Bytes Mp3Frames(int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        Bytes frame = Noise(144, 40 + i);
        PutBe32(frame, 0, 0xFFFB1800 | 0xC4);
        Append(out, frame);
    }
    return out;
}

// SOI, a JFIF APP0, then an APP1 of 2000 bytes of tags (to 2022), then the rest of a JPEG.
Bytes JpegWithLongApp1() {
    const Bytes plain = Jpeg(false);
    Bytes jpg(plain.begin(), plain.begin() + 20);
    Segment(jpg, 0xE1, Join(ToBytes("Exif"), Bytes(1994, 0x41)));
    jpg.insert(jpg.end(), plain.begin() + 20, plain.end());
    return jpg;
}

struct EndCase {
    const char* name;
    std::function<std::unique_ptr<IRawFileAnalyser>()> make;
    Bytes file;
    Bytes after;   // what lies between the file and the end of the source
    int64_t size;  // -1: the file's own length; -2: up to the end of the source
    uint8_t check;
};

template <class A>
std::unique_ptr<IRawFileAnalyser> Make() {
    return std::make_unique<A>();
}

using FileEndTest = AnalyserTest;

TEST_F(FileEndTest, EndsAfterNoiseTextAndAtTheSourceEnd) {
    const Bytes text = ToBytes("} more text {\\rtf1 %%EOF 1 0 obj IEND \xFF\xD9 PK\x05\x06 and so on\n");
    const int64_t kOwn = -1, kToEnd = -2;
    const EndCase cases[] = {
        {"43-byte gzip, noise after", Make<FileGZAnalyser>, kGzip, Noise(3000), kOwn, kRawWhole},
        {"43-byte gzip, text after", Make<FileGZAnalyser>, kGzip, text, kOwn, kRawWhole},
        {"43-byte gzip at the source end", Make<FileGZAnalyser>, kGzip, {}, kOwn, kRawWhole},
        {"two gzip members", Make<FileGZAnalyser>, Join(kGzip, kGzip), Noise(600), kOwn, kRawWhole},
        {"gzip whose CRC fails", Make<FileGZAnalyser>, GzipWithBadCrc(), Noise(600), kOwn, kRawTruncated},
        {"gzip cut short", Make<FileGZAnalyser>, Cut(kGzip, 30), Noise(1000), 34, kRawTruncated},
        {"JPEG cut at a sector's end by the source end",
         Make<FileJPGAnalyser>,
         Cut(Jpeg(false), 1024),
         {},
         kOwn,
         kRawTruncated},
        {"PNG, noise after", Make<FilePNGAnalyser>, Png(false), Noise(900), kOwn, kRawWhole},
        {"PNG whose data CRC fails", Make<FilePNGAnalyser>, Png(true), Noise(900), 8 + 25 + 712,
         kRawTruncated},
        {"PNG cut by the source end", Make<FilePNGAnalyser>, Cut(Png(false), 400), {}, kToEnd, kRawTruncated},
        {"baseline JPEG, noise after", Make<FileJPGAnalyser>, Jpeg(false), Noise(900), kOwn, kRawWhole},
        // Cut inside a long APP1 segment: kept up to where the segment says the next marker stands.
        {"JPEG cut in its header segments", Make<FileJPGAnalyser>, Cut(JpegWithLongApp1(), 1024), Noise(3000),
         2022, kRawTruncated},
        {"progressive JPEG, text after", Make<FileJPGAnalyser>, Jpeg(true), text, kOwn, kRawWhole},
        {"JPEG at the source end", Make<FileJPGAnalyser>, Jpeg(true), {}, kOwn, kRawWhole},
        // Restart markers out of their order: data of something else stand inside the scan.
        {"JPEG whose restarts skip one", Make<FileJPGAnalyser>, JpegRestarts({0xD0, 0xD1, 0xD3}), Noise(700),
         kOwn, kRawTruncated},
        {"JPEG whose restarts count on", Make<FileJPGAnalyser>,
         JpegRestarts({0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD0}), Noise(700), kOwn, kRawWhole},
        {"JPEG cut by the source end",
         Make<FileJPGAnalyser>,
         Cut(Jpeg(true), 4000),
         {},
         kToEnd,
         kRawTruncated},
        {"PDF, text after", Make<FilePDFAnalyser>, kPdf, text, kOwn, kRawWhole},
        {"PDF with an update, noise after", Make<FilePDFAnalyser>, Join(kPdf, kPdfUpdate), Noise(700), kOwn,
         kRawWhole},
        {"RTF, text after", Make<FileRTFAnalyser>, ToBytes("{\\rtf1 {\\b bold} \\{x\\}}\r\n"), text, kOwn,
         kRawWhole},
        {"RTF cut by a zero", Make<FileRTFAnalyser>, ToBytes("{\\rtf1 {\\b bold"), Bytes(3, 0), 15,
         kRawTruncated},
        {"GIF, text after", Make<FileGIFAnalyser>,
         Join(ToBytes("GIF89a"),
              {1, 0, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 1, 0, 0x3B}),
         text, kOwn, kRawWhole},
        {"ZIP, noise after", Make<FileZIPAnalyser>, Zip(false), Noise(900), kOwn, kRawWhole},
        {"ZIP with data descriptors, text after", Make<FileZIPAnalyser>, Zip(true), text, kOwn, kRawWhole},
        {"MP3 frames without a tag, noise after", Make<FileMP3Analyser>, Mp3Frames(12), Noise(900), kOwn,
         kRawCheckNone},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data = Join(c.file, c.after);
        const std::unique_ptr<IRawFileAnalyser> analyser = c.make();
        const Outcome out = Analyse(*analyser, data, 0);
        ASSERT_TRUE(out.recognised);
        ASSERT_EQ(out.answer, 1);
        const int64_t toEnd = static_cast<int64_t>((data.size() + 511) / 512 * 512);
        EXPECT_EQ(out.size, c.size == kOwn     ? static_cast<int64_t>(c.file.size())
                            : c.size == kToEnd ? toEnd
                                               : c.size);
        EXPECT_EQ(out.check, c.check);
    }
}

// Sectors in the middle of a stream of frames are no file's start, though they begin with a frame.
TEST_F(FileEndTest, Mp3FramesInsideAStreamAreNoStart) {
    const Bytes frames = Mp3Frames(40);  // frame 32 begins at 4608, sector 9 of the stream
    MemoryDevice device(2 + 12 + 2);
    device.Put(2 * 512, frames.data(), frames.size());
    FileMP3Analyser analyser;
    CRawFileInfo candidate;
    const uint8_t* inside = device.bytes.data() + (2 + 9) * 512;
    ASSERT_EQ(analyser.CheckSignature(inside, candidate), 1);
    candidate.startSector = 2 + 9;
    EXPECT_EQ(analyser.FindFileSize(candidate, &device), 0);
}

// A PNG whose image data come in three chunks: 33 + 12 + 979 ends the first at byte 1024, a
// sector boundary; the second holds sectors 3 to 8 of the file.
Bytes ThreeChunkPng() {
    Bytes png = Png(false);
    png.resize(33);
    PutChunk(png, "IDAT", Noise(979, 11));
    PutChunk(png, "IDAT", Noise(3000, 12));
    PutChunk(png, "IDAT", Noise(500, 13));
    PutChunk(png, "IEND", {});
    return png;
}

// A PNG cut on a sector boundary with noise between its two pieces is joined again when the chunk
// CRCs hold across the join, and only then.
TEST_F(FileEndTest, PngInTwoPiecesIsJoined) {
    const Bytes png = ThreeChunkPng();
    struct JoinCase {
        const char* name;
        int64_t split;  // sectors in the first piece; 0: one piece
        int64_t gap;
        int64_t flip;  // a byte of the second piece changed (its offset in the file); -1: none
        int64_t size;  // -1: the file's own length
        uint8_t check;
        int64_t decoyGap;  // a chunk header placed where a shorter gap would want one; 0: none
    };
    const JoinCase cases[] = {
        {"no gap", 0, 0, -1, -1, kRawWhole, 0},
        {"one sector of noise", 4, 1, -1, -1, kRawWhole, 0},
        {"a gap near the bound", 5, 2000, -1, -1, kRawWhole, 0},
        {"cut near the chunk's end", 7, 7, -1, -1, kRawWhole, 0},
        {"cut in the last chunk before IEND", 8, 3, -1, -1, kRawWhole, 0},
        {"cut between two chunks", 2, 30, -1, -1, kRawWhole, 0},
        {"a chunk header on the way, of no continuation", 6, 40, -1, -1, kRawWhole, 12},
        // The second piece's chunk fails its CRC there: no join, and the file is cut where its
        // broken chunk says it ends.
        {"second piece damaged", 4, 9, 2500, 1024 + 12 + 3000, kRawTruncated, 0},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t first = c.split > 0 ? c.split * 512 : static_cast<int64_t>(png.size());
        const int64_t sectors = (static_cast<int64_t>(png.size()) + 511) / 512 + c.gap + 4;
        Bytes image = Noise(static_cast<size_t>(sectors * 512), 77);
        std::copy(png.begin(), png.begin() + first, image.begin());
        const int64_t second = first + c.gap * 512;
        std::copy(png.begin() + first, png.end(), image.begin() + second);
        if (c.flip >= 0) image[static_cast<size_t>(c.flip + c.gap * 512)] ^= 0x20;
        if (c.decoyGap > 0) {
            // Where a gap of decoyGap sectors would put the chunk after the broken one.
            const size_t at = static_cast<size_t>(1024 + 12 + 3000 + c.decoyGap * 512);
            const Bytes header = {0, 0, 1, 0, 'I', 'D', 'A', 'T'};
            std::copy(header.begin(), header.end(), image.begin() + at);
        }
        MemoryDevice device(image);
        FilePNGAnalyser analyser;
        CRawFileInfo candidate;
        ASSERT_EQ(analyser.CheckSignature(image.data(), candidate), 1);
        ASSERT_EQ(analyser.FindFileSize(candidate, &device), 1);
        EXPECT_EQ(candidate.size, c.size < 0 ? static_cast<int64_t>(png.size()) : c.size);
        EXPECT_EQ(candidate.check, c.check);
        const bool joined = c.check == kRawWhole && c.split > 0;
        EXPECT_EQ(candidate.firstRunSectors, joined ? c.split : 0);
        EXPECT_EQ(candidate.gapSectors, joined ? c.gap : 0);
    }
}

// Words with numbers: deflate makes Huffman blocks of them, which noise read in their place breaks.
Bytes Deflated(size_t words, uint32_t seed) {
    std::string text;
    for (size_t i = 0; i < words; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += "w" + std::to_string((seed >> 16) % 5000) + (i % 12 == 11 ? "\n" : " ");
    }
    uLongf length = compressBound(static_cast<uLong>(text.size()));
    Bytes out(length);
    compress2(out.data(), &length, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), 6);
    out.resize(length);
    return out;
}

// A PDF of seven objects: a plain one of 1500 bytes of text, a deflated stream with an indirect
// length, a stored stream of 2000 bytes, then its cross-reference table. offsets gets where each
// object begins, then where the table does.
Bytes SplitTestPdf(std::vector<size_t>& offsets) {
    Bytes pdf = ToBytes("%PDF-1.4\n");
    const Bytes deflated = Deflated(4000, 41);
    const std::string text(1500, 'x');
    const std::vector<Bytes> bodies = {
        ToBytes("<< /Type /Catalog /Pages 2 0 R >>"),
        ToBytes("<< /Type /Pages /Kids [] /Count 0 /Note (" + text + ") >>"),
        Join(Join(ToBytes("<< /Length 4 0 R /Filter /FlateDecode >>\nstream\n"), deflated),
             ToBytes("\nendstream")),
        ToBytes(std::to_string(deflated.size())),
        Join(Join(ToBytes("<< /Length 2000 >>\nstream\n"), Noise(2000, 43)), ToBytes("\nendstream")),
        ToBytes("<< /Filter [/FlateDecode] /Length " + std::to_string(deflated.size()) + " >>\nstream\r\n"),
        ToBytes("(end)"),
    };
    offsets.clear();
    for (size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(pdf.size());
        AppendText(pdf, std::to_string(i + 1) + " 0 obj\n");
        Append(pdf, bodies[i]);
        if (i == 5) Append(pdf, Join(deflated, ToBytes("\r\nendstream")));
        AppendText(pdf, "\nendobj\n");
    }
    const size_t table = pdf.size();
    AppendText(pdf, "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n");
    for (const size_t offset : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        AppendText(pdf, entry);
    }
    offsets.push_back(table);
    AppendText(pdf, "trailer\n<< /Size 8 /Root 1 0 R >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n");
    return pdf;
}

// A PDF cut on a sector boundary with noise between its pieces is joined where its table stands
// after the place the trailer names: only when every object stands where the table says and the
// object over the cut reads whole across it, at exactly one cut.
TEST_F(FileEndTest, PdfInTwoPiecesIsJoined) {
    std::vector<size_t> at;
    const Bytes pdf = SplitTestPdf(at);
    const int64_t length = static_cast<int64_t>(pdf.size());
    struct JoinCase {
        const char* name;
        int64_t split;  // sectors in the first piece; 0: one piece
        int64_t gap;
        int64_t flip;  // a byte of the file changed (its offset in the file); -1: none
        bool joined;
        int64_t decoyGap;  // "xref" placed in the gap where a shorter gap would put the table; 0: none
    };
    const int64_t inStream = static_cast<int64_t>(at[2] + 900) / 512;
    const JoinCase cases[] = {
        {"one piece", 0, 0, -1, false, 0},
        {"cut inside a deflated stream", inStream, 3, -1, true, 0},
        {"a gap near the bound", inStream, 2000, -1, true, 0},
        {"cut inside a plain object of text", static_cast<int64_t>(at[1] + 700) / 512, 12, -1, true, 0},
        {"cut inside a stream of the last object with a direct length",
         static_cast<int64_t>(at[5] + 600) / 512, 5, -1, true, 0},
        {"a decoy table in the gap", inStream, 200, -1, true, 100},
        // A stored stream reads the same whichever sector of it the cut is on.
        {"cut inside a stored stream: the cut is not known", static_cast<int64_t>(at[4] + 900) / 512, 6, -1,
         false, 0},
        {"second piece damaged", inStream, 9, static_cast<int64_t>(at[2] + 1700), false, 0},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t first = c.split > 0 ? c.split * 512 : length;
        const int64_t sectors = (length + 511) / 512 + c.gap + 4;
        Bytes image = Noise(static_cast<size_t>(sectors * 512), 79);
        std::copy(pdf.begin(), pdf.begin() + first, image.begin());
        std::copy(pdf.begin() + first, pdf.end(), image.begin() + first + c.gap * 512);
        if (c.flip >= 0) image[static_cast<size_t>(c.flip + c.gap * 512)] ^= 0x20;
        if (c.decoyGap > 0) {
            const Bytes decoy = ToBytes("xref\n0 1\n");
            std::copy(decoy.begin(), decoy.end(),
                      image.begin() + static_cast<int64_t>(at.back()) + c.decoyGap * 512);
        }
        MemoryDevice device(image);
        FilePDFAnalyser analyser;
        CRawFileInfo candidate;
        ASSERT_EQ(analyser.CheckSignature(image.data(), candidate), 1);
        ASSERT_EQ(analyser.FindFileSize(candidate, &device), 1);
        if (c.joined || c.split == 0) {
            EXPECT_EQ(candidate.size, length);
            EXPECT_EQ(candidate.check, kRawWhole);
        } else {
            // Left as found: up to its end marker, the gap included, unchecked.
            EXPECT_EQ(candidate.size, length + c.gap * 512);
            EXPECT_EQ(candidate.check, kRawCheckNone);
        }
        EXPECT_EQ(candidate.firstRunSectors, c.joined ? c.split : 0);
        EXPECT_EQ(candidate.gapSectors, c.joined ? c.gap : 0);
    }
}

// A GIF of one 64x64 image whose LZW codes are all literals, 9 bits wide (a clear code every 250
// keeps them so), in sub-blocks of blockLength bytes but the last.
Bytes LiteralGif(uint8_t blockLength) {
    Bytes gif = ToBytes("GIF89a");
    Append(gif, {64, 0, 64, 0, 0xF7, 0, 0});  // a global table of 256 colours
    Append(gif, Noise(768, 51));
    Append(gif, {',', 0, 0, 0, 0, 64, 0, 64, 0, 0, 8});
    Bytes codes;
    uint32_t bits = 0, count = 0;
    auto put = [&](uint32_t code) {
        bits |= code << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8) codes.push_back(static_cast<uint8_t>(bits));
    };
    const Bytes pixels = Noise(64 * 64, 53);
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % 250 == 0) put(256);
        put(pixels[i]);
    }
    put(257);
    if (count > 0) codes.push_back(static_cast<uint8_t>(bits));
    for (size_t at = 0; at < codes.size(); at += blockLength) {
        const size_t length = std::min<size_t>(blockLength, codes.size() - at);
        gif.push_back(static_cast<uint8_t>(length));
        gif.insert(gif.end(), codes.begin() + static_cast<int64_t>(at),
                   codes.begin() + static_cast<int64_t>(at + length));
    }
    Append(gif, {0, ';'});
    return gif;
}

// A GIF cut on a sector boundary inside its image data with noise between its pieces is joined
// where its sub-blocks go on in step and the whole decodes in giflib; otherwise it is cut where
// its blocks break.
TEST_F(FileEndTest, GifInTwoPiecesIsJoined) {
    struct JoinCase {
        const char* name;
        uint8_t blockLength;
        int64_t split;  // sectors in the first piece; 0: one piece
        int64_t gap;
        int64_t flip;  // a byte of the file changed (its offset in the file); -1: none
        bool secondPieceLost;
        uint8_t check;
    };
    const JoinCase cases[] = {
        {"one piece", 255, 0, 0, -1, false, kRawWhole},
        {"one piece of 254-byte blocks", 254, 0, 0, -1, false, kRawWhole},
        {"cut inside the data", 255, 5, 3, -1, false, kRawWhole},
        {"a gap near the bound", 255, 4, 2000, -1, false, kRawWhole},
        {"254-byte blocks", 254, 6, 17, -1, false, kRawWhole},
        {"the second piece lost", 255, 5, 3, -1, true, kRawTruncated},
        // A block length of the second piece changed: its blocks are out of step, no join.
        {"second piece damaged", 255, 5, 3, 13 + 768 + 11 + 256 * 12, false, kRawTruncated},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes gif = LiteralGif(c.blockLength);
        const int64_t length = static_cast<int64_t>(gif.size());
        const int64_t first = c.split > 0 ? c.split * 512 : length;
        const int64_t sectors = (length + 511) / 512 + c.gap + 4;
        Bytes image = Noise(static_cast<size_t>(sectors * 512), 81);
        std::copy(gif.begin(), gif.begin() + first, image.begin());
        if (!c.secondPieceLost)
            std::copy(gif.begin() + first, gif.end(), image.begin() + first + c.gap * 512);
        if (c.flip >= 0) image[static_cast<size_t>(c.flip + c.gap * 512)] ^= 0x40;
        MemoryDevice device(image);
        FileGIFAnalyser analyser;
        CRawFileInfo candidate;
        ASSERT_EQ(analyser.CheckSignature(image.data(), candidate), 1);
        ASSERT_EQ(analyser.FindFileSize(candidate, &device), 1);
        EXPECT_EQ(candidate.check, c.check);
        const bool joined = c.check == kRawWhole && c.split > 0;
        if (c.check == kRawWhole) {
            EXPECT_EQ(candidate.size, length);
        } else {
            // Cut within a block of where the data break.
            EXPECT_GT(candidate.size, first);
            EXPECT_LE(candidate.size, first + 256);
        }
        EXPECT_EQ(candidate.firstRunSectors, joined ? c.split : 0);
        EXPECT_EQ(candidate.gapSectors, joined ? c.gap : 0);
    }
}

}  // namespace
}  // namespace keldrin::test
