// A partition table that is refused leaves one trace line naming its sector and the byte that broke a
// rule; a disk without such a table leaves none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/devices/PartitionTableAnalyze.h"
#include "shared/Log.h"
#include "tests/devices/PartitionFixtures.h"

namespace keldrin {
namespace {

using test::DiskImage;
using test::ImageBytesDevice;

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string TraceOf(const DiskImage& image) {
    const auto log =
        std::filesystem::temp_directory_path() / ("partition-rejection-" + std::to_string(getpid()) + ".log");
    InitLog(log.c_str(), LOGLEVEL_TRACE, LOGTYPE_NORMAL);
    ImageBytesDevice disk(image.Bytes());
    std::vector<PartitionRecord> records;
    CPartitionTableAnalyze::ReadBasicPartitions(&disk, test::FakeIdentifier(), records, nullptr);
    InitLog("", LOGLEVEL_TRACE, LOGTYPE_NORMAL);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(log);
    return text.str();
}

TEST(PartitionRejection, RefusedTablesAreTracedOnceWithTheirByte) {
    struct Case {
        const char* what;
        std::function<void(DiskImage&)> make;
        std::string line;  // empty: no table line may be written
    } cases[] = {
        {"a status byte of 0x01 in the second entry",
         [](DiskImage& d) {
             d.SetMbrEntry(0, 0, 0x83, 100, 1000);
             d.SetMbrEntry(0, 1, 0x83, 1100, 1000, 0x01);
         },
         "MBR: partition table of sector 0 rejected at byte 462: status 0x01 is neither 0x00 nor 0x80"},
        {"a GPT header with a broken checksum", [](DiskImage& d) { d.SetGptHeader(2, 128, 128, true); },
         "GPT: header of sector 1 rejected at byte 16: checksum mismatch"},
        {"a GPT header naming entries of 64 bytes", [](DiskImage& d) { d.SetGptHeader(2, 4, 64); },
         "GPT: header of sector 1 rejected at byte 84: entry size out of range"},
        {"a sound MBR", [](DiskImage& d) { d.SetMbrEntry(0, 0, 0x83, 100, 1000); }, ""},
        {"a protective MBR without a GPT header", [](DiskImage& d) { d.SetProtectiveMbr(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskImage image(4096);
        c.make(image);
        const std::string trace = TraceOf(image);
        const size_t lines = Count(trace, "MBR: ") + Count(trace, "GPT: ");
        if (c.line.empty()) {
            EXPECT_EQ(lines, 0u) << trace;
        } else {
            EXPECT_EQ(Count(trace, c.line), 1u) << trace;
            EXPECT_EQ(lines, 1u) << trace;
        }
    }
}

}  // namespace
}  // namespace keldrin
