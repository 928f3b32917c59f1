// Recognises an NTFS boot sector whose first file records ($MFT, $MFTMirr, $LogFile, $Volume) are
// where it says, and the backup boot sector at a partition's last sector when the first is destroyed.
#pragma once

#include <string>

#include "engine/partitions/PartitionFileSystemSearchController.h"

namespace keldrin {

namespace ntfs {
class CNTFSDBR;
}

class CPartitionNTFSSearchController final : public IPartitionFileSystemSearchController {
  public:
    void SetDevice(IStorageDevice* disk) override { disk_ = disk; }
    void BeginSearch() override {}
    void EndSearch() override {}
    bool AnalyseSector(std::span<const uint8_t> bytes, int64_t sector, FoundPartition& result) override;
    bool AnalyseLastSector(std::span<const uint8_t> bytes, int64_t sector, FoundPartition& result) override;

  private:
    // The four first records at the $MFT cluster or else at the $MFTMirr cluster of a volume at
    // start; the label from $Volume.
    bool FirstRecordsPresent(const ntfs::CNTFSDBR& boot, int64_t start, std::string& label);
    // The sector holds a valid NTFS boot sector of the same volume as boot.
    bool SameVolumeAt(int64_t sector, const ntfs::CNTFSDBR& boot);
    // The volume at start, known from the boot sector at from (itself or its backup).
    void Fill(const ntfs::CNTFSDBR& boot, int64_t start, std::string label, std::string how,
              FoundPartition& result);
    // The backup at sector of a volume whose first sector is not an NTFS boot sector any more.
    bool FromBackup(const ntfs::CNTFSDBR& boot, int64_t sector, FoundPartition& result);

    IStorageDevice* disk_ = nullptr;
};

}  // namespace keldrin
