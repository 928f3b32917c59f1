// The recovery writer's readers of on-disk bytes: LZNT1 units, and the MFT records read again at
// copy time for resident values and the $EFS stream.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/ntfs/NTFSFileProperties.h"
#include "engine/output/Lznt1.h"
#include "engine/output/RecordReload.h"
#include "tests/support/MemoryDevice.h"

namespace {

using keldrin::test::MemoryDevice;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace keldrin;
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (mode & 1) {
        std::vector<uint8_t> out(1 + (mode >> 1) * 257 % 65536);
        if (output::DecompressLznt1Unit({data, size}, out) > out.size()) std::abort();
        return 0;
    }
    MemoryDevice device = MemoryDevice::Padded({data, size}, 16);
    NTFSPropertiesRecord record;
    record.name = "f";
    record.size = 100;
    record.recordSector = 0;
    record.extensionRecords = {{static_cast<int64_t>(mode >> 1) % 20, 1}};
    auto properties = CNTFSFileProperties::InitFromRecord(record);
    output::ReloadedRecords set;
    if (!properties || !output::ReloadRecordSet(device, *properties, set)) return 0;
    std::vector<uint8_t> value(output::kMaxResidentBytes);
    if (output::ReadResidentData(set, value.data(), value.size()) > static_cast<int64_t>(value.size()))
        std::abort();
    std::vector<uint8_t> efs;
    const int64_t length = output::ReadEfsStream(set, device, {0, 8}, efs);
    if (length > static_cast<int64_t>(output::kMaxEfsStreamBytes) ||
        (length >= 0 && efs.size() != size_t(length)))
        std::abort();
    return 0;
}
