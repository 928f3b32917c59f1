#include "engine/devices/SimpleVolumeDevice.h"

#include <algorithm>

namespace keldrin {

std::unique_ptr<CSimpleVolumeDevice> CSimpleVolumeDevice::Create(int kind, const DynamicVolumeInfo& info,
                                                                 std::vector<DynamicExtent> extents) {
    if (extents.size() != 1 || !extents[0].disk || !IsUsableExtent(extents[0])) return nullptr;
    DynamicVolumeInfo sized = info;
    sized.size = extents[0].sectorCount;
    return std::unique_ptr<CSimpleVolumeDevice>(
        new CSimpleVolumeDevice(kind, std::move(sized), std::move(extents)));
}

bool CSimpleVolumeDevice::ReadRange(uint8_t* out, int64_t first, int64_t count, const GapSink& gaps) {
    const DynamicExtent& e = Extents().front();
    ReadMember(e, out, e.start + first, count, first, gaps);
    return true;
}

}  // namespace keldrin
