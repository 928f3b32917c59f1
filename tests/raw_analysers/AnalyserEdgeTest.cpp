/*
 * Edge cases for eight signature analysers. Each test builds a small image byte by byte and hands
 * it to Analyse. Analyse places the image at sector 2 of a memory device and calls CheckSignature,
 * then calls FindFileSize only when the header left the size at zero. The test then compares
 * recognition, the undecided answer 0, the kind code and the size. The EdgeTest fixture saves the
 * raw settings and reinstalls the built-in factory around each test, so the maxFileSize that
 * HostileWalksStopAtTheBounds lowers does not leak. Helpers such as Jpeg, Zip and Compound build
 * one well-formed image, which the tests then damage in place.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/raw/analysers/FileBMPAnalyser.h"
#include "engine/raw/analysers/FileGIFAnalyser.h"
#include "engine/raw/analysers/FileJPGAnalyser.h"
#include "engine/raw/analysers/FileOLEAnalyser.h"
#include "engine/raw/analysers/FilePDFAnalyser.h"
#include "engine/raw/analysers/FilePNGAnalyser.h"
#include "engine/raw/analysers/FileRIFFAnalyser.h"
#include "engine/raw/analysers/FileZIPAnalyser.h"
#include "tests/raw_analysers/AnalyserTestSupport.h"

namespace keldrin::test {
namespace {

using EdgeTest = AnalyserTest;

// A JPEG: SOI, an APPn with tag, a frame of `components`, a scan, some data, EOI.
Bytes Jpeg(uint8_t app, const std::string& tag, uint8_t frameCode, uint8_t components) {
    // SOI comes first, then the APPn marker and its length 0x10, which counts its own two bytes,
    // so the four-byte tag lands at offsets 6 to 9.
    Bytes b = {0xFF, 0xD8, 0xFF, app, 0x00, 0x10};
    AppendText(b, tag);
    b.resize(2 + 2 + 0x10, 0);  // the APPn segment: marker and 16 bytes
    // The frame segment starts at offset 20 with length 0x11, precision 8, 16 by 16 pixels and
    // then the component count. The ten bytes appended here are the marker plus the first 8 of the
    // 17 counted bytes, and the resize below pads the other 9.
    Append(b, {0xFF, frameCode, 0x00, 0x11, 8, 0x00, 0x10, 0x00, 0x10, components});
    b.resize(b.size() + 0x11 - 8, 0);
    // The scan header starts at offset 39 with length 0x0C: the marker and 3 counted bytes go
    // here, and the other 9 follow as zeros.
    Append(b, {0xFF, 0xDA, 0x00, 0x0C, components});
    b.resize(b.size() + 0x0C - 3, 0);
    // The entropy-coded data hold a stuffed FF 00 pair, which must not be read as a marker, and
    // then EOI comes. The whole image is 20 + 19 + 14 + 7 = 60 bytes.
    Append(b, {0x12, 0xFF, 0x00, 0x34, 0x56, 0xFF, 0xD9});
    return b;
}

// Frame codes C0, C2 and C3 are all expected to be walked to EOI, whether the tag is JFIF or Exif
// and whether there are 3 or 4 components, so the size is the whole 60 bytes. A C4 segment where
// the frame should be is still accepted by CheckSignature but leaves the size undecided. An APPn
// byte of 0x00 is refused outright, while an APP0 with an unknown tag is accepted.
TEST_F(EdgeTest, JpegWalkFollowsItsVariant) {
    struct Case {
        const char* name;
        Bytes data;
        bool recognised;
        int answer;
    };
    const Bytes exif4 = Jpeg(0xE1, "Exif", 0xC0, 4);
    const Case cases[] = {
        {"Exif, 4 components", exif4, true, 1},
        {"JFIF, 3 components", Jpeg(0xE0, "JFIF", 0xC0, 3), true, 1},
        {"JFIF, 4 components", Jpeg(0xE0, "JFIF", 0xC0, 4), true, 1},
        {"progressive", Jpeg(0xE1, "Exif", 0xC2, 3), true, 1},
        {"lossless", Jpeg(0xE1, "Exif", 0xC3, 3), true, 1},
        {"a table where the frame must be", Jpeg(0xE1, "Exif", 0xC4, 3), true, 0},
        {"APP0 without tag", Jpeg(0xE0, "ABCD", 0xC0, 3), true, 1},
        {"no segment after the start", Jpeg(0x00, "JFIF", 0xC0, 3), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileJPGAnalyser jpg;
        const Outcome out = Analyse(jpg, c.data);
        EXPECT_EQ(out.recognised, c.recognised);
        EXPECT_EQ(out.answer, c.answer);
        // Kind and size only carry meaning once the size was decided, so they are checked only for
        // answer 1.
        if (out.answer == 1) {
            EXPECT_EQ(out.type, 33);
            EXPECT_EQ(out.size, static_cast<int64_t>(c.data.size()));
        }
    }
}

// Two FF fill bytes are inserted at offset 20, right before the frame marker. The walk must step
// over them to reach the frame.
TEST_F(EdgeTest, JpegFillBytesBeforeAMarkerAreSkipped) {
    Bytes b = Jpeg(0xE1, "Exif", 0xC0, 3);
    b.insert(b.begin() + 20, {0xFF, 0xFF});  // before the frame marker
    FileJPGAnalyser jpg;
    const Outcome out = Analyse(jpg, b);
    EXPECT_EQ(out.answer, 1);
    // The expected size is the enlarged 62 bytes, so the fill bytes count as part of the file.
    EXPECT_EQ(out.size, static_cast<int64_t>(b.size()));
}

// The base document one is 9 + 5 + 6 = 20 bytes, and the incremental update adds 8 + 6 + 7 + 6 =
// 27, giving 47. A later %%EOF after plain text, or a following %PDF header, is expected to leave
// the size at 20. The Illustrator text is 9 + 15 + 7 = 31 bytes with kind 5. With no %%EOF, the 15
// bytes fill one sector of a device of 2 + 1 + 4 sectors, and the size runs from sector 2 to the
// device end, 5 * 512.
TEST_F(EdgeTest, PdfIsSizedToTheLastEndMarkOrTheNextDocument) {
    struct Case {
        const char* name;
        std::string text;
        int64_t size;
        int32_t type;
    };
    const std::string one = "%PDF-1.4\nbody\n%%EOF\n";
    const Case cases[] = {
        {"single", one, 20, 46},
        {"incremental update", one + "3 0 obj\n<< >>\nendobj\n%%EOF\n", 47, 46},
        {"text after the end mark", one + "more text\n%%EOF\n", 20, 46},
        {"another document follows", one + "%PDF-1.5\n", 20, 46},
        {"illustrator", "%PDF-1.4\n%!PS-Adobe-3.0\n%%EOF\r\n", 31, 5},
        // Cut by the end of the source: up to there.
        {"no end before the data end", "%PDF-1.4\nno end", 5 * 512, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilePDFAnalyser pdf;
        const Outcome out = Analyse(pdf, ToBytes(c.text));
        ASSERT_TRUE(out.recognised);
        EXPECT_EQ(out.size, c.size);
        if (c.size) {
            EXPECT_EQ(out.type, c.type);
        }
    }
}

// One stored member "a.txt" with content, its central entry with an extra field and a comment,
// and the end record with a comment.
Bytes Zip() {
    Bytes local(30, 0);
    PutLe32(local, 0, 0x04034B50);
    PutLe32(local, 18, 5);
    PutLe16(local, 26, 5);
    AppendText(local, "a.txt");
    AppendText(local, "hello");
    Bytes central(46, 0);
    PutLe32(central, 0, 0x02014B50);
    PutLe16(central, 28, 5);
    PutLe16(central, 30, 4);
    PutLe16(central, 32, 7);
    AppendText(central, "a.txt");
    Append(central, {0xCA, 0xFE, 0, 0});
    AppendText(central, "comment");
    Bytes end(22, 0);
    PutLe32(end, 0, 0x06054B50);
    PutLe16(end, 20, 3);
    AppendText(end, "bye");
    Bytes zip = local;
    Append(zip, central);
    Append(zip, end);
    return zip;
}

// A second copy placed right after the first still gives 127, because the size ends with the first
// archive's end-record comment. Writing 100 into the method field at offset 8 leaves the size
// undecided. Cutting the archive after the central entry, at 40 + 62 = 102 bytes, is expected to
// size it to exactly that.
TEST_F(EdgeTest, ZipIsSizedThroughItsEndRecordAndComment) {
    const Bytes zip = Zip();
    Bytes twoZips = zip;
    Append(twoZips, zip);  // a second archive right after the first is not part of it
    Bytes badMethod = zip;
    PutLe16(badMethod, 8, 100);
    Bytes cut = zip;
    cut.resize(30 + 10 + 46 + 16);  // central entry complete, no end record

    FileZIPAnalyser analyser;
    EXPECT_EQ(Analyse(analyser, zip).size, static_cast<int64_t>(zip.size()));
    EXPECT_EQ(Analyse(analyser, twoZips).size, static_cast<int64_t>(zip.size()));
    EXPECT_EQ(Analyse(analyser, badMethod).answer, 0);
    EXPECT_EQ(Analyse(analyser, cut).size, 30 + 10 + 46 + 16);
}

// Each image is RIFF, a length field, the form and the first chunk id, padded to 24 bytes. The
// length 0x10 counts everything after the 8-byte RIFF header, so the size is 8 + 16 = 0x18. The
// cases show that form and chunk ids match regardless of case and that the first chunk id takes
// part in the choice: WAVE with data gives 55, not 63. CDR6 and a bare CMX1 also give 55.
TEST_F(EdgeTest, RiffFormTypeChoosesTheKind) {
    struct Case {
        const char* form;
        const char* chunk;
        int32_t type;
    };
    const Case cases[] = {
        {"WAVE", "fmt ", 63}, {"wave", "FMT ", 63}, {"AVI ", "LIST", 8},  {"ACON", "anih", 4},
        {"CARC", "vrsn", 13}, {"CSL2", "vrsn", 17}, {"CDR8", "vrsn", 11}, {"cdr8", "vrsn", 11},
        {"CDRC", "vrsn", 11}, {"CDR6", "vrsn", 55}, {"WAVE", "data", 55}, {"CMX1", "LIST", 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        Bytes b = ToBytes(std::string("RIFF") + "...." + c.form + c.chunk);
        b.resize(24, 0);
        PutLe32(b, 4, 0x10);
        FileRIFFAnalyser riff;
        const Outcome out = Analyse(riff, b);
        ASSERT_TRUE(out.recognised);
        EXPECT_EQ(out.type, c.type);
        EXPECT_EQ(out.size, 0x18);
    }
    // The length field is left as the four dots and only the kind is checked here. The marker text
    // after the LIST id turns a CMX1 form from 55 into 14.
    Bytes cmx = ToBytes("RIFF....CMX1LIST....{Corel Binary Meta File}");
    FileRIFFAnalyser riff;
    EXPECT_EQ(Analyse(riff, cmx).type, 14);
}

// The image is 54 bytes: BM, a stated file size of 54 at offset 2, and the DIB header length at
// 14. With 40 the size is taken from the header. A 12-byte header is refused, and so is a 124-byte
// header whose stated file size is 0.
TEST_F(EdgeTest, BmpNeedsItsHeaderAndStatedSize) {
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLe32(b, 2, 54);
    PutLe32(b, 14, 40);
    FileBMPAnalyser bmp;
    EXPECT_EQ(Analyse(bmp, b).size, 54);
    PutLe32(b, 14, 12);  // an OS/2 header
    EXPECT_FALSE(Analyse(bmp, b).recognised);
    PutLe32(b, 14, 124);
    PutLe32(b, 2, 0);
    EXPECT_FALSE(Analyse(bmp, b).recognised);
}

// A chunk is a big-endian length, the four-byte type, length zero data bytes and the CRC that
// SealPngChunk writes, so its buffer is 12 + length.
Bytes PngChunk(const char* type, uint32_t length) {
    Bytes c(12 + length, 0);
    PutBe32(c, 0, length);
    for (int i = 0; i < 4; ++i) c[4 + i] = static_cast<uint8_t>(type[i]);
    SealPngChunk(c);
    return c;
}

// IHDR takes 25 bytes, IDAT with 20 data bytes takes 32 and IEND takes 12, so whole is 8 + 25 + 32
// + 12 = 77 bytes. Each cut case below is expected to stop at 8 + 25 + 32 = 65, just after IDAT.
TEST_F(EdgeTest, PngChunkWalk) {
    Bytes head = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr = PngChunk("IHDR", 13);
    // Width 3 and height 2 go into IHDR's data, which starts 8 bytes into the chunk. The chunk is
    // resealed afterwards because its CRC covers these bytes.
    PutBe32(ihdr, 8, 3);
    PutBe32(ihdr, 12, 2);
    SealPngChunk(ihdr);
    Bytes whole = head;
    Append(whole, ihdr);
    Append(whole, PngChunk("IDAT", 20));
    Append(whole, PngChunk("IEND", 0));

    Bytes damaged = head;  // a too long chunk after IHDR and IDAT: the size reached
    Append(damaged, ihdr);
    Append(damaged, PngChunk("IDAT", 20));
    Bytes huge = PngChunk("zzzz", 0);
    // Only the length is changed, after sealing, so this chunk claims 0x2000000 bytes of data that
    // never follow.
    PutBe32(huge, 0, 0x2000000);
    Append(damaged, huge);

    Bytes noData = head;  // a too long chunk before IDAT: undecided
    Append(noData, ihdr);
    Append(noData, huge);

    Bytes strayed = head;  // zeros after the data: no chunk type, so the size reached
    Append(strayed, ihdr);
    Append(strayed, PngChunk("IDAT", 20));
    strayed.resize(strayed.size() + 40, 0);

    // Offsets 16 to 19 hold the IHDR width, coming after the 8-byte signature and the chunk's
    // 4-byte length and 4-byte type.
    Bytes zeroWidth = whole;
    for (size_t i = 16; i < 20; ++i) zeroWidth.at(i) = 0;  // the width

    Bytes badCrc = whole;  // data that are not the chunk's: cut after the chunk, known truncated
    // IDAT starts at 33, and offset 10 within it is its third data byte, so flipping one bit there
    // makes the stored CRC disagree.
    badCrc[8 + 25 + 10] ^= 1;

    FilePNGAnalyser png;
    const Outcome out = Analyse(png, whole);
    EXPECT_EQ(out.size, static_cast<int64_t>(whole.size()));
    // The intact image is marked whole, while the CRC mismatch is sized to the end of that chunk
    // and marked truncated.
    EXPECT_EQ(out.check, kRawWhole);
    const Outcome broken = Analyse(png, badCrc);
    EXPECT_EQ(broken.size, 8 + 25 + 32);
    EXPECT_EQ(broken.check, kRawTruncated);
    EXPECT_EQ(Analyse(png, damaged).size, 8 + 25 + 32);
    EXPECT_EQ(Analyse(png, strayed).size, 8 + 25 + 32);
    EXPECT_EQ(Analyse(png, noData).answer, 0);
    EXPECT_EQ(Analyse(png, zeroWidth).answer, 0);
}

// The layout is GIF89a, a 7-byte screen descriptor whose 0x80 flag adds 6 table bytes, an 8-byte
// graphic control extension, and a 15-byte image whose 2-byte sub-block ends in a zero. With the
// trailer, gif is 43 bytes.
TEST_F(EdgeTest, GifBlockWalkSkipsFewStrayBytes) {
    Bytes gif = ToBytes("GIF89a");
    Append(gif, {2, 0, 2, 0, 0x80, 0, 0});  // global table of 2 colours
    gif.resize(gif.size() + 6, 0x11);
    Append(gif, {'!', 0xF9, 4, 0, 0, 0, 0, 0});
    Append(gif, {',', 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 2, 0x4C, 0x01, 0});
    // Both copies are taken before the trailer is pushed, so each continues from the end of the
    // first image with 100 or 600 bytes of 0x55, a second image and the trailer. 100 stray bytes
    // are expected to be passed and counted, while 600 leave the size undecided.
    Bytes withStray = gif;
    Bytes tooMuchStray = gif;
    gif.push_back(';');
    withStray.resize(withStray.size() + 100, 0x55);
    Append(withStray, {',', 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 2, 0x4C, 0x01, 0, ';'});
    tooMuchStray.resize(tooMuchStray.size() + 600, 0x55);
    Append(tooMuchStray, {',', 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 2, 0x4C, 0x01, 0, ';'});

    FileGIFAnalyser analyser;
    EXPECT_EQ(Analyse(analyser, gif).size, static_cast<int64_t>(gif.size()));
    EXPECT_EQ(Analyse(analyser, withStray).size, static_cast<int64_t>(withStray.size()));
    EXPECT_EQ(Analyse(analyser, tooMuchStray).answer, 0);
}

// Headers whose walks never end by themselves: each stops at the maximal size or the data's end.
TEST_F(EdgeTest, HostileWalksStopAtTheBounds) {
    // The fixture restores this bound after the test. The GIF has no global table and opens a 21
    // FE extension followed only by 0xFF bytes, which form sub-blocks of 255 that never reach a
    // zero terminator. The JPEG repeats a DQT marker (FF DB) of length 2 and never reaches EOI.
    GetScanSettings().raw.maxFileSize = 64 * 1024;
    Bytes gif = ToBytes("GIF89a");  // sub-blocks of 0xFF bytes forever
    Append(gif, {1, 0, 1, 0, 0, 0, 0, '!', 0xFE});
    gif.resize(200 * 1024, 0xFF);
    Bytes jpg = {0xFF, 0xD8};  // empty tables forever
    while (jpg.size() < 200 * 1024) Append(jpg, {0xFF, 0xDB, 0x00, 0x02});
    Bytes zip = Zip();  // local headers with small lengths forever
    // Each repeated member is the first 40 bytes of Zip(): the local header, the name and the
    // content, with no central directory anywhere.
    Bytes member(zip.begin(), zip.begin() + 40);
    zip.clear();
    while (zip.size() < 200 * 1024) Append(zip, member);
    Bytes pdf = ToBytes("%PDF-1.4\n");
    while (pdf.size() < 200 * 1024) AppendText(pdf, "%%EOF\n");

    FileGIFAnalyser g;
    FileJPGAnalyser j;
    FileZIPAnalyser z;
    FilePDFAnalyser p;
    // padSectors 0 ends the device with the data. GIF and JPEG give no size. ZIP stops at the last
    // whole member within 64 KiB: 65536 / 40 rounds down to 1638 members, 65520 bytes. PDF is
    // decided, with a size that may pass the bound by one 6-byte %%EOF line.
    EXPECT_EQ(Analyse(g, gif, 0).answer, 0);
    EXPECT_EQ(Analyse(j, jpg, 0).answer, 0);
    EXPECT_EQ(Analyse(z, zip, 0).size, 64 * 1024 / 40 * 40);
    const Outcome pdfOut = Analyse(p, pdf, 0);
    EXPECT_EQ(pdfOut.answer, 1);
    EXPECT_LE(pdfOut.size, 64 * 1024 + 6);
}

// A compound file of three sectors: header, one FAT sector (sector 0), the directory (sector 1).
Bytes Compound(const std::vector<std::string>& names) {
    Bytes b(512 * 3, 0xFF);
    const uint8_t magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i) b[i] = magic[i];
    PutLe32(b, 48, 1);           // first directory sector
    PutLe32(b, 68, 0xFFFFFFFE);  // no DIFAT sectors
    PutLe32(b, 76, 0);           // the FAT sector
    // This is the FAT entry for sector 0, the FAT sector itself.
    PutLe32(b, 512, 0xFFFFFFFD);
    // The FAT entry for sector 1 ends the directory's chain after one sector.
    PutLe32(b, 516, 0xFFFFFFFE);
    for (size_t i = 1024; i < b.size(); ++i) b[i] = 0;
    // Each directory entry is 128 bytes. Its name is stored as 16-bit little-endian characters
    // with zero high bytes, and offset 64 holds the name's length in bytes counting the
    // terminating zero character, e.g. 22 for Root Entry. Four entries fill the sector.
    for (size_t e = 0; e < names.size(); ++e) {
        const size_t at = 1024 + e * 128;
        for (size_t k = 0; k < names[e].size(); ++k) b[at + 2 * k] = static_cast<uint8_t>(names[e][k]);
        PutLe16(b, at + 64, static_cast<uint32_t>(2 * names[e].size() + 2));
    }
    return b;
}

TEST_F(EdgeTest, CompoundFileKindFromItsDirectoryLaterRulesWinning) {
    struct Case {
        std::vector<std::string> names;
        int32_t type;
        int64_t size;
    };
    // Every image is 3 sectors, 1536 bytes, except the VisioDocument case, which is expected at
    // 1536 + 1024. WordDocument followed by Workbook gives 67, as Book does. Adding
    // \x05SummaryInformation after the PerfectOffice streams turns 65 into 57. The \x01 escape is
    // closed off as its own literal because C is a hex digit and would otherwise be read into the
    // escape.
    const Case cases[] = {
        {{"Root Entry", "Data"}, 39, 1536},
        {{"Root Entry", "x", "y", "WordDocument"}, 21, 1536},
        {{"WordDocument", "Workbook"}, 67, 1536},
        {{"Root Entry", "x", "Book"}, 67, 1536},
        {{"Root Entry", "Pictures2"}, 48, 1536},
        {{"Root Entry", "VisioDocument"}, 62, 1536 + 1024},
        {{"Root Entry", "PerfectOffice_MAIN", "PerfectOffice_OBJECTS", "\x05SummaryInformation"}, 57, 1536},
        {{"Root Entry", "PerfectOffice_MAIN", "PerfectOffice_OBJECTS"}, 65, 1536},
        {{"Root Entry", "Objects", "Quill", "Escher"}, 49, 1536},
        {{"Root Entry",
          "\x01"
          "CompObj",
          "   19", "   29"},
         43,
         1536},
        {{"Root Entry", "PropData", "Forms", "Reports"}, 3, 1536},
    };
    for (const Case& c : cases) {
        // The last name labels the case, since most cases share the first one.
        SCOPED_TRACE(c.names.back());
        FileOLEAnalyser ole;
        const Outcome out = Analyse(ole, Compound(c.names));
        EXPECT_EQ(out.answer, 1);
        EXPECT_EQ(out.type, c.type);
        EXPECT_EQ(out.size, c.size);
    }
}

TEST_F(EdgeTest, CompoundFileDamage) {
    FileOLEAnalyser ole;
    Bytes loop = Compound({"Root Entry"});  // a DIFAT chain that points back at itself
    // A 0 at offset 68 makes sector 0 the first DIFAT sector, and a 0 in its last four bytes (512
    // + 508) makes its next pointer point back at itself, so the walk has to stop on its own.
    PutLe32(loop, 68, 0);
    PutLe32(loop, 512 + 508, 0);
    EXPECT_EQ(Analyse(ole, loop).answer, 0);  // ends, and its garbage FAT count gives no size

    Bytes noDirectory = Compound({"Root Entry"});
    PutLe32(noDirectory, 48, 5000);  // beyond the device
    const Outcome unnamed = Analyse(ole, noDirectory);
    // With the directory unreadable, the expected kind and size are those of the Root Entry plus
    // Data case, 39 and 1536.
    EXPECT_EQ(unnamed.type, 39);
    EXPECT_EQ(unnamed.size, 1536);

    Bytes noFat = Compound({"Root Entry"});
    // A first header FAT entry of 0xFFFFFFFF leaves no FAT sector to read, and the size stays
    // undecided.
    PutLe32(noFat, 76, 0xFFFFFFFF);
    EXPECT_EQ(Analyse(ole, noFat).answer, 0);
}

}  // namespace
}  // namespace keldrin::test
