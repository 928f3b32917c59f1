#include "engine/devices/Raid5VolumeDevice.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/devices/DynamicDiskLayout.h"

namespace keldrin {
namespace {

constexpr int64_t S = ldm::kStripeSectors;

// The piece of a column's row, read whole or not at all.
bool ReadColumn(const DynamicExtent& e, uint8_t* out, int64_t offsetInColumn, int64_t count) {
    if (!e.disk) return false;
    const int64_t inside = offsetInColumn - e.volumeOffset;
    if (inside < 0 || inside > e.sectorCount - count) return false;
    return e.disk->ReadSectors(out, e.start + inside, count);
}

}  // namespace

std::unique_ptr<CRaid5VolumeDevice> CRaid5VolumeDevice::Create(int kind, const DynamicVolumeInfo& info,
                                                               std::vector<DynamicExtent> extents) {
    if (extents.size() < 2) return nullptr;
    const auto missing = std::count_if(extents.begin(), extents.end(),
                                       [](const DynamicExtent& e) { return e.disk == nullptr; });
    if (missing > 1) return nullptr;
    if (!std::all_of(extents.begin(), extents.end(), IsUsableExtent)) return nullptr;
    int64_t shortest = std::numeric_limits<int64_t>::max();
    for (const DynamicExtent& e : extents) shortest = std::min(shortest, e.sectorCount);
    const auto dataColumns = static_cast<int64_t>(extents.size()) - 1;
    if (shortest > std::numeric_limits<int64_t>::max() / dataColumns) return nullptr;
    SortExtents(extents);
    DynamicVolumeInfo sized = info;
    sized.size = shortest * dataColumns;
    return std::unique_ptr<CRaid5VolumeDevice>(
        new CRaid5VolumeDevice(kind, std::move(sized), std::move(extents)));
}

bool CRaid5VolumeDevice::ReadRange(uint8_t* out, int64_t first, int64_t count, const GapSink&) {
    const std::vector<DynamicExtent>& columns = Extents();
    const auto n = static_cast<int64_t>(columns.size());
    std::vector<uint8_t> other;  // one column's piece while a piece is rebuilt
    int64_t p = first;
    int64_t r = count;
    while (r > 0) {
        const int64_t row = p / ((n - 1) * S);
        const int64_t parity = n - 1 - row % n;
        const int64_t k = (p / S) % (n - 1);
        const int64_t data = (parity + 1 + k) % n;
        const int64_t within = p % S;
        const int64_t piece = std::min(r, S - within);
        const int64_t offset = row * S + within;
        if (!ReadColumn(columns[static_cast<size_t>(data)], out, offset, piece)) {
            // The piece is the exclusive-or of the same sectors of every other column, parity included.
            const size_t bytes = static_cast<size_t>(piece) * kSectorSize;
            std::memset(out, 0, bytes);
            other.resize(bytes);
            for (int64_t c = 0; c < n; ++c) {
                if (c == data) continue;
                if (!ReadColumn(columns[static_cast<size_t>(c)], other.data(), offset, piece)) {
                    std::memset(out, 0, bytes);
                    return false;
                }
                for (size_t i = 0; i < bytes; ++i) out[i] ^= other[i];
            }
        }
        out += piece * kSectorSize;
        p += piece;
        r -= piece;
    }
    return true;
}

}  // namespace keldrin
