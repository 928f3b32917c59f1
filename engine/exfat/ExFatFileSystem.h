// An opened exFAT volume: its checked boot region, the active FAT, the allocation bitmap, the
// up-case table and the label, with the two walks every build makes over them: the clusters of a
// file and the bytes of a folder.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/devices/StorageDevice.h"
#include "engine/exfat/ExFatBootRegion.h"
#include "engine/exfat/ExFatTable.h"
#include "engine/exfat/ExFatUpcase.h"
#include "engine/fat/FATDataRunList.h"

namespace keldrin::exfat {

// The clusters found for a file's data: runs in clusters (start = cluster - 2), and how many.
struct ExFatRuns {
    fat::FatRunBuilder runs;
    uint64_t clusters = 0;
};

class CExFatFileSystem {
  public:
    // Null when neither boot region at volumeStart holds (never throws but for memory).
    static std::unique_ptr<CExFatFileSystem> Open(IStorageDevice* device, int64_t volumeStart);
    // From a geometry known already (a boot region the scan found); the root folder's special
    // entries are read as Open reads them.
    static std::unique_ptr<CExFatFileSystem> Open(IStorageDevice* device, int64_t volumeStart,
                                                  const ExFatGeometry& geometry);

    const ExFatGeometry& Geometry() const { return geometry_; }
    int64_t VolumeStart() const { return volumeStart_; }
    IStorageDevice& Device() const { return device_; }
    bool FromBackup() const { return fromBackup_; }
    const std::string& Label() const { return label_; }
    const CExFatUpcase& Upcase() const { return upcase_; }
    bool HasBitmap() const { return !bitmap_.empty(); }
    // Without a bitmap every cluster counts as free.
    bool IsClusterUsed(uint32_t cluster) const;

    // The clusters of a file or folder of length bytes from first. Contiguous files are one run.
    // A live chain follows the FAT to its end; a deleted one only while the FAT links clusters
    // that the bitmap shows free (a used one belongs to another file now). At most the clusters
    // length needs; fewer when the chain breaks, leaves the volume or comes back on itself.
    ExFatRuns Runs(uint32_t first, uint64_t length, bool noFatChain, bool deleted);
    // The live chain from first to its end mark, for folders whose length is not known (the root).
    ExFatRuns Chain(uint32_t first, uint64_t maxClusters);
    // The bytes of runs, at most maxBytes; false when a read fails.
    bool ReadRuns(const ExFatRuns& runs, uint64_t maxBytes, std::vector<uint8_t>& out) const;

    // Through Open, which reads the root folder's special entries as well.
    CExFatFileSystem(IStorageDevice& device, int64_t volumeStart, const ExFatGeometry& geometry);

  private:
    // The allocation bitmap, up-case table and label from the root folder's first clusters.
    void ReadRootSpecials();

    IStorageDevice& device_;
    int64_t volumeStart_;
    ExFatGeometry geometry_;
    bool fromBackup_ = false;
    CExFatTable fat_;
    std::vector<uint8_t> bitmap_;
    CExFatUpcase upcase_;
    std::string label_;
};

}  // namespace keldrin::exfat
