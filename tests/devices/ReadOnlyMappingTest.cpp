#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "engine/devices/ReadOnlyMapping.h"
#include "tests/devices/DeviceTestSupport.h"
#include "tests/support/ResidentMemory.h"

namespace keldrin {
namespace {

// A file of 20 pattern sectors and 100 bytes more, opened read-only as a scan opens its source.
struct MappedFile {
    MappedFile() : bytes(test::Pattern(0, 20)) {
        bytes.resize(bytes.size() + 100, 0x5A);
        fd = open(dir.WriteFile("image", bytes).c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~MappedFile() {
        if (fd >= 0) close(fd);
    }
    test::TempDir dir;
    std::vector<unsigned char> bytes;
    int fd = -1;
};

TEST(ReadOnlyMapping, MapsRangesInsideTheFileOnly) {
    MappedFile file;
    ASSERT_GE(file.fd, 0);
    const auto size = static_cast<int64_t>(file.bytes.size());
    struct Case {
        int64_t offset, length;
        bool maps;
    } cases[] = {
        {0, size, true},     {512 * 3, 512 * 5, true}, {1000, size - 1000, true},  // unaligned
        {size - 1, 1, true}, {0, size + 1, false},     {size, 1, false},
        {0, 0, false},       {-1, 10, false},          {INT64_MAX, INT64_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset << "+" << c.length);
        CReadOnlyMapping mapping;
        ASSERT_EQ(mapping.Map(file.fd, c.offset, c.length), c.maps);
        if (!c.maps) {
            EXPECT_EQ(mapping.Data(), nullptr);
            EXPECT_FALSE(mapping.Populate(0, 1));
            continue;
        }
        ASSERT_EQ(mapping.Size(), c.length);
        EXPECT_EQ(std::memcmp(mapping.Data(), file.bytes.data() + c.offset, static_cast<size_t>(c.length)),
                  0);
        EXPECT_TRUE(mapping.Populate(0, c.length));
        EXPECT_TRUE(mapping.Populate(c.length - 1, 1));
        EXPECT_FALSE(mapping.Populate(c.length - 1, 2));
        EXPECT_FALSE(mapping.Populate(-1, 1));
        EXPECT_FALSE(mapping.Populate(0, 0));
    }
}

TEST(ReadOnlyMapping, RefusesWhatIsNoRegularFile) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    CReadOnlyMapping mapping;
    EXPECT_FALSE(mapping.Map(pipeEnds[0], 0, 1));
    EXPECT_FALSE(mapping.Map(-1, 0, 1));
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    // A mapping made again lets go of the former one.
    MappedFile file;
    ASSERT_TRUE(mapping.Map(file.fd, 0, 512));
    ASSERT_TRUE(mapping.Map(file.fd, 512, 512));
    EXPECT_EQ(std::memcmp(mapping.Data(), file.bytes.data() + 512, 512), 0);
    mapping.Unmap();
    EXPECT_EQ(mapping.Data(), nullptr);
    EXPECT_EQ(mapping.Size(), 0);
}

TEST(ReadOnlyMapping, ReleasesThePagesWhollyInsideTheRange) {
    // Nine pages of a file mapped from byte 1000 on: the mapped bytes fill neither the first page
    // nor the last.
    const auto page = static_cast<int64_t>(sysconf(_SC_PAGESIZE));
    const int64_t lead = 1000;
    test::TempDir dir;
    std::vector<unsigned char> bytes(static_cast<size_t>(8 * page + 100));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 4096);
    const int fd = open(dir.WriteFile("pages", bytes).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const int64_t size = static_cast<int64_t>(bytes.size()) - lead;
    struct Case {
        const char* what;
        int64_t offset, length, pagesLeft;
    } cases[] = {
        {"two whole pages", page - lead, 2 * page, 7},
        {"a byte later: the second page only partly", page - lead + 1, 2 * page, 8},
        {"from the start: the first page with it", 0, page - lead + 1, 8},
        {"to the end: the last page with it", 3 * page - lead, size - (3 * page - lead), 3},
        {"everything", 0, size, 0},
        {"inside one page", 3 * page - lead + 5, 10, 9},
        {"past the end", size - 10, 11, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CReadOnlyMapping mapping;
        ASSERT_TRUE(mapping.Map(fd, lead, size));
        ASSERT_TRUE(mapping.Populate(0, size));
        ASSERT_EQ(keldrin::testing::ResidentBytesOfMapping(mapping.Data()), 9 * page);
        mapping.Release(c.offset, c.length);
        EXPECT_EQ(keldrin::testing::ResidentBytesOfMapping(mapping.Data()), c.pagesLeft * page);
        // Populated again, the pages hold the file's bytes as before.
        ASSERT_TRUE(mapping.Populate(0, size));
        EXPECT_EQ(std::memcmp(mapping.Data(), bytes.data() + lead, static_cast<size_t>(size)), 0);
    }
    close(fd);
}

}  // namespace
}  // namespace keldrin
