#include "engine/fat/FATBootRecord.h"

#include <algorithm>

#include "engine/bytes/LeReader.h"
#include "engine/fat/FatLayout.h"

namespace keldrin::fat {
namespace {

// The highest cluster number a chain may name.
constexpr int64_t kMaxValidCluster = 0x0FFFFFEF;

bool TypeTextIs(const LeReader& r, size_t offset, std::string_view text) {
    for (size_t i = 0; i < kFileSystemTypeSize; ++i) {
        const unsigned char c = r.U8(offset + i);
        const unsigned char lower = (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
        const unsigned char want = static_cast<unsigned char>(text[i]);
        const unsigned char wantLower = (want >= 'A' && want <= 'Z') ? want + ('a' - 'A') : want;
        if (lower != wantLower) return false;
    }
    return true;
}

bool IsClusterSize(uint8_t spc) {
    return spc != 0 && (spc & (spc - 1)) == 0;  // 1 .. 128 are the powers of two in a byte
}

// Floppies hold 64 (160 KiB) to 240 (2.88 MiB) root entries, hard disks 512; any whole number of
// sectors of them is a root folder.
bool RootEntriesUsable(uint16_t entries) {
    return entries >= kBootRecordSize / kDirEntrySize && entries <= 2048 &&
           (uint32_t{entries} * kDirEntrySize) % kBootRecordSize == 0;
}

bool HasSignature(const LeReader& r) {
    return r.U8(bpb::kSignature) == bpb::kSignature0 && r.U8(bpb::kSignature + 1) == bpb::kSignature1;
}

// A field that names no sector size a disk has (zeroed, or damaged) is read as 512 bytes, the size
// nearly every FAT volume has, rather than losing the volume.
uint32_t SectorSizeOf(const LeReader& r) {
    const uint16_t bytes = r.U16(bpb::kBytesPerSector);
    return bytes == 1024 || bytes == 2048 || bytes == 4096 ? bytes : 512;
}

bool CommonTests(const LeReader& r) {
    const uint8_t spc = r.U8(bpb::kSectorsPerCluster);
    return r.U8(bpb::kNumberOfFats) == 2 && IsClusterSize(spc) &&
           uint32_t{spc} * SectorSizeOf(r) <= kMaxClusterBytes && HasSignature(r);
}

}  // namespace

CFATBootRecord::CFATBootRecord(std::span<const uint8_t> bytes) {
    std::copy_n(bytes.begin(), std::min(bytes.size(), kBootRecordSize), bytes_);
    type_ = Classify(bytes_);
}

int CFATBootRecord::Classify(std::span<const uint8_t> bytes) {
    const LeReader r(bytes);
    if (!r.Has(0, kBootRecordSize) || !CommonTests(r)) return kFsUnknown;
    const uint16_t rootEntries = r.U16(bpb::kRootEntries);
    const uint16_t fat16 = r.U16(bpb::kFatSize16);
    if (TypeTextIs(r, bpb16::kFileSystemType, kFat12TypeText) && RootEntriesUsable(rootEntries) &&
        fat16 >= 1 && fat16 <= 200)
        return kFsFat12;
    if (TypeTextIs(r, bpb16::kFileSystemType, kFat16TypeText) && RootEntriesUsable(rootEntries) && fat16 != 0)
        return kFsFat16;
    if (TypeTextIs(r, bpb32::kFileSystemType, kFat32TypeText) && r.U32(bpb32::kFatSize32) != 0)
        return kFsFat32;
    return kFsUnknown;
}

uint64_t CFATBootRecord::GetTotalSectors() const {
    const LeReader r(bytes_);
    const uint16_t small = r.U16(bpb::kTotalSectors16);
    uint64_t own = 0;
    if (type_ == kFsFat12) own = small;
    if (type_ == kFsFat16) own = small ? small : r.U32(bpb::kTotalSectors32);
    if (type_ == kFsFat32) own = r.U32(bpb::kTotalSectors32);
    return own * GetSectorUnit();
}

uint64_t CFATBootRecord::GetSectorsPerFAT() const {
    const LeReader r(bytes_);
    uint64_t own = 0;
    if (type_ == kFsFat12 || type_ == kFsFat16) own = r.U16(bpb::kFatSize16);
    if (type_ == kFsFat32) own = r.U32(bpb32::kFatSize32);
    return own * GetSectorUnit();
}

uint32_t CFATBootRecord::GetBytesPerSector() const {
    return IsValid() ? SectorSizeOf(LeReader(bytes_)) : 0;
}

uint32_t CFATBootRecord::GetRootDirSectors() const {
    const uint32_t bytes = GetBytesPerSector();
    if (bytes == 0) return 0;
    const uint32_t own = (uint32_t{GetRootEntries()} * kDirEntrySize + bytes - 1) / bytes;
    return own * GetSectorUnit();
}

uint32_t CFATBootRecord::GetRootCluster() const {
    return type_ == kFsFat32 ? LeReader(bytes_).U32(bpb32::kRootCluster) : 0;
}
uint32_t CFATBootRecord::GetReservedSectors() const {
    return IsValid() ? uint32_t{LeReader(bytes_).U16(bpb::kReservedSectors)} * GetSectorUnit() : 0;
}
uint8_t CFATBootRecord::GetNumberOfFATs() const {
    return IsValid() ? bytes_[bpb::kNumberOfFats] : 0;
}
uint32_t CFATBootRecord::GetSectorsPerCluster() const {
    return IsValid() ? uint32_t{bytes_[bpb::kSectorsPerCluster]} * GetSectorUnit() : 0;
}
uint16_t CFATBootRecord::GetRootEntries() const {
    return LeReader(bytes_).U16(bpb::kRootEntries);
}

bool HasBootSignature(std::span<const uint8_t> sector) {
    const LeReader r(sector);
    return r.U8(0) != 0 && HasSignature(r);
}

bool IsFATStart(std::span<const uint8_t> sector) {
    const LeReader r(sector);
    if (!r.Has(0, 4)) return false;
    const uint32_t first = r.U32(0);
    const bool fat32 = (first & kFat32EntryMask) == kFat32Start;
    const bool fat16 = first == kFat16Start;
    const bool fat12 = (first & kFat12StartMask) == kFat12Start;
    return fat32 || fat16 || fat12;
}

bool IsFsInfoSector(std::span<const uint8_t> sector) {
    const LeReader r(sector);
    return r.Has(0, kBootRecordSize) && r.U32(0) == 0x41615252 && r.U32(484) == 0x61417272;
}

bool IsValidClusterNumber(int64_t n) {
    return n >= kFirstDataCluster && n <= kMaxValidCluster;
}

bool CheckFATPresence(IStorageDevice* device, std::span<const uint8_t> bootRecordBytes,
                      int64_t partitionStart) {
    if (!device || partitionStart < 0) return false;
    const CFATBootRecord boot(bootRecordBytes);
    if (!boot.IsValid()) return false;
    const uint64_t fats = uint64_t{boot.GetSectorsPerFAT()} * boot.GetNumberOfFATs();
    if (boot.GetTotalSectors() < fats) return false;
    uint8_t sector[kBootRecordSize];
    const int64_t first = partitionStart + boot.GetReservedSectors();
    if (device->ReadSectors(sector, first, 1) && IsFATStart(sector)) return true;
    return device->ReadSectors(sector, first + boot.GetSectorsPerFAT(), 1) && IsFATStart(sector);
}

}  // namespace keldrin::fat
