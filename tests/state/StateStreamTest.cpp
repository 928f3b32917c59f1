/*
 * Checks the state stream CRSDataEx by writing files through it, then reading them back or
 * inspecting their raw bytes. A file has a header holding a step and a description, followed by
 * sections found by GUID. The body of each section is a run of blocks, each led by a little-endian
 * 16-bit word: its top bit marks a zlib block, the next three bits are reserved, and the low
 * twelve bits hold the stored length minus one. Tests read through a reader object, patch written
 * bytes to damage them, or compare them with a body rebuilt here on one thread. A failure leaves
 * an error code that lasts until the next Open.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/state/RSData.h"
#include "tests/support/TestFiles.h"

namespace keldrin {
namespace {

// Two distinct section GUIDs, so a lookup of one can never land on the other's section.
const StateGuid kSectionA = StateGuid::Make(1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11});
const StateGuid kSectionB = StateGuid::Make(12, 13, 14, {15, 16, 17, 18, 19, 20, 21, 22});

// Reads the whole file as bytes, from first to last.
std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the file with exactly these bytes; the truncation matters when a damaged copy is
// shorter than the good file, as in the cut-file cases.
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Seeded noise, so each run writes the same file; only the low byte of each 32-bit draw is kept.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// Blocks of text (which compress) and of noise (stored plain), each different, so that a block
// out of place or from the wrong buffer shows.
std::vector<uint8_t> MixedContent(size_t blocks) {
    std::vector<uint8_t> content;
    for (size_t b = 0; b < blocks; ++b) {
        // Odd blocks are noise seeded by their own index, so no two noise blocks are alike; even
        // blocks are text.
        if (b % 2 == 1) {
            const std::vector<uint8_t> noise = RandomBytes(kStateBlockSize, static_cast<uint32_t>(b));
            content.insert(content.end(), noise.begin(), noise.end());
            continue;
        }
        // Lines carry the block and line number and are added until the content passes the end of
        // this block. The resize then cuts the last line, so every block is exactly
        // kStateBlockSize bytes; block 0, for example, ends at byte 4096 in mid-line.
        for (size_t line = 0; content.size() < (b + 1) * kStateBlockSize; ++line) {
            const std::string text = "block " + std::to_string(b) + " line " + std::to_string(line) + "\n";
            content.insert(content.end(), text.begin(), text.end());
        }
        content.resize((b + 1) * kStateBlockSize);
    }
    return content;
}

// The stored form of content as a single thread makes it: each 512 KiB buffer cut into 4096-byte
// blocks, each a level-5 zlib stream (a 4 KiB window and hash) when that is shorter, else plain.
std::vector<uint8_t> ReferenceBody(const std::vector<uint8_t>& content) {
    std::vector<uint8_t> body;
    for (size_t buffer = 0; buffer < content.size(); buffer += kStateBufferSize) {
        const size_t bufferEnd = std::min(content.size(), buffer + kStateBufferSize);
        for (size_t at = buffer; at < bufferEnd; at += kStateBlockSize) {
            const size_t n = std::min(kStateBlockSize, bufferEnd - at);
            std::vector<uint8_t> packed(n);
            z_stream z{};
            // Window bits 12 gives the 4 KiB window and memory level 5 the hash size. A positive
            // window bits value keeps the zlib header and checksum, which uncompress expects.
            EXPECT_EQ(deflateInit2(&z, 5, Z_DEFLATED, 12, 5, Z_DEFAULT_STRATEGY), Z_OK);
            z.next_in = const_cast<uint8_t*>(content.data() + at);
            z.avail_in = static_cast<uInt>(n);
            z.next_out = packed.data();
            // There is room for only n - 1 bytes. If the stream does not end strictly shorter than
            // the block, deflate runs out of room, does not return Z_STREAM_END, and the block is
            // stored plain.
            z.avail_out = static_cast<uInt>(n - 1);
            const bool compressed = deflate(&z, Z_FINISH) == Z_STREAM_END;
            // For a compressed block, the stored length is the room given minus the room left.
            const size_t stored = compressed ? n - 1 - z.avail_out : n;
            deflateEnd(&z);
            // The flag 0x8000 plus stored length minus one: a plain 4096-byte block gives 0x0FFF,
            // and a 300-byte zlib stream gives 0x812B.
            const uint16_t word = static_cast<uint16_t>((compressed ? 0x8000 : 0) | (stored - 1));
            // Low byte first, matching how the tests read words back.
            body.push_back(static_cast<uint8_t>(word));
            body.push_back(static_cast<uint8_t>(word >> 8));
            const uint8_t* from = compressed ? packed.data() : content.data() + at;
            body.insert(body.end(), from, from + stored);
        }
    }
    return body;
}

class StateStreamTest : public ::testing::Test {
  protected:
    // Every test's files sit in the fixture's temporary directory, and tests that use the default
    // name overwrite the same file.
    std::string File(const char* name = "s.rdf") const { return (dir_.path() / name).string(); }

    // One section of content after a header of step 1.
    void WriteOne(const std::vector<uint8_t>& content) {
        CRSDataEx out(IRSData::kWriter);
        ASSERT_TRUE(out.Open(File(), true));
        ASSERT_TRUE(out.SetLastStep(1));
        ASSERT_TRUE(out.BeginSection(kSectionA));
        ASSERT_TRUE(out.Write(content.data(), content.size()));
        ASSERT_TRUE(out.Close());
    }

    // Temporary directory for the files each test writes.
    testing::ScopedTempDir dir_;
};

// Pins the sixteen bytes of kStateMagic, so any change in how the GUID is laid out shows here.
TEST_F(StateStreamTest, GuidIsStoredInItsUsualByteForm) {
    const std::vector<uint8_t> expected = {0xEA, 0xF4, 0xB3, 0x1C, 0x05, 0x43, 0xB6, 0x4A,
                                           0xB4, 0xB8, 0x24, 0x4A, 0x33, 0xD9, 0x13, 0xBB};
    EXPECT_EQ(std::vector<uint8_t>(kStateMagic.bytes.begin(), kStateMagic.bytes.end()), expected);
}

TEST_F(StateStreamTest, ContentComesBackAcrossBlocksFlushesAndSections) {
    // Zeros, random bytes and text, more than two 512 KiB buffers, ending in a short block.
    std::vector<uint8_t> content(300000, 0);
    // The total is roughly 1.34 million bytes: 800000 of zeros and noise, plus 40000 lines of 10
    // to 14 bytes. That is past the 1048576 bytes of two buffers.
    const std::vector<uint8_t> noise = RandomBytes(500000, 7);
    content.insert(content.end(), noise.begin(), noise.end());
    for (int i = 0; i < 40000; ++i) {
        const std::string line = "file" + std::to_string(i) + ".txt\n";
        content.insert(content.end(), line.begin(), line.end());
    }
    const std::vector<uint8_t> second = {1, 2, 3};
    {
        CRSDataEx out(IRSData::kWriter);
        ASSERT_TRUE(out.Open(File(), true));
        ASSERT_TRUE(out.SetLastStep(2));
        ASSERT_TRUE(out.BeginSection(kSectionA));
        // Odd pieces, so that writes straddle blocks and buffers.
        for (size_t at = 0; at < content.size(); at += 777)
            ASSERT_TRUE(out.Write(content.data() + at, std::min<size_t>(777, content.size() - at)));
        ASSERT_TRUE(out.BeginSection(kSectionB));  // ends the first
        ASSERT_TRUE(out.Write(second.data(), second.size()));
        ASSERT_TRUE(out.Close());
    }
    CRSDataEx in(IRSData::kReader);
    ASSERT_TRUE(in.Open(File(), false));
    EXPECT_TRUE(in.IsValid());
    // The step set before Close comes back from the header.
    EXPECT_EQ(in.GetLastStep(), 2);
    // Sections are found by GUID in any order.
    ASSERT_TRUE(in.BeginSection(kSectionB));
    std::vector<uint8_t> back(3);
    ASSERT_TRUE(in.Read(back.data(), back.size()));
    EXPECT_EQ(back, second);
    EXPECT_FALSE(in.Read(back.data(), 1)) << "past the body";
    // A read past the end leaves kRSReadFailed.
    EXPECT_EQ(in.GetErrorCode(), kRSReadFailed);

    ASSERT_TRUE(in.Open(File(), false)) << "Open clears the code";
    // Reading in 1000-byte pieces puts read boundaries at different offsets from the 777-byte
    // writes.
    ASSERT_TRUE(in.BeginSection(kSectionA));
    back.assign(content.size(), 0);
    for (size_t at = 0; at < back.size(); at += 1000)
        ASSERT_TRUE(in.Read(back.data() + at, std::min<size_t>(1000, back.size() - at)));
    EXPECT_TRUE(back == content);
    // The section length counts stored bytes, so here it is below the raw length.
    EXPECT_LT(in.GetSectionLength(), static_cast<int64_t>(content.size())) << "zeros and text compress";
}

TEST_F(StateStreamTest, ZeroBlockIsCompressedAndRandomBlockStoredPlain) {
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        bool compressed;
    };
    const Case cases[] = {{"zeros", std::vector<uint8_t>(4096, 0), true},
                          {"random", RandomBytes(4096, 3), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // WriteOne rewrites the same file on each case, so the file read next holds only this
        // case's block.
        WriteOne(c.block);
        const std::vector<uint8_t> file = FileBytes(File());
        ASSERT_GE(file.size(), kStateHeaderSize + kSectionHeaderSize + 2);
        // The body starts right after the file header and section header. The last four bytes of
        // the section header are the body length, little-endian.
        const size_t body = kStateHeaderSize + kSectionHeaderSize;
        const uint16_t word = static_cast<uint16_t>(file[body] | file[body + 1] << 8);
        const uint32_t length =
            file[body - 4] | file[body - 3] << 8 | file[body - 2] << 16 | file[body - 1] << 24;
        // For one block this is 2 word bytes plus the stored bytes, e.g. 4098 for the plain random
        // block.
        EXPECT_EQ(length, file.size() - body) << "the body length counts block words and stored bytes";
        if (c.compressed) {
            // Top bit set and all three reserved bits clear.
            EXPECT_EQ(word & 0xF000, 0x8000);
            // A whole zlib stream of level 5 that inflates to the block.
            std::vector<uint8_t> out(4096);
            uLongf outLength = out.size();
            // The low twelve bits plus one give the stream length; uncompress accepts only a
            // zlib-wrapped stream.
            ASSERT_EQ(uncompress(out.data(), &outLength, file.data() + body + 2, (word & 0x0FFF) + 1), Z_OK);
            EXPECT_EQ(out, c.block);
        } else {
            // A plain 4096-byte block has the flag clear and 4095 in the low bits.
            EXPECT_EQ(word, 0x0FFF);
            EXPECT_TRUE(std::equal(c.block.begin(), c.block.end(), file.begin() + body + 2));
        }
    }
}

TEST_F(StateStreamTest, HeaderStepsAndDescriptions) {
    // Steps 1 to 4 are valid; 0 and 5 are not, and 5 is a bad header to the reader.
    for (uint32_t step = 0; step <= 5; ++step) {
        SCOPED_TRACE(step);
        CRSDataEx out(IRSData::kWriter);
        ASSERT_TRUE(out.Open(File(), true));
        // SetLastStep accepts any step here; the range is judged only by the reader.
        ASSERT_TRUE(out.SetLastStep(step));
        ASSERT_TRUE(out.Close());
        CRSDataEx in(IRSData::kReader);
        ASSERT_TRUE(in.Open(File(), false));
        // Step 0 reads back as 0 with no error but is not valid. Step 5 reads as -1 with
        // kRSBadHeader, yet Open still succeeds, so a bad header shows only in these calls.
        EXPECT_EQ(in.IsValid(), step >= 1 && step <= 4);
        EXPECT_EQ(in.GetLastStep(), step >= 5 ? -1 : static_cast<int>(step));
        EXPECT_EQ(in.GetErrorCode(), step >= 5 ? kRSBadHeader : kRSOk);
    }
    // Descriptions of 0 and 100 bytes stay whole; 101 and 150 are cut to 100; a multi-byte
    // character at the cut is not split.
    struct Case {
        std::string text;
        std::string stored;
    };
    const std::string hundred(100, 'x');
    const Case cases[] = {{"", ""},
                          {hundred, hundred},
                          {hundred + "y", hundred},
                          {std::string(150, 'z'), std::string(100, 'z')},
                          {std::string(99, 'a') + "\xC3\xA9", std::string(99, 'a')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        CRSDataEx out(IRSData::kWriter);
        ASSERT_TRUE(out.Open(File(), true));
        ASSERT_TRUE(out.SetLastStep(1));
        ASSERT_TRUE(out.SetDescription(c.text));
        ASSERT_TRUE(out.Close());
        CRSDataEx in(IRSData::kReader);
        ASSERT_TRUE(in.Open(File(), false));
        std::string back;
        ASSERT_TRUE(in.GetDescription(back));
        EXPECT_EQ(back, c.stored);
    }
    // A stored length of 101 is refused as a bad header.
    std::vector<uint8_t> file = FileBytes(File());
    // Byte 20 is the stored description length. The file here is the last case's, holding 99 bytes
    // of text.
    file[20] = 101;
    WriteFileBytes(File(), file);
    CRSDataEx in(IRSData::kReader);
    // Open still succeeds; the header error shows only when the description is asked for.
    ASSERT_TRUE(in.Open(File(), false));
    std::string back;
    EXPECT_FALSE(in.GetDescription(back));
    EXPECT_EQ(in.GetErrorCode(), kRSBadHeader);
}

TEST_F(StateStreamTest, FailuresGiveTheirCodes) {
    WriteOne({1, 2, 3});
    uint8_t byte = 0;
    CRSDataEx in(IRSData::kReader);
    ASSERT_TRUE(in.Open(File(), false));
    // A read before any BeginSection.
    EXPECT_FALSE(in.Read(&byte, 1));
    EXPECT_EQ(in.GetErrorCode(), kRSNoSection);
    ASSERT_TRUE(in.Open(File(), false));
    // A GUID that is not in the file.
    EXPECT_FALSE(in.BeginSection(kSectionB));
    EXPECT_EQ(in.GetErrorCode(), kRSSectionNotFound);
    ASSERT_TRUE(in.Open(File(), false));
    // A Write on a reader object.
    EXPECT_FALSE(in.Write(&byte, 1));
    EXPECT_EQ(in.GetErrorCode(), kRSWrongDirection);
    // -1 while no section is open.
    EXPECT_EQ(in.GetSectionLength(), -1);

    CRSDataEx out(IRSData::kWriter);
    ASSERT_TRUE(out.Open(File(), false));
    // Writing before BeginSection fails the same way on a writer.
    EXPECT_FALSE(out.Write(&byte, 1));
    EXPECT_EQ(out.GetErrorCode(), kRSNoSection);
    EXPECT_FALSE(out.SetLastStep(2)) << "the code lasts until the next Open";
}

TEST_F(StateStreamTest, OpenClearsTheCodeOfAnEarlierFailure) {
    // One stream object for the whole run, as the window keeps it: a restore of a damaged file
    // must not make every later restore of a good one fail.
    WriteOne({1, 2, 3});
    CRSDataEx in(IRSData::kReader);
    ASSERT_TRUE(in.Open(File(), false));
    EXPECT_FALSE(in.BeginSection(kSectionB));
    // Reopening resets the code left by the failed lookup, so the next lookup and read succeed.
    ASSERT_TRUE(in.Open(File(), false));
    EXPECT_EQ(in.GetErrorCode(), kRSOk);
    ASSERT_TRUE(in.BeginSection(kSectionA));
    uint8_t bytes[3] = {};
    EXPECT_TRUE(in.Read(bytes, 3));
    EXPECT_TRUE(in.Ok());

    CRSDataEx out(IRSData::kWriter);
    // This Open fails because the folder does not exist; the next Open on the same object must
    // still work.
    EXPECT_FALSE(out.Open((dir_.path() / "no" / "such" / "folder.rdf").string(), true));
    ASSERT_TRUE(out.Open(File("other.rdf"), true));
    EXPECT_TRUE(out.SetLastStep(1));
    EXPECT_TRUE(out.Close());
}

TEST_F(StateStreamTest, LargeSectionIsStoredAsOneThreadWouldStoreIt) {
    // Several buffers, coded on worker threads while the next is filled, and a short tail.
    const std::vector<uint8_t> content = MixedContent(3 * kStateBufferSize / kStateBlockSize + 21);
    const std::vector<uint8_t> small = {9, 8, 7};
    {
        CRSDataEx out(IRSData::kWriter);
        ASSERT_TRUE(out.Open(File(), true));
        ASSERT_TRUE(out.SetLastStep(1));
        ASSERT_TRUE(out.BeginSection(kSectionA));
        // 5000-byte writes cross block boundaries at shifting offsets.
        for (size_t at = 0; at < content.size(); at += 5000)
            ASSERT_TRUE(out.Write(content.data() + at, std::min<size_t>(5000, content.size() - at)));
        ASSERT_TRUE(out.BeginSection(kSectionB));
        ASSERT_TRUE(out.Write(small.data(), small.size()));
        ASSERT_TRUE(out.Close());
    }
    const std::vector<uint8_t> file = FileBytes(File());
    const std::vector<uint8_t> expected = ReferenceBody(content);
    const size_t body = kStateHeaderSize + kSectionHeaderSize;
    // Only the first section's body is compared; section B follows it in the file.
    ASSERT_GE(file.size(), body + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + body)) << "blocks out of order";

    // Leaving a section while its next batch is still decoding, then reading it whole.
    CRSDataEx in(IRSData::kReader);
    ASSERT_TRUE(in.Open(File(), false));
    std::vector<uint8_t> back(10);
    ASSERT_TRUE(in.BeginSection(kSectionA));
    ASSERT_TRUE(in.Read(back.data(), back.size()));
    // Switching to B after a 10-byte read leaves most of A unread.
    ASSERT_TRUE(in.BeginSection(kSectionB));
    ASSERT_TRUE(in.Read(back.data(), small.size()));
    EXPECT_TRUE(std::equal(small.begin(), small.end(), back.begin()));
    // Re-entering A starts again from its first byte, so the whole content comes back in one read.
    ASSERT_TRUE(in.BeginSection(kSectionA));
    back.assign(content.size(), 0);
    ASSERT_TRUE(in.Read(back.data(), back.size()));
    EXPECT_TRUE(back == content);
    EXPECT_FALSE(in.Read(back.data(), 1)) << "past the body";
}

TEST_F(StateStreamTest, DamagedLaterBlockFailsOnlyTheReadThatReachesIt) {
    // Blocks past the first buffer are decoded ahead on the workers; one that is damaged must
    // still let everything before it be read.
    const size_t blocks = 2 * kStateBufferSize / kStateBlockSize + 40;
    const std::vector<uint8_t> content = MixedContent(blocks);
    WriteOne(content);
    const std::vector<uint8_t> good = FileBytes(File());
    const size_t body = kStateHeaderSize + kSectionHeaderSize;
    // Where the words of blocks 200 (text, compressed) and 201 (noise, plain) are.
    std::vector<size_t> words;
    // Each step moves 2 word bytes plus the low-twelve-bit length plus one, e.g. 4098 bytes for a
    // plain block.
    for (size_t at = body; at + 2 <= good.size(); at += 2 + ((good[at] | good[at + 1] << 8) & 0x0FFF) + 1)
        words.push_back(at);
    // One word per block shows the walk stayed aligned up to the end of the single section.
    ASSERT_EQ(words.size(), blocks);
    struct Case {
        const char* name;
        size_t block;
        std::function<void(std::vector<uint8_t>&, size_t word)> damage;
    };
    const Case cases[] = {
        {"compressed block that does not inflate", 200,
         [](std::vector<uint8_t>& f, size_t word) {
             // Flips eight bytes of the zlib data just past its two-byte header, so the stream no
             // longer inflates.
             for (size_t i = 4; i < 12; ++i) f[word + i] ^= 0xA5;
         }},
        {"reserved bits in a block word", 201,
         [](std::vector<uint8_t>& f, size_t word) { f[word + 1] |= 0x40; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = good;
        c.damage(file, words[c.block]);
        WriteFileBytes(File(), file);
        CRSDataEx in(IRSData::kReader);
        ASSERT_TRUE(in.Open(File(), false));
        ASSERT_TRUE(in.BeginSection(kSectionA));
        // Exactly the bytes of the blocks before the damaged one.
        std::vector<uint8_t> back(c.block * kStateBlockSize);
        ASSERT_TRUE(in.Read(back.data(), back.size()));
        EXPECT_TRUE(std::equal(back.begin(), back.end(), content.begin()));
        uint8_t byte = 0;
        // The next byte belongs to the damaged block.
        EXPECT_FALSE(in.Read(&byte, 1));
        EXPECT_EQ(in.GetErrorCode(), kRSReadFailed);
    }
}

TEST_F(StateStreamTest, DamagedBodiesFailWithoutReadingPastThem) {
    const std::vector<uint8_t> content = RandomBytes(10000, 5);  // three plain blocks
    WriteOne(content);
    const std::vector<uint8_t> good = FileBytes(File());
    const size_t body = kStateHeaderSize + kSectionHeaderSize;
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // The first block is word 0x0FFF then 4096 bytes, ending at body + 4098. Cuts at 3000 and 2
    // leave it short. 0x10 in the high byte sets reserved bit 0x1000, and 0x80 marks random bytes
    // as zlib. A cut at 5000 leaves the body length pointing past the end of the file. A length of
    // 10 is shorter than the first block claims.
    const Case cases[] = {
        {"cut mid-block", [&](std::vector<uint8_t>& f) { f.resize(body + 3000); }},
        {"cut after a block word", [&](std::vector<uint8_t>& f) { f.resize(body + 2); }},
        {"reserved word bits", [&](std::vector<uint8_t>& f) { f[body + 1] |= 0x10; }},
        {"plain block marked compressed", [&](std::vector<uint8_t>& f) { f[body + 1] |= 0x80; }},
        {"body length past a cut file", [&](std::vector<uint8_t>& f) { f.resize(body + 5000); }},
        {"short body length", [&](std::vector<uint8_t>& f) { f[body - 4] = 10, f[body - 3] = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = good;
        c.damage(file);
        WriteFileBytes(File(), file);
        CRSDataEx in(IRSData::kReader);
        ASSERT_TRUE(in.Open(File(), false));
        std::vector<uint8_t> back(content.size());
        // The case passes whichever call fails, as long as one does and a nonzero code is left.
        const bool read = in.BeginSection(kSectionA) && in.Read(back.data(), back.size());
        EXPECT_FALSE(read);
        EXPECT_NE(in.GetErrorCode(), kRSOk);
    }
}

}  // namespace
}  // namespace keldrin
