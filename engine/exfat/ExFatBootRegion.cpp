#include "engine/exfat/ExFatBootRegion.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/bytes/LeReader.h"
#include "engine/exfat/ExFatLayout.h"

namespace keldrin::exfat {
namespace {

std::optional<ExFatGeometry> ReadRegionAt(IStorageDevice& device, int64_t volumeStart, int64_t regionSector,
                                          uint32_t expectedShift) {
    if (regionSector < 0 || volumeStart > INT64_MAX - regionSector - 96) return std::nullopt;
    uint8_t first[kSectorSize];
    if (!device.ReadSectors(first, volumeStart + regionSector, 1)) return std::nullopt;
    std::optional<ExFatGeometry> geometry = ParseBootSector(first);
    if (!geometry || (expectedShift != 0 && geometry->bytesPerSectorShift != expectedShift))
        return std::nullopt;
    std::vector<uint8_t> region(size_t{kBootRegionSectors} * geometry->unit * kSectorSize);
    if (!device.ReadSectors(region.data(), volumeStart + regionSector,
                            int64_t{kBootRegionSectors} * geometry->unit))
        return std::nullopt;
    if (!CheckBootRegion(region, *geometry)) return std::nullopt;
    return geometry;
}

}  // namespace

std::optional<ExFatGeometry> ParseBootSector(std::span<const uint8_t> sector) {
    const LeReader in(sector);
    if (sector.size() < kSectorSize) return std::nullopt;
    if (std::memcmp(sector.data() + kBsName, "EXFAT   ", 8) != 0) return std::nullopt;
    if (in.U16(kBsSignature) != 0xAA55) return std::nullopt;
    for (size_t i = 0; i < kBsMustBeZeroSize; ++i)
        if (sector[kBsMustBeZero + i] != 0) return std::nullopt;
    ExFatGeometry g;
    g.bytesPerSectorShift = in.U8(kBsBytesPerSectorShift);
    g.sectorsPerClusterShift = in.U8(kBsSectorsPerClusterShift);
    // Sectors of 512 bytes to 4 KiB, clusters of at most 32 MiB.
    if (g.bytesPerSectorShift < 9 || g.bytesPerSectorShift > 12) return std::nullopt;
    if (g.sectorsPerClusterShift > 25 - g.bytesPerSectorShift) return std::nullopt;
    g.unit = 1u << (g.bytesPerSectorShift - 9);
    g.sectorsPerCluster = 1u << (g.bytesPerSectorShift - 9 + g.sectorsPerClusterShift);
    const uint64_t volumeLength = in.U64(kBsVolumeLength);
    const uint32_t fatOffset = in.U32(kBsFatOffset);
    const uint32_t fatLength = in.U32(kBsFatLength);
    const uint32_t heapOffset = in.U32(kBsClusterHeapOffset);
    g.numberOfFats = in.U8(kBsNumberOfFats);
    g.clusterCount = in.U32(kBsClusterCount);
    g.rootCluster = in.U32(kBsRootCluster);
    g.serial = in.U32(kBsSerial);
    g.secondFatActive = (in.U16(kBsVolumeFlags) & 1) != 0 && g.numberOfFats == 2;
    if (g.numberOfFats != 1 && g.numberOfFats != 2) return std::nullopt;
    // Lengths in volume sectors; kept far from overflow when turned into device sectors.
    if (volumeLength == 0 || volumeLength > (uint64_t{1} << 52)) return std::nullopt;
    if (fatOffset < 24 || fatLength == 0) return std::nullopt;
    if (uint64_t{heapOffset} < uint64_t{fatOffset} + uint64_t{fatLength} * g.numberOfFats)
        return std::nullopt;
    if (heapOffset >= volumeLength) return std::nullopt;
    if (g.clusterCount == 0 || g.clusterCount > kMaxClusterCount) return std::nullopt;
    if ((uint64_t{g.clusterCount} << g.sectorsPerClusterShift) > volumeLength - heapOffset)
        return std::nullopt;
    if ((uint64_t{fatLength} << g.bytesPerSectorShift) < (uint64_t{g.clusterCount} + 2) * 4)
        return std::nullopt;
    if (!g.IsCluster(g.rootCluster)) return std::nullopt;
    g.volumeSectors = static_cast<int64_t>(volumeLength * g.unit);
    g.fatSector = int64_t{fatOffset} * g.unit;
    g.fatSectors = int64_t{fatLength} * g.unit;
    g.heapSector = int64_t{heapOffset} * g.unit;
    return g;
}

bool CheckBootRegion(std::span<const uint8_t> region, const ExFatGeometry& geometry) {
    const size_t sectorBytes = size_t{1} << geometry.bytesPerSectorShift;
    if (region.size() < sectorBytes * kBootRegionSectors) return false;
    const uint32_t sum = BootChecksum(region.first(sectorBytes * kChecksumSector));
    const LeReader check(region.subspan(sectorBytes * kChecksumSector, sectorBytes));
    for (size_t at = 0; at + 4 <= sectorBytes; at += 4)
        if (check.U32(at) != sum) return false;
    return true;
}

std::optional<ExFatGeometry> ReadBootRegion(IStorageDevice& device, int64_t volumeStart, bool* fromBackup) {
    if (fromBackup) *fromBackup = false;
    if (volumeStart < 0) return std::nullopt;
    if (std::optional<ExFatGeometry> main = ReadRegionAt(device, volumeStart, 0, 0)) return main;
    std::optional<ExFatGeometry> backup = ReadBackupBootRegion(device, volumeStart);
    if (backup && fromBackup) *fromBackup = true;
    return backup;
}

std::optional<ExFatGeometry> ReadBackupBootRegion(IStorageDevice& device, int64_t volumeStart) {
    if (volumeStart < 0) return std::nullopt;
    // The backup lies 12 volume sectors on; the sector size is the backup's own.
    for (uint32_t shift = 9; shift <= 12; ++shift) {
        const int64_t at = int64_t{kBackupBootSector} << (shift - 9);
        if (std::optional<ExFatGeometry> g = ReadRegionAt(device, volumeStart, at, shift)) return g;
    }
    return std::nullopt;
}

}  // namespace keldrin::exfat
