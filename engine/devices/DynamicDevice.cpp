#include "engine/devices/DynamicDevice.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "shared/Log.h"

namespace keldrin {

const char* DynamicVolumeKindName(int kind) {
    switch (kind) {
        case kDynamicSimple:
            return "Simple";
        case kDynamicMirror:
            return "Mirror";
        case kDynamicSpanned:
            return "Spanned";
        case kDynamicStriped:
            return "Striped";
        case kDynamicRaid5:
            return "RAID-5";
        default:
            return "Unknown";
    }
}

bool IsUsableExtent(const DynamicExtent& e) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    return e.sectorCount > 0 && e.volumeOffset >= 0 && e.start >= 0 &&
           e.volumeOffset <= kMax - e.sectorCount && e.start <= kMax - e.sectorCount;
}

void SortExtents(std::vector<DynamicExtent>& extents) {
    std::stable_sort(extents.begin(), extents.end(), [](const DynamicExtent& a, const DynamicExtent& b) {
        if (a.volumeOffset != b.volumeOffset) return a.volumeOffset < b.volumeOffset;
        return a.column < b.column;
    });
}

DynamicVolumeDevice::DynamicVolumeDevice(int kind, DynamicVolumeInfo info, std::vector<DynamicExtent> extents)
    : kind_(kind), info_(std::move(info)), extents_(std::move(extents)) {}

bool DynamicVolumeDevice::ReadSectors(void* buffer, int64_t firstSector, int64_t sectorCount) {
    if (sectorCount < 0 || sectorCount > std::numeric_limits<int64_t>::max() / kSectorSize) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    if (sectorCount > 0) std::memset(out, 0, static_cast<size_t>(sectorCount) * kSectorSize);
    const int64_t size = info_.size;
    if (firstSector < 0 || firstSector >= size || sectorCount > size) return false;
    // A read running past the end gets zeros for the rest.
    const int64_t inside = std::min(sectorCount, size - firstSector);
    return ReadRange(out, firstSector, inside,
                     [this](int64_t first, int64_t count) { TellGap(first, count); });
}

bool DynamicVolumeDevice::ReadComplete(void* buffer, int64_t firstSector, int64_t sectorCount) {
    if (sectorCount < 0 || sectorCount > std::numeric_limits<int64_t>::max() / kSectorSize) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    if (sectorCount > 0) std::memset(out, 0, static_cast<size_t>(sectorCount) * kSectorSize);
    const int64_t size = info_.size;
    if (firstSector < 0 || firstSector >= size || sectorCount > size - firstSector) return false;
    bool whole = true;
    const bool ok = ReadRange(out, firstSector, sectorCount, [&whole](int64_t, int64_t) { whole = false; });
    return ok && whole;
}

void DynamicVolumeDevice::TellGap(int64_t first, int64_t count) {
    if (count <= 0) return;
    givenAsZeros_.fetch_add(count, std::memory_order_relaxed);
    if (badSectors_.IsRangeBad(first, first + count)) return;
    badSectors_.AddRange(first, first + count - 1);
    ReleaseTrace("LDM: volume %s: sectors %lld to %lld could not be read from its members, given as zeros",
                 info_.volumeName.c_str(), static_cast<long long>(first),
                 static_cast<long long>(first + count - 1));
}

void DynamicVolumeDevice::ReadMember(const DynamicExtent& extent, uint8_t* out, int64_t diskSector,
                                     int64_t count, int64_t volumeSector, const GapSink& gaps) {
    if (count <= 0) return;
    if (!extent.disk) {
        gaps(volumeSector, count);
        return;
    }
    if (extent.disk->ReadSectors(out, diskSector, count)) return;
    // Only the sectors at fault stay zero; runs of them are told as one gap.
    int64_t gapStart = -1;
    for (int64_t i = 0; i < count; ++i) {
        uint8_t* at = out + i * kSectorSize;
        const bool read = extent.disk->ReadSectors(at, diskSector + i, 1);
        if (!read) std::memset(at, 0, kSectorSize);
        if (!read && gapStart < 0) gapStart = i;
        if (read && gapStart >= 0) {
            gaps(volumeSector + gapStart, i - gapStart);
            gapStart = -1;
        }
    }
    if (gapStart >= 0) gaps(volumeSector + gapStart, count - gapStart);
}

void DynamicVolumeDevice::MemberDisks(std::vector<IStorageDevice*>& out) {
    for (const DynamicExtent& e : extents_)
        if (e.disk && std::find(out.begin(), out.end(), e.disk) == out.end()) out.push_back(e.disk);
}

int64_t DynamicVolumeDevice::SectorsGivenAsZeros() {
    // The members' own zeros (a disk read with "ignore bad sectors") count as well.
    std::vector<IStorageDevice*> disks;
    MemberDisks(disks);
    int64_t total = givenAsZeros_.load(std::memory_order_relaxed);
    for (IStorageDevice* disk : disks) total += disk->SectorsGivenAsZeros();
    return total;
}

bool DynamicVolumeDevice::ReadsConcurrently() {
    std::vector<IStorageDevice*> disks;
    MemberDisks(disks);
    return std::all_of(disks.begin(), disks.end(), [](IStorageDevice* d) { return d->ReadsConcurrently(); });
}

void DynamicVolumeDevice::GetExtents(std::vector<DynamicExtent>& out) {
    out.insert(out.end(), extents_.begin(), extents_.end());
}

bool DynamicVolumeDevice::IsSameVolume(IDynamicDevice& other) {
    if (other.GetVolumeKind() != GetVolumeKind()) return false;
    std::vector<DynamicExtent> theirs;
    other.GetExtents(theirs);
    std::vector<DynamicExtent> ours;
    GetExtents(ours);
    return std::all_of(ours.begin(), ours.end(), [&theirs](const DynamicExtent& a) {
        return std::any_of(theirs.begin(), theirs.end(), [&a](const DynamicExtent& b) {
            return a.sectorCount == b.sectorCount && a.start == b.start && a.volumeOffset == b.volumeOffset &&
                   a.disk == b.disk && a.diskId == b.diskId;
        });
    });
}

}  // namespace keldrin
