/*
 * Recognises an NTFS volume at a probed sector, either from its boot sector or from the backup
 * copy the volume keeps in the partition's last sector. A boot sector counts only when the first
 * four file records can be read at the $MFT cluster or at its mirror, and that check also yields
 * the label. AnalyseSector first tries the sector as a primary and then falls back to reading it
 * as a backup. AnalyseLastSector only tries the backup reading. Both end in Fill, which sets the
 * extent.
 */
#include "engine/partitions/PartitionNTFSSearchController.h"

#include <algorithm>
#include <vector>

#include "engine/ntfs/FileRecord.h"
#include "engine/ntfs/NTFSDBR.h"
#include "engine/ntfs/NtfsGeometry.h"
#include "engine/ntfs/SystemFiles.h"
#include "engine/ntfs/VolumeName.h"

namespace keldrin {
namespace {

// $MFT, $MFTMirr, $LogFile and $Volume, records 0 to 3.
constexpr int kFirstRecords = 4;
// Index of $Volume among the first records; the label is read from that record only.
constexpr int kVolumeRecord = 3;

}  // namespace

bool CPartitionNTFSSearchController::FirstRecordsPresent(const ntfs::CNTFSDBR& boot, int64_t start,
                                                         std::string& label) {
    ntfs::NtfsGeometry g;
    if (!ntfs::GeometryFromBootSector(boot, start, g)) return false;
    const uint32_t perRecord = g.SectorsPerRecord();
    std::vector<uint8_t> records(size_t{g.recordSize} * kFirstRecords);
    // The $MFT copy is tried first. The $MFTMirr copy is tried only when the cluster does not map,
    // the read fails or a record does not match.
    for (const int64_t cluster : {ntfs::GetMftCluster(boot), ntfs::GetMftMirrCluster(boot)}) {
        int64_t first = 0;
        if (!ntfs::ClusterToSector(g, cluster, first)) continue;
        if (!disk_->ReadSectors(records.data(), first, int64_t{perRecord} * kFirstRecords)) continue;
        bool all = true;
        std::string name;
        for (int n = 0; n < kFirstRecords && all; ++n) {
            const ntfs::FileRecord record(
                std::span<const uint8_t>(records).subspan(n * size_t{g.recordSize}, g.recordSize));
            // Record n must be valid and carry system file code n. The loop stops at the first
            // record that does not, and the next copy is then tried.
            all = record.IsValid() && ntfs::GetSystemFileCode(record) == n;
            if (all && n == kVolumeRecord)
                name = ntfs::ReadVolumeName(record, FoundPartition::kMaxLabelBytes);
        }
        if (all) {
            label = std::move(name);
            return true;
        }
    }
    return false;
}

bool CPartitionNTFSSearchController::SameVolumeAt(int64_t sector, const ntfs::CNTFSDBR& boot) {
    uint8_t bytes[kSectorSize];
    if (sector < 0 || !disk_->ReadSectors(bytes, sector, 1)) return false;
    const ntfs::CNTFSDBR other(bytes);
    return other.IsValid() && ntfs::GetTotalSectors(other) == ntfs::GetTotalSectors(boot) &&
           ntfs::GetVolumeSerial(other) == ntfs::GetVolumeSerial(boot) &&
           ntfs::GetMftCluster(other) == ntfs::GetMftCluster(boot);
}

void CPartitionNTFSSearchController::Fill(const ntfs::CNTFSDBR& boot, int64_t start, std::string label,
                                          std::string how, FoundPartition& result) {
    const int64_t total = ntfs::GetTotalSectors(boot);
    // The backup boot sector sits just past the volume, in the partition's last sector: when it is
    // there, the partition is one of the volume's sectors longer than the volume.
    const bool backupAfter = total < INT64_MAX - start && SameVolumeAt(start + total, boot);
    result.startSector = start;
    // Example: a volume of 1,000,000 sectors at 2048 whose backup is found at 1,002,048 claims
    // 1,000,000 sectors plus one sector unit.
    result.claimedSectors = backupAfter ? total + ntfs::GetSectorUnit(boot) : total;
    // claimedSectors keeps the size the volume states, while sectorCount is cut to what the disk
    // has left after start.
    result.sectorCount = std::min(result.claimedSectors, disk_->GetTotalSectors() - start);
    result.fileSystemType = kFsNtfs;
    result.label = std::move(label);
    result.how = std::move(how);
}

bool CPartitionNTFSSearchController::FromBackup(const ntfs::CNTFSDBR& boot, int64_t sector,
                                                FoundPartition& result) {
    // The sector is read as the backup just past the volume, so the volume starts its own total of
    // sectors earlier.
    const int64_t start = sector - ntfs::GetTotalSectors(boot);
    if (start < 0 || start == sector) return false;
    // A primary that is still an NTFS boot sector answers for its volume when it is probed.
    uint8_t first[kSectorSize];
    if (!disk_->ReadSectors(first, start, 1) || ntfs::IsValidNtfsBootSector(first)) return false;
    std::string label;
    // Without a usable primary, the volume counts only if its first records are where the backup's
    // own fields place them.
    if (!FirstRecordsPresent(boot, start, label)) return false;
    Fill(boot, start, std::move(label), "NTFS backup boot sector at " + std::to_string(sector), result);
    return true;
}

bool CPartitionNTFSSearchController::AnalyseSector(std::span<const uint8_t> bytes, int64_t sector,
                                                   FoundPartition& result) {
    if (!disk_ || sector < 0) return false;
    const ntfs::CNTFSDBR boot(bytes);
    // A zero or negative total is rejected here, so the start FromBackup computes always lies
    // before the probed sector.
    if (!boot.IsValid() || ntfs::GetTotalSectors(boot) <= 0) return false;
    // The backup at the end of a partition whose first sector is intact: that one gives the volume.
    if (SameVolumeAt(sector - ntfs::GetTotalSectors(boot), boot)) return false;
    std::string label;
    // Example: probing 1,002,048, the backup of a volume at 2048 whose primary is intact, stops at
    // the check above; probing 2048 gets here and reads its records.
    if (FirstRecordsPresent(boot, sector, label)) {
        Fill(boot, sector, std::move(label), "NTFS boot sector", result);
        return true;
    }
    // The records are not where this sector says, so it may be the backup of a volume whose
    // primary is destroyed.
    return FromBackup(boot, sector, result);
}

bool CPartitionNTFSSearchController::AnalyseLastSector(std::span<const uint8_t> bytes, int64_t sector,
                                                       FoundPartition& result) {
    if (!disk_ || sector < 0) return false;
    const ntfs::CNTFSDBR boot(bytes);
    if (!boot.IsValid() || ntfs::GetTotalSectors(boot) <= 0) return false;
    // At the sector before a probed position, only the backup reading applies.
    return FromBackup(boot, sector, result);
}

}  // namespace keldrin
