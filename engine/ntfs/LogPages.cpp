#include "engine/ntfs/LogPages.h"

#include "engine/bytes/LeReader.h"
#include "engine/ntfs/NtfsLayout.h"
#include "engine/ntfs/Rejection.h"

namespace keldrin::ntfs {
namespace {

constexpr size_t kPageSectors = kLogPageSize / multi_sector::kStride;
// A log record page's array: the sequence number, then one entry per sector.
constexpr size_t kRecordPageArrayCount = kPageSectors + 1;

// Where the first sector end that differs from the update sequence number lies; 0 when none does.
size_t UnequalSectorEnd(const LeReader& r, size_t usnOffset) {
    const uint16_t usn = r.U16(usnOffset);
    for (size_t i = 0; i < kPageSectors; ++i) {
        const size_t end = i * multi_sector::kStride + multi_sector::kStrideEnd;
        if (r.U16(end) != usn) return end;
    }
    return 0;
}

// True when valid; a damaged page leaves a trace line.
bool Judge(Verdict verdict, const char* what, const Rejection& why) {
    if (verdict == Verdict::kDamaged) TraceRejected(what, -1, why);
    return verdict == Verdict::kValid;
}

Verdict CheckRestartPage(const LeReader& r, Rejection& why) {
    if (r.U32(multi_sector::kSignature) != restart_page::kRstrSignature) return Verdict::kNotThisFormat;
    if (!r.Has(0, kLogPageSize)) {
        why = {0, "shorter than a log page"};
        return Verdict::kDamaged;
    }
    static constexpr uint8_t kNtfs[] = {'N', 0, 'T', 0, 'F', 0, 'S', 0};
    for (size_t i = 0; i < sizeof kNtfs; ++i) {
        if (r.U8(restart_page::kFirstClientName + i) != kNtfs[i]) {
            why = {restart_page::kFirstClientName, "the client is not NTFS"};
            return Verdict::kDamaged;
        }
    }
    if (const size_t end = UnequalSectorEnd(r, restart_page::kArrayOffset)) {
        why = {end, "a sector does not end with the update sequence number"};
        return Verdict::kDamaged;
    }
    return Verdict::kValid;
}

Verdict CheckRecordPage(const LeReader& r, Rejection& why) {
    if (r.U32(multi_sector::kSignature) != record_page::kRcrdSignature) return Verdict::kNotThisFormat;
    if (!r.Has(0, kLogPageSize)) {
        why = {0, "shorter than a log page"};
        return Verdict::kDamaged;
    }
    if (r.U16(multi_sector::kArrayOffset) != record_page::kArrayOffset ||
        r.U16(multi_sector::kArrayCount) != kRecordPageArrayCount) {
        why = {multi_sector::kArrayOffset, "the update-sequence array is not 9 entries at byte 40"};
        return Verdict::kDamaged;
    }
    if (const size_t end = UnequalSectorEnd(r, record_page::kArrayOffset)) {
        why = {end, "a sector does not end with the update sequence number"};
        return Verdict::kDamaged;
    }
    return Verdict::kValid;
}

}  // namespace

bool IsValidRestartPage(std::span<const uint8_t> page) {
    Rejection why;
    const Verdict verdict = CheckRestartPage(LeReader(page), why);
    return Judge(verdict, "$LogFile restart page", why);
}

bool IsLogRecordPage(std::span<const uint8_t> page) {
    Rejection why;
    const Verdict verdict = CheckRecordPage(LeReader(page), why);
    return Judge(verdict, "$LogFile record page", why);
}

}  // namespace keldrin::ntfs
