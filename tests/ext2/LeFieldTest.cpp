#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <span>

#include "engine/ext2/Ext2Le.h"

namespace keldrin::ext2 {
namespace {

// Fields read in little-endian order; any field reaching past the buffer reads as 0, with offsets
// near the top of size_t that would wrap a plain sum.
TEST(Ext2LeField, ReadsInsideAndAnswersZeroOutside) {
    const uint8_t raw[] = {0x01, 0x02, 0x03, 0x04, 0xF5, 0xF6};
    const std::span<const uint8_t> bytes(raw);
    constexpr size_t kHuge = std::numeric_limits<size_t>::max();
    struct Case {
        size_t offset;
        uint32_t le32, le16, le8;
    };
    const Case cases[] = {
        {0, 0x04030201, 0x0201, 0x01},
        {2, 0xF6F50403, 0x0403, 0x03},
        {3, 0, 0xF504, 0x04},
        {4, 0, 0xF6F5, 0xF5},
        {5, 0, 0, 0xF6},
        {6, 0, 0, 0},
        {7, 0, 0, 0},
        {kHuge - 1, 0, 0, 0},
        {kHuge, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(Le32(bytes, c.offset), c.le32);
        EXPECT_EQ(Le16(bytes, c.offset), c.le16);
        EXPECT_EQ(Le8(bytes, c.offset), c.le8);
    }
    EXPECT_EQ(Le32({}, 0), 0u);
}

}  // namespace
}  // namespace keldrin::ext2
