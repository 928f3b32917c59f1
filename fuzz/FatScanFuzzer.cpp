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
#include "fuzz/ScanFuzzInput.h"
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
    fuzz::WritePieces(device, data, size, 1);

    CFATSearchController analyser;
    fuzz::ScanInBlocks(analyser, device, block);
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
