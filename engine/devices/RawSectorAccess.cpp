#include "engine/devices/RawSectorAccess.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "engine/devices/StorageDevice.h"
#include "shared/ScanSettings.h"

namespace keldrin {
namespace {

// The largest sector number whose byte position still fits in 64 bits.
constexpr int64_t kMaxSectors = std::numeric_limits<int64_t>::max() / kSectorSize;

bool IgnoreBadSectors() {
    return GetScanSettings().ignoreBadSectors;
}

}  // namespace

RawSectorAccess::RawSectorAccess(std::unique_ptr<RawReader> reader)
    : reader_(reader ? std::move(reader) : MakeBlockDeviceReader()) {}

bool RawSectorAccess::Open(const std::string& path) {
    const bool opened = reader_->Open(path);
    const int logical = opened ? reader_->LogicalSectorSize() : 0;
    // Powers of two from 1024 to 64 KiB; anything else is read as given.
    logicalBytes_ =
        logical > kSectorSize && logical <= 65536 && (logical & (logical - 1)) == 0 ? logical : kSectorSize;
    return opened;
}

int64_t RawSectorAccess::ReadOnBoundaries(unsigned char* out, int64_t bytes, int64_t offset) {
    const int64_t unit = logicalBytes_;
    if (unit <= kSectorSize || (offset % unit == 0 && bytes % unit == 0))
        return reader_->ReadAt(out, bytes, offset);
    const int64_t first = offset / unit * unit;
    const int64_t lead = offset - first;
    const int64_t span = (lead + bytes + unit - 1) / unit * unit;
    std::vector<unsigned char> whole;
    try {
        whole.resize(static_cast<size_t>(span));
    } catch (const std::bad_alloc&) {
        return reader_->ReadAt(out, bytes, offset);
    }
    const int64_t got = reader_->ReadAt(whole.data(), span, first);
    if (got < 0) return -1;
    const int64_t useful = std::min(bytes, std::max<int64_t>(got - lead, 0));
    if (useful > 0) std::memcpy(out, whole.data() + lead, static_cast<size_t>(useful));
    return useful;
}

void RawSectorAccess::Close() {
    reader_->Close();
}

bool RawSectorAccess::IsOpen() const {
    return reader_->IsOpen();
}

bool RawSectorAccess::ReadSectors(void* buffer, int64_t firstSector, int64_t sectorCount) {
    if (sectorCount < 0 || sectorCount > kMaxSectors) return false;
    const int64_t bytes = sectorCount * kSectorSize;
    auto* out = static_cast<unsigned char*>(buffer);
    if (!reader_->IsOpen() || firstSector < 0 || firstSector > kMaxSectors - sectorCount) {
        if (bytes > 0) std::memset(out, 0, static_cast<size_t>(bytes));
        return false;
    }
    const bool ignoreBad = IgnoreBadSectors();
    if (ignoreBad && badSectors_.IsRangeBad(firstSector, firstSector + sectorCount)) {
        if (bytes > 0) std::memset(out, 0, static_cast<size_t>(bytes));
        givenAsZeros_.fetch_add(sectorCount, std::memory_order_relaxed);
        return true;
    }
    const int64_t got = ReadOnBoundaries(out, bytes, firstSector * kSectorSize);
    // A last sector that arrives in part still counts; its missing tail is zeroed, not left stale.
    if (got >= 0 && (got + kSectorSize - 1) / kSectorSize == sectorCount) {
        if (got < bytes) std::memset(out + got, 0, static_cast<size_t>(bytes - got));
        return true;
    }
    if (!ignoreBad) return false;
    if (bytes > 0) std::memset(out, 0, static_cast<size_t>(bytes));
    givenAsZeros_.fetch_add(sectorCount, std::memory_order_relaxed);
    ProbeBadRegion(firstSector);
    return true;
}

void RawSectorAccess::ProbeBadRegion(int64_t firstSector) {
    constexpr int64_t kProbeBytes = kProbeChunkSectors * kSectorSize;
    if (firstSector < 0 || firstSector > kMaxSectors) return;
    int64_t extent = kProbeSmallestStep;
    std::vector<unsigned char> probe;
    try {
        probe.resize(static_cast<size_t>(kProbeBytes));
    } catch (const std::bad_alloc&) {
        badSectors_.AddRange(firstSector, firstSector + extent * kProbeChunkSectors);
        return;
    }
    for (int64_t step = kProbeFirstStep; step > kProbeSmallestStep;) {
        const int64_t at = firstSector + step * kProbeChunkSectors;
        const bool readable = at >= 0 && at <= kMaxSectors - kProbeChunkSectors &&
                              ReadOnBoundaries(probe.data(), kProbeBytes, at * kSectorSize) == kProbeBytes;
        if (!readable) {
            extent = step;
            break;
        }
        step /= 2;
        if (step < kProbeSmallestStep) {
            extent = kProbeSmallestStep;
            break;
        }
    }
    badSectors_.AddRange(firstSector, firstSector + extent * kProbeChunkSectors);
}

int64_t RawSectorAccess::GetTotalSectors() {
    if (!reader_->IsOpen()) return 0;
    const int64_t bytes = reader_->SizeBytes();
    return bytes > 0 ? bytes / kSectorSize : 0;
}

bool RawSectorAccess::GetGeometry(DiskGeometry& geometry) {
    return reader_->IsOpen() && reader_->GetGeometry(geometry);
}

}  // namespace keldrin
