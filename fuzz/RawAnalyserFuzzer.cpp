// The built-in signature analysers on arbitrary sectors: every analyser's CheckSignature on the
// first sector and, for those that match or not, FindFileSize over the data as an in-memory device.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/raw/BuiltInAnalysers.h"
#include "shared/ScanSettings.h"
#include "tests/support/MemoryDevice.h"

namespace {

using keldrin::test::MemoryDevice;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace keldrin;
    static RawAnalysers analysers = [] {
        RawAnalysers list;
        AppendAllAnalysers(list);
        return list;
    }();
    if (size < 1) return 0;
    // A small maximal size keeps walks over zeros or repeated patterns short.
    GetScanSettings().raw.maxFileSize = 1 + (data[0] & 0x7F) * 4096;
    MemoryDevice device = MemoryDevice::Padded({data + 1, size - 1}, 1);
    for (const auto& analyser : analysers) {
        CRawFileInfo candidate;
        const int matched = analyser->CheckSignature(device.bytes.data(), candidate);
        candidate.startSector = 0;
        // Walks must also stand data their own check would refuse.
        analyser->FindFileSize(candidate, &device);
        (void)matched;
    }
    return 0;
}
