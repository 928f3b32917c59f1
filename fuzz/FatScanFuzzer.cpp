// Arbitrary sectors through the FAT analyser of the sector scan (boot records, FAT starts, the
// folder-sector test), then the complete build of every candidate it finds, and the analyser's
// saved state read back from arbitrary bytes: none may crash, hang, leak or read outside a buffer.
//
// The input is a sparse device of 4096 sectors, so that a small input can still hold a boot
// record, its FATs and folders far apart: byte 0 picks the scan's block size (1 to 256 sectors,
// so that the waiting FAT positions cross block ends), then pieces follow, each 2 bytes of first
// sector, 1 byte of sector count - 1, and that many sectors of bytes (the last may be short).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "engine/fat/FATSearchController.h"
#include "engine/model/FileTree.h"
#include "engine/search/SearchCounters.h"
#include "tests/support/MemoryDevice.h"

namespace {

using namespace keldrin;
using namespace keldrin::fat;

constexpr int64_t kDeviceSectors = 4096;
// Builds are the slow part; a few candidates show every path.
constexpr int kMaxBuilds = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    keldrin::test::MemoryDevice device(kDeviceSectors);
    const int64_t block = int64_t{data[0]} + 1;
    size_t at = 1;
    while (at + 3 <= size) {
        const int64_t sector = (data[at] | data[at + 1] << 8) % kDeviceSectors;
        const size_t want = (size_t{data[at + 2]} + 1) * kSectorSize;
        at += 3;
        const size_t take = std::min(want, size - at);
        const size_t room = static_cast<size_t>(kDeviceSectors - sector) * kSectorSize;
        std::memcpy(device.bytes.data() + sector * kSectorSize, data + at, std::min(take, room));
        at += take;
    }

    CFATSearchController analyser;
    analyser.SetDevice(&device);
    analyser.SetBlockSize(block);
    analyser.BeginSearch();
    SearchCounters counters;
    for (int64_t first = 0; first < kDeviceSectors; first += block)
        analyser.AnalyzeSectors(first, std::min(block, kDeviceSectors - first), counters);
    analyser.EndSearch();
    CandidateList candidates;
    analyser.GetResults(candidates);
    int built = 0;
    for (const auto& candidate : candidates) {
        if (built == kMaxBuilds) break;
        TreeOwner<CFileSystemNode> tree(analyser.BuildTree(candidate.get(), &device, built++, nullptr));
    }

    CFATSearchController restored;
    restored.LoadState(std::span<const uint8_t>(data, size).subspan(1));
    return 0;
}
