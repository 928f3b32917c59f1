#include "engine/ntfs/LogPages.h"

#include "engine/bytes/LeReader.h"
#include "engine/ntfs/NtfsLayout.h"

namespace keldrin::ntfs {
namespace {

constexpr size_t kPageSectors = kLogPageSize / multi_sector::kStride;
// A log record page's array: the sequence number, then one entry per sector.
constexpr size_t kRecordPageArrayCount = kPageSectors + 1;

bool SectorEndsEqual(const LeReader& r, size_t usnOffset) {
    const uint16_t usn = r.U16(usnOffset);
    for (size_t i = 0; i < kPageSectors; ++i) {
        if (r.U16(i * multi_sector::kStride + multi_sector::kStrideEnd) != usn) return false;
    }
    return true;
}

}  // namespace

bool IsValidRestartPage(std::span<const uint8_t> page) {
    const LeReader r(page);
    if (!r.Has(0, kLogPageSize) || r.U32(multi_sector::kSignature) != restart_page::kRstrSignature)
        return false;
    static constexpr uint8_t kNtfs[] = {'N', 0, 'T', 0, 'F', 0, 'S', 0};
    for (size_t i = 0; i < sizeof kNtfs; ++i) {
        if (r.U8(restart_page::kFirstClientName + i) != kNtfs[i]) return false;
    }
    return SectorEndsEqual(r, restart_page::kArrayOffset);
}

bool IsLogRecordPage(std::span<const uint8_t> page) {
    const LeReader r(page);
    if (!r.Has(0, kLogPageSize) || r.U32(multi_sector::kSignature) != record_page::kRcrdSignature)
        return false;
    if (r.U16(multi_sector::kArrayOffset) != record_page::kArrayOffset ||
        r.U16(multi_sector::kArrayCount) != kRecordPageArrayCount)
        return false;
    return SectorEndsEqual(r, record_page::kArrayOffset);
}

}  // namespace keldrin::ntfs
