#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <span>

#include "engine/bytes/LeReader.h"

namespace keldrin {
namespace {

// Every width read in its byte order; any field reaching past the buffer reads as 0, with offsets
// near the top of size_t that would wrap a plain sum.
TEST(LeReader, ReadsInsideAndAnswersZeroOutside) {
    const uint8_t raw[] = {0x01, 0x02, 0x03, 0x04, 0xF5, 0xF6, 0xF7, 0xF8, 0x09};
    const LeReader bytes{std::span<const uint8_t>(raw)};
    constexpr size_t kHuge = std::numeric_limits<size_t>::max();
    struct Case {
        size_t offset;
        uint64_t u64;
        uint32_t u32, u16, u8, be32, be16;
    };
    const Case cases[] = {
        {0, 0xF8F7F6F504030201, 0x04030201, 0x0201, 0x01, 0x01020304, 0x0102},
        {1, 0x09F8F7F6F5040302, 0xF5040302, 0x0302, 0x02, 0x020304F5, 0x0203},
        {2, 0, 0xF6F50403, 0x0403, 0x03, 0x0304F5F6, 0x0304},
        {5, 0, 0x09F8F7F6, 0xF7F6, 0xF6, 0xF6F7F809, 0xF6F7},
        {6, 0, 0, 0xF8F7, 0xF7, 0, 0xF7F8},
        {8, 0, 0, 0, 0x09, 0, 0},
        {9, 0, 0, 0, 0, 0, 0},
        {10, 0, 0, 0, 0, 0, 0},
        {kHuge - 1, 0, 0, 0, 0, 0, 0},
        {kHuge, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(bytes.U64(c.offset), c.u64);
        EXPECT_EQ(bytes.U32(c.offset), c.u32);
        EXPECT_EQ(bytes.U16(c.offset), c.u16);
        EXPECT_EQ(bytes.U8(c.offset), c.u8);
        EXPECT_EQ(bytes.Be32(c.offset), c.be32);
        EXPECT_EQ(bytes.Be16(c.offset), c.be16);
    }
    EXPECT_EQ(LeReader{}.U32(0), 0u);
}

// The odd widths of run lists and references, and the sub-spans records are cut into.
TEST(LeReader, OddWidthsAndSubSpans) {
    const uint8_t raw[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    const LeReader bytes{std::span<const uint8_t>(raw)};
    EXPECT_EQ(bytes.Uint(0, 3), 0x332211u);
    EXPECT_EQ(bytes.Uint(0, 6), 0x665544332211u);
    EXPECT_EQ(bytes.Uint(1, 0), 0u);
    EXPECT_EQ(bytes.Uint(4, 3), 0u);  // past the end
    EXPECT_EQ(bytes.Uint(0, 9), 0u);  // wider than a number
    EXPECT_EQ(bytes.Sub(2, 3).size(), 3u);
    EXPECT_EQ(bytes.Sub(2, 3)[0], 0x33);
    EXPECT_TRUE(bytes.Sub(4, 3).empty());
    EXPECT_TRUE(bytes.Sub(std::numeric_limits<size_t>::max(), 1).empty());
    EXPECT_TRUE(bytes.Has(6, 0));
    EXPECT_FALSE(bytes.Has(7, 0));
}

}  // namespace
}  // namespace keldrin
