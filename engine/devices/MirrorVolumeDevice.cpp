#include "engine/devices/MirrorVolumeDevice.h"

#include <algorithm>
#include <cstring>

#include "engine/devices/DynamicDiskLayout.h"

namespace keldrin {

std::unique_ptr<CMirrorVolumeDevice> CMirrorVolumeDevice::Create(int kind, const DynamicVolumeInfo& info,
                                                                 std::unique_ptr<IDynamicDevice> plex1,
                                                                 std::unique_ptr<IDynamicDevice> plex2) {
    std::vector<std::unique_ptr<IDynamicDevice>> plexes;
    if (plex1) plexes.push_back(std::move(plex1));
    if (plex2) plexes.push_back(std::move(plex2));
    if (plexes.empty()) return nullptr;
    DynamicVolumeInfo sized = info;
    sized.size = plexes.front()->GetTotalSectors();
    return std::unique_ptr<CMirrorVolumeDevice>(
        new CMirrorVolumeDevice(kind, std::move(sized), std::move(plexes)));
}

CMirrorVolumeDevice::CMirrorVolumeDevice(int kind, DynamicVolumeInfo info,
                                         std::vector<std::unique_ptr<IDynamicDevice>> plexes)
    : DynamicVolumeDevice(kind, std::move(info), {}), plexes_(std::move(plexes)) {}

void CMirrorVolumeDevice::GetExtents(std::vector<DynamicExtent>& out) {
    for (const auto& plex : plexes_) plex->GetExtents(out);
}

void CMirrorVolumeDevice::MemberDisks(std::vector<IStorageDevice*>& out) {
    std::vector<DynamicExtent> extents;
    GetExtents(extents);
    for (const DynamicExtent& e : extents)
        if (e.disk && std::find(out.begin(), out.end(), e.disk) == out.end()) out.push_back(e.disk);
}

bool CMirrorVolumeDevice::ReadRange(uint8_t* out, int64_t first, int64_t count, const GapSink& gaps) {
    auto fromAnyPlex = [this](uint8_t* into, int64_t at, int64_t n) {
        return std::any_of(plexes_.begin(), plexes_.end(),
                           [&](const auto& plex) { return plex->ReadComplete(into, at, n); });
    };
    int64_t p = first;
    int64_t r = count;
    while (r > 0) {
        const int64_t chunk = std::min(r, ldm::kMirrorChunkSectors);
        if (!fromAnyPlex(out, p, chunk)) {
            for (int64_t i = 0; i < chunk; ++i) {
                uint8_t* at = out + i * kSectorSize;
                if (!fromAnyPlex(at, p + i, 1)) {
                    std::memset(at, 0, kSectorSize);
                    gaps(p + i, 1);
                }
            }
        }
        out += chunk * kSectorSize;
        p += chunk;
        r -= chunk;
    }
    return true;
}

}  // namespace keldrin
