// Kinds sized by walking their records: where each walk ends, and that damage or a device that
// ends too early gives no size rather than a wrong one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/raw/analysers/File3GPAnalyser.h"
#include "engine/raw/analysers/FileASFAnalyser.h"
#include "engine/raw/analysers/FileCPTAnalyser.h"
#include "engine/raw/analysers/FileDWGAnalyser.h"
#include "engine/raw/analysers/FileLZHAnalyser.h"
#include "engine/raw/analysers/FileMDBAnalyser.h"
#include "engine/raw/analysers/FileMIDAnalyser.h"
#include "engine/raw/analysers/FileMOVAnalyser.h"
#include "engine/raw/analysers/FileMP4Analyser.h"
#include "engine/raw/analysers/FilePSPAnalyser.h"
#include "engine/raw/analysers/FileRARAnalyser.h"
#include "engine/raw/analysers/FileTARAnalyser.h"
#include "tests/raw_analysers/AnalyserTestSupport.h"

namespace keldrin::test {
namespace {

using ContainerWalkTest = AnalyserTest;

// A box is a 32-bit big-endian length followed by the four-letter type, with a zero body. The
// buffer is never under 8 bytes, so a length below 8 (the short-box cases) yields an 8-byte header
// that states less than its own size, and a length of 0 is kept as 0.
Bytes Box(const char* type, uint32_t length) {
    Bytes b(length < 8 ? 8 : length, 0);
    PutBe32(b, 0, length);
    std::copy(type, type + 4, b.begin() + 4);
    return b;
}

// This builds a 0x18-byte ftyp box with the major brand at offset 8.
Bytes FileType(const char* brand) {
    Bytes b = Box("ftyp", 0x18);
    std::copy(brand, brand + 4, b.begin() + 8);
    return b;
}

// b with the 32-bit length at `at` (big- or little-endian) claiming more than b holds.
Bytes Claim(Bytes b, size_t at, uint32_t length, bool big) {
    if (big) {
        PutBe32(b, at, length);
    } else {
        PutLe32(b, at, length);
    }
    return b;
}

// The parts are concatenated in the order given.
Bytes Boxes(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) Append(out, p);
    return out;
}

// A length of 1 in the 32-bit field means a 64-bit size follows at offset 8, written as high and
// low halves. The buffer holds the full length, so LargeBox("mdat", 64) has 48 zero body bytes.
Bytes LargeBox(const char* type, uint64_t length) {
    Bytes b(length, 0);
    PutBe32(b, 0, 1);
    std::copy(type, type + 4, b.begin() + 4);
    PutBe32(b, 8, static_cast<uint32_t>(length >> 32));
    PutBe32(b, 12, static_cast<uint32_t>(length));
    return b;
}

// These are the 16-byte object ids that AsfObject places at the start of each object.
constexpr uint8_t kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                    0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kAsfData[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                  0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kAsfIndex[16] = {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11,
                                   0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};

// An ASF object is its 16-byte id followed by a 64-bit little-endian length at 16. The buffer is
// at least the 24-byte object header even when the length says less, as in the "header shorter
// than itself" case.
Bytes AsfObject(const uint8_t* guid, uint64_t length) {
    Bytes b(length < 24 ? 24 : length, 0);
    std::copy(guid, guid + 16, b.begin());
    PutLe64(b, 16, length);
    return b;
}

// A header holding a file properties object that states fileSize (and flags), then data.
Bytes AsfWithFileSize(uint64_t fileSize, uint32_t flags, uint64_t dataLength) {
    constexpr uint8_t kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                             0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    // The 104-byte properties object holds the stated file size at 40 and the flags at 88.
    Bytes properties = AsfObject(kFileProperties, 104);
    PutLe64(properties, 40, fileSize);
    PutLe32(properties, 88, flags);
    // The header object is built with length 134 = 30 + 104, then cut to its own 30 bytes, given a
    // child count of 1 at offset 24, and followed by the properties object, so it spans 134 bytes.
    Bytes header = AsfObject(kAsfHeader, 30 + 104);
    header.resize(30);
    PutLe32(header, 24, 1);
    Append(header, properties);
    // With dataLength 50 the objects end at 184. A stated size of 254 lies beyond that and is
    // taken as the size, while flag 1 or a stated 100 fall back to 184.
    return Boxes({header, AsfObject(kAsfData, dataLength)});
}

// A Photo-Paint file with a two-entry object table at 316 whose last record is at 1000.
Bytes PhotoPaint(uint32_t entries, uint32_t lastRecord, uint32_t extension, uint32_t e) {
    Bytes b(4096, 0);
    const std::string mark = "CPT9FILE";
    std::copy(mark.begin(), mark.end(), b.begin());
    // Offset 52 points at the object table at 316, and offset 40 holds its entry count. The table
    // entry's field at 316 + 8 gives the last record's offset.
    PutLe32(b, 52, 316);
    PutLe32(b, 40, entries);
    PutLe32(b, 316 + 8, lastRecord);
    // The guard keeps the writes inside the 4096 bytes. With 0x7FFFFFF0 nothing is written, and
    // the record lies past the device.
    if (lastRecord + 64 < b.size()) {
        PutLe32(b, lastRecord + 32, extension);
        PutLe32(b, lastRecord + 60, extension);
        // The extension length, stored at record + 32 and record + 60, moves the pointer pair to p
        // = record + 60 + extension, which holds e followed by 1.
        const uint32_t p = lastRecord + 60 + extension;
        PutLe32(b, p, e);
        PutLe32(b, p + 4, 1);
    }
    // The offset 3000 and length 500 sit in the eight bytes before offset 2000. So when e is 2000
    // the size is 3000 + 500 = 3500, and when e is 0 it is the record offset, 1000.
    PutLe32(b, 2000 - 8, 3000);  // the last block: offset and length
    PutLe32(b, 2000 - 4, 500);
    return b;
}

// These are the two 16-byte sentinels that the DWG builders copy into their images.
constexpr uint8_t kDwgTail[16] = {0x68, 0x40, 0xF8, 0xF7, 0x92, 0x2A, 0xB5, 0xEF,
                                  0x18, 0xDD, 0x0B, 0xF1, 0xF1, 0xBB, 0xE9, 0xEB};
constexpr uint8_t kDwgImage[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                   0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};

// This builds a 2048-byte AC1018 image with the sentinel at 128 when atHeader is set, and again at
// closingAt when that is not 0. A closing copy at 1000 is expected to give 1108, and a missing
// copy gives no size.
Bytes Dwg2004(bool atHeader, size_t closingAt) {
    Bytes b(2048, 0);
    const std::string mark = "AC1018";
    std::copy(mark.begin(), mark.end(), b.begin());
    if (atHeader) std::copy(kDwgTail, kDwgTail + 16, b.begin() + 128);
    if (closingAt) std::copy(kDwgTail, kDwgTail + 16, b.begin() + closingAt);
    return b;
}

// A locator is one file offset and one length.
struct Locator {
    uint32_t offset, length;
};
// The release goes at 0, then 600 at offset 13, which is where the image sentinel is copied when
// sentinel is set. The count goes at 21, followed from 25 by 9-byte locators with the offset at +1
// and the length at +5. The expected size is the furthest locator end, 5000 + 1000 = 6000 or 700 +
// 90 = 790, which may exceed the 1024-byte image. A count of 0 or 101, no sentinel, or AC1009
// gives no size, and AC1024 is refused.
Bytes Dwg2000(const char* release, uint32_t count, std::initializer_list<Locator> locators,
              bool sentinel = true) {
    Bytes b(1024, 0);
    std::copy(release, release + 6, b.begin());
    PutLe32(b, 13, 600);
    PutLe32(b, 21, count);
    size_t at = 25;
    for (const Locator& l : locators) {
        PutLe32(b, at + 1, l.offset);
        PutLe32(b, at + 5, l.length);
        at += 9;
    }
    if (sentinel) std::copy(kDwgImage, kDwgImage + 16, b.begin() + 600);
    return b;
}

// Byte 0 holds the header length 22, the method sits at 2 and the packed size at 7, and the member
// takes 22 + packed + 2 bytes of spaces. So -lh5- with 5 gives 29, -lh0- with 7 gives 31, and the
// closing zero brings the total to 61. An -lh6- member is not taken, so the walk ends before it.
Bytes LzhMember(const char* method, uint32_t packed) {
    Bytes b(22 + packed + 2, 0x20);
    b[0] = 22;
    std::copy(method, method + 5, b.begin() + 2);
    PutLe32(b, 7, packed);
    return b;
}

// Jet 3 pages of 2048 bytes, or with version 1 (Access 2000 on) of 4096.
Bytes Jet(std::initializer_list<uint8_t> pageTypes, uint8_t version = 0) {
    // The header page holds the 20-byte marker and the version at 20. Each further page is filled
    // with 0x11 and has its type in byte 0. {1, 2, 4, 0x41} is sized to 4 pages, so the 0x41 page
    // is not counted, and pages that run up to the device end leave the size undecided.
    const size_t pageBytes = version == 0 ? 2048 : 4096;
    Bytes b(pageBytes, 0);
    const uint8_t magic[20] = {0,   1,   0,   0,   'S', 't', 'a', 'n', 'd', 'a',
                               'r', 'd', ' ', 'J', 'e', 't', ' ', 'D', 'B', 0};
    std::copy(magic, magic + 20, b.begin());
    b[20] = version;
    for (uint8_t t : pageTypes) {
        Bytes page(pageBytes, 0x11);
        page[0] = t;
        Append(b, page);
    }
    return b;
}

Bytes Midi(uint16_t format, uint16_t tracks, std::initializer_list<uint32_t> lengths,
           const char* id = "MTrk") {
    // The MThd header is 14 bytes, with length 6, the format at 8, the track count at 10 and
    // division 96 at 12. Each chunk is 8 + length bytes, so lengths 10 and 20 give 14 + 18 + 28 =
    // 60, and offset 18 is the first chunk's length.
    Bytes b = ToBytes(std::string("MThd\0\0\0\x06", 8));
    b.resize(14, 0);
    PutBe16(b, 8, format);
    PutBe16(b, 10, tracks);
    PutBe16(b, 12, 96);
    for (uint32_t length : lengths) {
        Bytes chunk(8 + length, 0);
        std::copy(id, id + 4, chunk.begin());
        PutBe32(chunk, 4, length);
        Append(b, chunk);
    }
    return b;
}

Bytes Psp(std::initializer_list<uint32_t> blocks) {
    // The 32-byte signature plus 4 more bytes make 36. Each block has a 10-byte head with ~BK and
    // its length at 6, so {600, 100} gives 36 + 610 + 110 = 756. {10} gives 56 bytes, expected
    // undecided because it is under one sector. Offset 36 + 6 is the first block's length.
    Bytes b = ToBytes(std::string("Paint Shop Pro Image File\n\x1a\0\0\0\0\0", 32));
    Append(b, {5, 0, 0, 0});
    for (uint32_t length : blocks) {
        Bytes block(10 + length, 0x22);
        const uint8_t head[4] = {'~', 'B', 'K', 0};
        std::copy(head, head + 4, block.begin());
        PutLe32(block, 6, length);
        Append(b, block);
    }
    return b;
}

Bytes RarBlock(uint8_t type, uint16_t header, uint32_t data) {
    // The type sits at 2, the header size at 5 and the data size at 7. Only type 0x74 carries its
    // data in the buffer, which is at least 11 bytes. So 7 + 13 + (32 + 100) + 7 = 159. A file
    // header of 6 stops the walk at 20, and a main header of 9 gives no size.
    Bytes b(header + (type == 0x74 ? data : 0), 0);
    if (b.size() < 11) b.resize(11, 0);
    b[2] = type;
    PutLe16(b, 5, header);
    PutLe32(b, 7, data);
    return b;
}

Bytes Rar(std::initializer_list<Bytes> blocks, bool endBlock) {
    // The archive is the 7-byte mark, the blocks, and a 7-byte end block when endBlock is set.
    Bytes b = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
    for (const Bytes& block : blocks) Append(b, block);
    if (endBlock) Append(b, {0xC4, 0x3D, 0x7B, 0x00, 0x40, 0x07, 0x00});
    return b;
}

Bytes TarMember(const std::string& name, const char* size, size_t dataBytes) {
    // The 512-byte header has the name at 0, an 11-digit octal size at 124 and ustar at 257,
    // followed by data rounded up to whole blocks. Octal 1130 is 600, two blocks, so the member
    // spans 1536 bytes. Octal 11130 is 4696, more than the device holds with padSectors 0.
    Bytes b(512, 0);
    std::copy(name.begin(), name.end(), b.begin());
    std::copy(size, size + 11, b.begin() + 124);
    const std::string magic = "ustar";
    std::copy(magic.begin(), magic.end(), b.begin() + 257);
    b.resize(512 + (dataBytes + 511) / 512 * 512, 0x33);
    return b;
}

TEST_F(ContainerWalkTest, WalksEndWhereTheirRecordsDo) {
    // 600 free boxes follow the ftyp box, and the walk is expected to take 500 of them: 0x18 +
    // 4000.
    Bytes manyFree = FileType("isom");
    for (int i = 0; i < 600; ++i) Append(manyFree, Box("free", 8));
    Bytes caselessBrand = Boxes({FileType("3g2a"), Box("mdat", 100)});
    // This overwrites the type and brand, offsets 4 to 11, with capitals.
    std::copy_n("FTYP3G2A", 8, caselessBrand.begin() + 4);
    // asf is 30 + 50 + 40 = 120. asfExact is 30 + 482 = 512, exactly one sector, so with
    // padSectors 0 nothing can be read after the data object.
    const Bytes asf = Boxes({AsfObject(kAsfHeader, 30), AsfObject(kAsfData, 50), AsfObject(kAsfIndex, 40)});
    const Bytes asfExact = Boxes({AsfObject(kAsfHeader, 30), AsfObject(kAsfData, 482)});
    const Bytes rarMain = RarBlock(0x73, 13, 0);
    const Bytes rarFile = RarBlock(0x74, 32, 100);

    // Each Expect gives the analyser, the data, whether CheckSignature accepts, FindFileSize's
    // answer, the kind and the size. A final 0 sets padSectors so the device ends with the data.
    // Traced sizes: 3gp is 24 + 8 + 100 with the uuid box left out; mp4 is 24 + 40 + 64; mov is
    // 256 + 8 + 200 + 16. A box shorter than its header ends the walk before it. Claim at 0x18 or
    // 512 sets a later length to 5000, which is past the device.
    const Expect cases[] = {
        // ISO media: movie boxes after the file-type box, others end the walk.
        {"3gp", &AnalyseWith<File3GPAnalyser>,
         Boxes({FileType("3gp4"), Box("free", 8), Box("mdat", 100), Box("uuid", 40)}), true, 1, 2,
         0x18 + 108},
        {"3gp, brand in capitals", &AnalyseWith<File3GPAnalyser>, caselessBrand, true, 1, 2, 0x18 + 100},
        {"3gp, other brand", &AnalyseWith<File3GPAnalyser>, Boxes({FileType("3gp5"), Box("mdat", 100)}),
         false, 0, 0, 0},
        {"mp4, 64-bit box size", &AnalyseWith<FileMP4Analyser>,
         Boxes({FileType("isom"), Box("moov", 40), LargeBox("mdat", 64)}), true, 1, 42, 0x18 + 104},
        {"mp4, at most 500 boxes", &AnalyseWith<FileMP4Analyser>, manyFree, true, 1, 42, 0x18 + 500 * 8},
        {"mp4, first box of size 0", &AnalyseWith<FileMP4Analyser>, Claim(FileType("mp42"), 0, 0, true), true,
         0, 0, 0},
        {"mp4, box shorter than its header", &AnalyseWith<FileMP4Analyser>,
         Boxes({FileType("isom"), Box("moov", 4)}), true, 1, 42, 0x18},
        {"mp4, data past the device", &AnalyseWith<FileMP4Analyser>,
         Claim(Boxes({FileType("isom"), Box("mdat", 200)}), 0x18, 5000, true), true, 0, 0, 0, 0},
        // QuickTime: atoms from the start.
        {"mov", &AnalyseWith<FileMOVAnalyser>,
         Boxes({Box("moov", 0x100), Box("wide", 8), Box("mdat", 200), Box("free", 16)}), true, 1, 40,
         0x100 + 224},
        {"mov, short atom ends it", &AnalyseWith<FileMOVAnalyser>,
         Boxes({Box("mdat", 0x100), Box("moov", 4)}), true, 1, 40, 0x100},
        {"mov, ftyp first", &AnalyseWith<FileMOVAnalyser>, Boxes({FileType("qt  "), Box("moov", 0x100)}),
         false, 0, 0, 0},
        {"mov, past the device", &AnalyseWith<FileMOVAnalyser>,
         Claim(Boxes({Box("mdat", 512), Box("moov", 0x100)}), 512, 5000, true), true, 0, 0, 0, 0},
        // ASF: header, data, and a simple index when present.
        {"asf with index", &AnalyseWith<FileASFAnalyser>, asf, true, 1, 6, 120},
        // The header's file size covers index objects of any kind; a broadcast's is not valid.
        {"asf, stated file size", &AnalyseWith<FileASFAnalyser>, AsfWithFileSize(134 + 50 + 70, 0, 50), true,
         1, 6, 134 + 50 + 70},
        {"asf, broadcast", &AnalyseWith<FileASFAnalyser>, AsfWithFileSize(9999, 1, 50), true, 1, 6, 134 + 50},
        {"asf, stated size short of its objects", &AnalyseWith<FileASFAnalyser>, AsfWithFileSize(100, 0, 50),
         true, 1, 6, 134 + 50},
        {"asf without index", &AnalyseWith<FileASFAnalyser>,
         Boxes({AsfObject(kAsfHeader, 30), AsfObject(kAsfData, 50)}), true, 1, 6, 80},
        {"asf, no data object", &AnalyseWith<FileASFAnalyser>,
         Boxes({AsfObject(kAsfHeader, 30), AsfObject(kAsfIndex, 50)}), true, 0, 0, 0},
        {"asf, header shorter than itself", &AnalyseWith<FileASFAnalyser>,
         Boxes({AsfObject(kAsfHeader, 10), AsfObject(kAsfData, 50)}), true, 0, 0, 0},
        {"asf, index place unreadable", &AnalyseWith<FileASFAnalyser>, asfExact, true, 0, 0, 0, 0},
        // Photo-Paint: through the last object record.
        {"cpt", &AnalyseWith<FileCPTAnalyser>, PhotoPaint(2, 1000, 0, 2000), true, 1, 15, 3500},
        {"cpt, record with extension", &AnalyseWith<FileCPTAnalyser>, PhotoPaint(2, 1000, 16, 2000), true, 1,
         15, 3500},
        {"cpt, record without pointers", &AnalyseWith<FileCPTAnalyser>, PhotoPaint(2, 1000, 0, 0), true, 1,
         15, 1000},
        {"cpt, empty table", &AnalyseWith<FileCPTAnalyser>, PhotoPaint(0, 1000, 0, 2000), true, 0, 0, 0},
        {"cpt, record past the device", &AnalyseWith<FileCPTAnalyser>, PhotoPaint(2, 0x7FFFFFF0, 0, 2000),
         true, 0, 0, 0},
        // AutoCAD.
        {"dwg 2004", &AnalyseWith<FileDWGAnalyser>, Dwg2004(true, 1000), true, 1, 22, 1108},
        {"dwg 2004, no sentinel in the header", &AnalyseWith<FileDWGAnalyser>, Dwg2004(false, 1000), true, 0,
         0, 0},
        {"dwg 2004, no closing sentinel", &AnalyseWith<FileDWGAnalyser>, Dwg2004(true, 0), true, 0, 0, 0},
        {"dwg 2000", &AnalyseWith<FileDWGAnalyser>,
         Dwg2000("AC1015", 3, {{100, 200}, {5000, 1000}, {300, 50}}), true, 1, 22, 6000},
        {"dwg 14", &AnalyseWith<FileDWGAnalyser>, Dwg2000("AC1014", 1, {{700, 90}}), true, 1, 22, 790},
        {"dwg 2000, no locators", &AnalyseWith<FileDWGAnalyser>, Dwg2000("AC1015", 0, {}), true, 0, 0, 0},
        {"dwg 2000, 101 locators", &AnalyseWith<FileDWGAnalyser>, Dwg2000("AC1015", 101, {{100, 200}}), true,
         0, 0, 0},
        {"dwg 2000, no image sentinel", &AnalyseWith<FileDWGAnalyser>,
         Dwg2000("AC1015", 1, {{100, 200}}, false), true, 0, 0, 0},
        {"dwg 9", &AnalyseWith<FileDWGAnalyser>, Dwg2000("AC1009", 1, {{100, 200}}), true, 0, 0, 0},
        {"dwg 2010", &AnalyseWith<FileDWGAnalyser>, Dwg2000("AC1024", 1, {{100, 200}}), false, 0, 0, 0},
        // LHA: members in a row, then the closing zero.
        {"lzh", &AnalyseWith<FileLZHAnalyser>,
         Boxes({LzhMember("-lh5-", 5), LzhMember("-lh0-", 7), Bytes{0}}), true, 1, 34, 29 + 31 + 1},
        {"lzh, other method ends it", &AnalyseWith<FileLZHAnalyser>,
         Boxes({LzhMember("-lh0-", 5), LzhMember("-lh6-", 7)}), true, 1, 34, 29},
        {"lzh, packed data past the device", &AnalyseWith<FileLZHAnalyser>,
         Claim(LzhMember("-lh5-", 5), 7, 5000, false), true, 0, 0, 0, 0},
        // Jet: pages while they begin with a page type.
        {"mdb", &AnalyseWith<FileMDBAnalyser>, Jet({1, 2, 4, 0x41}), true, 1, 37, 4 * 2048},
        {"mdb, access 2000", &AnalyseWith<FileMDBAnalyser>, Jet({1, 0x41}, 1), true, 1, 37, 2 * 4096},
        {"mdb, pages up to the device end", &AnalyseWith<FileMDBAnalyser>, Jet({1, 2, 4}), true, 0, 0, 0, 0},
        // MIDI.
        {"mid", &AnalyseWith<FileMIDAnalyser>, Midi(1, 2, {10, 20}), true, 1, 36, 14 + 18 + 28},
        {"mid, chunk id in small letters", &AnalyseWith<FileMIDAnalyser>, Midi(0, 1, {10}, "mtrk"), true, 1,
         36, 14 + 18},
        {"mid, format 3", &AnalyseWith<FileMIDAnalyser>, Midi(3, 1, {10}), false, 0, 0, 0},
        {"mid, no tracks", &AnalyseWith<FileMIDAnalyser>, Midi(0, 0, {10}), false, 0, 0, 0},
        {"mid, no track chunk", &AnalyseWith<FileMIDAnalyser>, Midi(0, 1, {10}, "XTrk"), true, 0, 0, 0},
        {"mid, track past the device", &AnalyseWith<FileMIDAnalyser>, Claim(Midi(0, 1, {10}), 18, 5000, true),
         true, 0, 0, 0, 0},
        // Paint Shop Pro.
        {"psp", &AnalyseWith<FilePSPAnalyser>, Psp({600, 100}), true, 1, 51, 36 + 610 + 110},
        {"psp, smaller than a sector", &AnalyseWith<FilePSPAnalyser>, Psp({10}), true, 0, 0, 0},
        {"psp, block past the device", &AnalyseWith<FilePSPAnalyser>, Claim(Psp({600}), 36 + 6, 5000, false),
         true, 0, 0, 0, 0},
        // RAR: blocks, then the end block when present.
        {"rar", &AnalyseWith<FileRARAnalyser>, Rar({rarMain, rarFile}, true), true, 1, 54, 7 + 13 + 132 + 7},
        {"rar without end block", &AnalyseWith<FileRARAnalyser>, Rar({rarMain, rarFile}, false), true, 1, 54,
         7 + 13 + 132},
        {"rar, broken block header", &AnalyseWith<FileRARAnalyser>,
         Rar({rarMain, RarBlock(0x74, 6, 100)}, false), true, 1, 54, 7 + 13},
        {"rar, short main header", &AnalyseWith<FileRARAnalyser>, Rar({RarBlock(0x73, 9, 0)}, false), true, 0,
         0, 0},
        {"rar, packed data past the device", &AnalyseWith<FileRARAnalyser>,
         Rar({rarMain, Claim(RarBlock(0x74, 32, 0), 7, 5000, false)}, false), true, 0, 0, 0, 0},
        // tar: empty members do not end the archive; the two zero blocks do.
        {"tar", &AnalyseWith<FileTARAnalyser>,
         Boxes({TarMember("d/", "00000000000", 0), TarMember("d/a.txt", "00000001130", 600), Bytes(512, 0)}),
         true, 1, 59, 512 + 1536 + 2 * 512},  // with the second zero block
        {"tar, damaged size field", &AnalyseWith<FileTARAnalyser>,
         Boxes({TarMember("a", "00000001130", 600), TarMember("b", "0000000x130", 600)}), true, 1, 59, 1536},
        {"tar, member past the device", &AnalyseWith<FileTARAnalyser>, TarMember("a", "00000011130", 600),
         true, 0, 0, 0, 0},
    };
    // Check skips answer, kind and size when either side is unrecognised, and skips kind and size
    // unless the answer is 1.
    for (const Expect& c : cases) Check(c);
}

// Records whose chains never end by themselves: each walk stops at the maximal size.
TEST_F(ContainerWalkTest, WalksStopAtTheMaximalSize) {
    // The fixture restores this bound after the test. Each image reaches 200 KiB and, with
    // padSectors 0, fills the device, so only the bound can stop these walks.
    GetScanSettings().raw.maxFileSize = 64 * 1024;
    Bytes boxes = FileType("isom");
    while (boxes.size() < 200 * 1024) Append(boxes, Box("free", 1000));
    Bytes jet = Jet({});
    Bytes page(2048, 0x11);
    page[0] = 1;
    while (jet.size() < 200 * 1024) Append(jet, page);
    Bytes tar;
    while (tar.size() < 200 * 1024) Append(tar, TarMember("d/", "00000000000", 0));
    Bytes midi = Midi(0, 1, {});
    while (midi.size() < 200 * 1024) Append(midi, {'M', 'T', 'r', 'k', 0, 0, 0, 0});

    // Free boxes of 1000 bytes after the 24-byte ftyp give (65536 - 24) / 1000 = 65 boxes, 65024
    // bytes. Jet pages of 2048 and tar headers of 512 divide 65536 exactly. Empty MTrk chunks of 8
    // bytes after 14 give 8190 chunks, 65534 bytes.
    EXPECT_EQ(AnalyseWith<FileMP4Analyser>(boxes, 0).size, 0x18 + (64 * 1024 - 0x18) / 1000 * 1000);
    EXPECT_EQ(AnalyseWith<FileMDBAnalyser>(jet, 0).size, 64 * 1024);
    EXPECT_EQ(AnalyseWith<FileTARAnalyser>(tar, 0).size, 64 * 1024);
    EXPECT_EQ(AnalyseWith<FileMIDAnalyser>(midi, 0).size, 14 + (64 * 1024 - 14) / 8 * 8);
}

}  // namespace
}  // namespace keldrin::test
