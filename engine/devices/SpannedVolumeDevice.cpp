#include "engine/devices/SpannedVolumeDevice.h"

#include <algorithm>
#include <limits>

namespace keldrin {

std::unique_ptr<CSpannedVolumeDevice> CSpannedVolumeDevice::Create(int kind, const DynamicVolumeInfo& info,
                                                                   std::vector<DynamicExtent> extents) {
    if (std::none_of(extents.begin(), extents.end(),
                     [](const DynamicExtent& e) { return e.disk != nullptr; }))
        return nullptr;
    int64_t size = 0;
    for (const DynamicExtent& e : extents) {
        if (!IsUsableExtent(e) || e.sectorCount > std::numeric_limits<int64_t>::max() - size) return nullptr;
        size += e.sectorCount;
    }
    SortExtents(extents);
    DynamicVolumeInfo sized = info;
    sized.size = size;
    return std::unique_ptr<CSpannedVolumeDevice>(
        new CSpannedVolumeDevice(kind, std::move(sized), std::move(extents)));
}

bool CSpannedVolumeDevice::ReadRange(uint8_t* out, int64_t first, int64_t count, const GapSink& gaps) {
    int64_t p = first;
    int64_t r = count;
    while (r > 0) {
        const DynamicExtent* holder = nullptr;
        int64_t next = std::numeric_limits<int64_t>::max();  // the nearest extent after p
        for (const DynamicExtent& e : Extents()) {
            if (e.volumeOffset <= p && p - e.volumeOffset < e.sectorCount) {
                holder = &e;
                break;
            }
            if (e.volumeOffset > p) next = std::min(next, e.volumeOffset);
        }
        int64_t piece = 0;
        if (holder) {
            piece = std::min(r, holder->volumeOffset + holder->sectorCount - p);
            ReadMember(*holder, out, holder->start + (p - holder->volumeOffset), piece, p, gaps);
        } else {
            // A stretch no extent covers holds nothing.
            piece = std::min(r, next - p);
            gaps(p, piece);
        }
        out += piece * kSectorSize;
        p += piece;
        r -= piece;
    }
    return true;
}

}  // namespace keldrin
