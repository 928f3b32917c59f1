#include "engine/devices/StripedVolumeDevice.h"

#include <algorithm>
#include <limits>

#include "engine/devices/DynamicDiskLayout.h"

namespace keldrin {

std::unique_ptr<CStripedVolumeDevice> CStripedVolumeDevice::Create(int kind, const DynamicVolumeInfo& info,
                                                                   std::vector<DynamicExtent> extents) {
    if (std::none_of(extents.begin(), extents.end(),
                     [](const DynamicExtent& e) { return e.disk != nullptr; }))
        return nullptr;
    if (!std::all_of(extents.begin(), extents.end(), IsUsableExtent)) return nullptr;
    // Every column holds as much as the shortest one: more would be a row with a hole in it.
    int64_t shortest = std::numeric_limits<int64_t>::max();
    for (const DynamicExtent& e : extents) shortest = std::min(shortest, e.sectorCount);
    const auto columns = static_cast<int64_t>(extents.size());
    if (shortest > std::numeric_limits<int64_t>::max() / columns) return nullptr;
    SortExtents(extents);
    DynamicVolumeInfo sized = info;
    sized.size = shortest * columns;
    return std::unique_ptr<CStripedVolumeDevice>(
        new CStripedVolumeDevice(kind, std::move(sized), std::move(extents)));
}

bool CStripedVolumeDevice::ReadRange(uint8_t* out, int64_t first, int64_t count, const GapSink& gaps) {
    constexpr int64_t S = ldm::kStripeSectors;
    const auto columns = static_cast<int64_t>(Extents().size());
    int64_t p = first;
    int64_t r = count;
    while (r > 0) {
        const int64_t row = p / (S * columns);
        const int64_t column = (p / S) % columns;
        const int64_t within = p % S;
        const int64_t piece = std::min(r, S - within);
        const DynamicExtent& e = Extents()[static_cast<size_t>(column)];
        // Where the piece lies inside its extent; what lies outside it holds nothing.
        const int64_t inside = row * S + within - e.volumeOffset;
        const int64_t held = inside < 0 ? 0 : std::clamp<int64_t>(e.sectorCount - inside, 0, piece);
        ReadMember(e, out, e.start + inside, held, p, gaps);
        if (held < piece) gaps(p + held, piece - held);
        out += piece * kSectorSize;
        p += piece;
        r -= piece;
    }
    return true;
}

}  // namespace keldrin
