#include "engine/ntfs/NTFSDBR.h"

#include <algorithm>

#include "engine/bytes/LeReader.h"

namespace keldrin::ntfs {
namespace {

int64_t SignedOrMinus(uint64_t v) {
    return v > static_cast<uint64_t>(INT64_MAX) ? -1 : static_cast<int64_t>(v);
}

bool OemIsNtfs(std::span<const uint8_t> sector) {
    static constexpr char kOem[] = "NTFS    ";
    for (size_t i = 0; i < boot_sector::kOemIdSize; ++i) {
        uint8_t c = sector[boot_sector::kOemId + i];
        if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
        if (c != static_cast<uint8_t>(kOem[i])) return false;
    }
    return true;
}

}  // namespace

CNTFSDBR::CNTFSDBR(std::span<const uint8_t> sector) {
    std::copy_n(sector.begin(), std::min(sector.size(), bytes_.size()), bytes_.begin());
}

bool CNTFSDBR::IsValid() const {
    return IsValidNtfsBootSector(bytes_);
}

Verdict CheckNtfsBootSector(std::span<const uint8_t> sector, Rejection* why) {
    if (sector.size() < boot_sector::kSize || !OemIsNtfs(sector)) return Verdict::kNotThisFormat;
    const auto damaged = [why](size_t offset, const char* reason) {
        if (why) *why = {offset, reason};
        return Verdict::kDamaged;
    };
    const LeReader r(sector);
    const uint16_t bytesPerSector = r.U16(boot_sector::kBytesPerSector);
    if (bytesPerSector != 512 && bytesPerSector != 1024 && bytesPerSector != 2048 && bytesPerSector != 4096)
        return damaged(boot_sector::kBytesPerSector, "bytes per sector not 512, 1024, 2048 or 4096");
    const uint8_t spc = r.U8(boot_sector::kSectorsPerCluster);
    if (spc == 0 || spc > 128 || (spc & (spc - 1)) != 0)
        return damaged(boot_sector::kSectorsPerCluster, "sectors per cluster not a power of two up to 128");
    if (uint32_t{spc} * bytesPerSector > kMaxClusterBytes)
        return damaged(boot_sector::kSectorsPerCluster, "cluster larger than 64 KiB");
    static constexpr struct {
        size_t offset;
        size_t width;
    } kFatOnly[] = {{boot_sector::kReservedSectors, 2}, {boot_sector::kFatCount, 1},
                    {boot_sector::kRootEntries, 2},     {boot_sector::kSectors16, 2},
                    {boot_sector::kSectorsPerFat, 2},   {boot_sector::kSectors32, 4}};
    for (const auto& field : kFatOnly) {
        if (r.Uint(field.offset, field.width) != 0)
            return damaged(field.offset, "a field only FAT uses is not zero");
    }
    if (r.U8(boot_sector::kSignature) != 0x55 || r.U8(boot_sector::kSignature + 1) != 0xAA)
        return damaged(boot_sector::kSignature, "no 0x55 0xAA at the end");
    return Verdict::kValid;
}

bool IsValidNtfsBootSector(std::span<const uint8_t> sector) {
    return CheckNtfsBootSector(sector) == Verdict::kValid;
}

bool ReadBootSector(IStorageDevice& device, int64_t sector, CNTFSDBR& out) {
    uint8_t bytes[boot_sector::kSize] = {};
    if (!device.ReadSectors(bytes, sector, 1)) return false;
    Rejection why;
    const Verdict verdict = CheckNtfsBootSector(bytes, &why);
    if (verdict == Verdict::kDamaged) TraceRejected("boot sector at sector", sector, why);
    out = CNTFSDBR(std::span<const uint8_t>(bytes));
    return verdict == Verdict::kValid;
}

uint32_t GetFileRecordSize(const CNTFSDBR& boot) {
    const int8_t n = static_cast<int8_t>(LeReader(boot.Bytes()).U8(boot_sector::kClustersPerFileRecord));
    if (n == 0) return 1024;
    if (n < 0) return -n > 31 ? 0 : uint32_t{1} << -n;
    return static_cast<uint32_t>(n) * 512 * GetSectorsPerCluster(boot);
}

int64_t GetMftCluster(const CNTFSDBR& boot) {
    return SignedOrMinus(LeReader(boot.Bytes()).U64(boot_sector::kMftCluster));
}
int64_t GetMftMirrCluster(const CNTFSDBR& boot) {
    return SignedOrMinus(LeReader(boot.Bytes()).U64(boot_sector::kMftMirrCluster));
}
uint32_t GetBytesPerSector(const CNTFSDBR& boot) {
    return LeReader(boot.Bytes()).U16(boot_sector::kBytesPerSector);
}

uint32_t GetSectorUnit(const CNTFSDBR& boot) {
    return std::max<uint32_t>(GetBytesPerSector(boot) / 512, 1);
}

uint32_t GetSectorsPerCluster(const CNTFSDBR& boot) {
    return LeReader(boot.Bytes()).U8(boot_sector::kSectorsPerCluster) * GetSectorUnit(boot);
}

int64_t GetTotalSectors(const CNTFSDBR& boot) {
    const int64_t total = SignedOrMinus(LeReader(boot.Bytes()).U64(boot_sector::kTotalSectors));
    const int64_t unit = GetSectorUnit(boot);
    return total < 0 || total > INT64_MAX / unit ? 0 : total * unit;
}

uint64_t GetVolumeSerial(const CNTFSDBR& boot) {
    return LeReader(boot.Bytes()).U64(boot_sector::kSerialNumber);
}

std::string GetOemId(const CNTFSDBR& boot) {
    const auto b = boot.Bytes().subspan(boot_sector::kOemId, boot_sector::kOemIdSize);
    return std::string(b.begin(), b.end());
}

}  // namespace keldrin::ntfs
