// One block through each compressor and back, and the rule that tells a stored stream from raw bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include "engine/compress/BlockCodec.h"
#include "engine/compress/Compressor.h"
#include "tests/image/ImageTestSupport.h"

namespace keldrin {
namespace {

std::vector<uint8_t> Decode(uint32_t type, std::span<const uint8_t> stored, size_t* size = nullptr) {
    std::vector<uint8_t> out(kStoredBlockCapacity, 0);
    const auto decompressor = MakeDecompressor(type);
    const size_t got = DecompressBlock(decompressor.get(), stored, out);
    if (size) *size = got;
    return out;
}

TEST(BlockCodec, EveryMethodShrinksAndRestoresABlockTwiceInARow) {
    const std::vector<uint8_t> input = test::MixedSectors(256);
    const std::vector<uint8_t> shortInput = test::MixedSectors(100, 9);
    for (const uint32_t type : {1u, 2u, 3u}) {
        SCOPED_TRACE(CompressionTypeName(type));
        const auto compressor = MakeCompressor(type);
        ASSERT_TRUE(compressor);
        // The same compressor for a second, shorter block: the kept stream must start afresh.
        for (const std::vector<uint8_t>* block : {&input, &shortInput}) {
            std::vector<uint8_t> stored(kStoredBlockCapacity);
            const StoredBlock result = CompressBlock(compressor.get(), 5, *block, stored);
            EXPECT_FALSE(result.raw);
            EXPECT_LT(result.size, block->size());
            size_t size = 0;
            const std::vector<uint8_t> back = Decode(type, std::span(stored.data(), result.size), &size);
            EXPECT_EQ(size, block->size());
            EXPECT_TRUE(std::equal(block->begin(), block->end(), back.begin()));
        }
    }
    EXPECT_EQ(MakeCompressor(0), nullptr);
    EXPECT_EQ(MakeCompressor(4), nullptr);
    EXPECT_EQ(MakeDecompressor(7), nullptr);
}

TEST(BlockCodec, BytesThatAreNotOneWholeStreamAreTakenAsRaw) {
    // A raw block may begin with a valid zlib stream (a compressed file on the imaged disk): unless
    // the stream takes every stored byte and gives at most a block, it is raw.
    const std::string text(2000, 'x');
    std::vector<uint8_t> stream(compressBound(static_cast<uLong>(text.size())));
    uLongf streamSize = stream.size();
    ASSERT_EQ(compress(stream.data(), &streamSize, reinterpret_cast<const Bytef*>(text.data()), text.size()),
              Z_OK);
    stream.resize(streamSize);

    std::vector<uint8_t> block(kBlockBytes, 0x33);
    std::copy(stream.begin(), stream.end(), block.begin());
    size_t size = 0;
    std::vector<uint8_t> back = Decode(2, block, &size);
    EXPECT_EQ(size, kBlockBytes);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), back.begin()));

    // A whole stream that would give more than a block.
    const std::vector<uint8_t> zeros(kBlockBytes + 4096, 0);
    std::vector<uint8_t> big(compressBound(static_cast<uLong>(zeros.size())));
    uLongf bigSize = big.size();
    ASSERT_EQ(compress(big.data(), &bigSize, zeros.data(), zeros.size()), Z_OK);
    back = Decode(2, std::span(big.data(), bigSize), &size);
    EXPECT_EQ(size, bigSize);
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + static_cast<std::ptrdiff_t>(bigSize), back.begin()));

    // The same stream alone is a block.
    back = Decode(2, stream, &size);
    EXPECT_EQ(size, text.size());
}

TEST(BlockCodec, GarbageForEveryMethodIsCopiedAsStored) {
    std::vector<uint8_t> garbage(5000);
    std::mt19937 random(5);
    for (uint8_t& b : garbage) b = static_cast<uint8_t>(random());
    // Headers of each method followed by garbage.
    const std::vector<std::vector<uint8_t>> starts = {
        {0x78, 0x9C}, {'B', 'Z', 'h', '9', 0x31, 0x41, 0x59, 0x26}, {0x5D, 0, 0, 0x80, 0}};
    for (const uint32_t type : {0u, 1u, 2u, 3u}) {
        for (const auto& start : starts) {
            std::vector<uint8_t> stored = garbage;
            std::copy(start.begin(), start.end(), stored.begin());
            size_t size = 0;
            const std::vector<uint8_t> back = Decode(type, stored, &size);
            EXPECT_EQ(size, stored.size()) << type;
            EXPECT_TRUE(std::equal(stored.begin(), stored.end(), back.begin())) << type;
            EXPECT_TRUE(std::all_of(back.begin() + static_cast<std::ptrdiff_t>(size), back.end(),
                                    [](uint8_t b) { return b == 0; }));
        }
    }
}

TEST(BlockCodec, ErrorTextsOfEachMethod) {
    struct Case {
        uint32_t type;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {2, -6, "version error"},
        {2, -5, "buffer error - bad call"},
        {2, -4, "not enough memory"},
        {2, -3, "data error"},
        {2, -2, "invalid stream - bad call"},
        {2, -99, "unknown error"},
        {1, -9, "config error"},
        {1, -3, "not enough memory"},
        {1, -2, "parameter error - bad call"},
        {1, -1, "sequence error - bad call"},
        {1, -4, "unknown error"},
        {3, -5, "not enough memory"},
        {3, -4, "input/output error"},
        {3, -3, "thread synchronization error"},
        {3, -2, "initialization failed"},
        {3, -1, "bad call"},
        {3, -6, "unknown error"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(MakeCompressor(c.type)->GetErrorText(c.code), c.text) << c.type << " " << c.code;
    EXPECT_STREQ(MakeCompressor(1)->GetName(), "bzip2");
    EXPECT_STREQ(MakeCompressor(3)->GetName(), "lzma");
}

}  // namespace
}  // namespace keldrin
