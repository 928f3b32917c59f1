// The lost-partition search of one disk: probes the sectors where the usual tools begin partitions
// and offers each to the file-system recognisers, on a worker thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/devices/StorageDevice.h"
#include "engine/partitions/FoundPartition.h"
#include "engine/partitions/PartitionFileSystemSearchController.h"
#include "engine/partitions/PartitionSearchAlgorithm.h"
#include "engine/partitions/PartitionSearchCallback.h"

namespace keldrin {

class ProbeWindowDevice;

class CLostPartitionSearcher {
  public:
    CLostPartitionSearcher();
    ~CLostPartitionSearcher();
    CLostPartitionSearcher(const CLostPartitionSearcher&) = delete;
    CLostPartitionSearcher& operator=(const CLostPartitionSearcher&) = delete;

    // The disk (not owned); also reads its sector count.
    void SetDevice(IStorageDevice* disk);
    // Recognisers are asked in the order added; not owned.
    void AddController(IPartitionFileSystemSearchController* recogniser);
    // The FAT, NTFS and Ext2/3 recognisers the searcher owns, added in that order.
    void AddOwnControllers();
    // The 255-head cylinder pass, the 240-head pass when heads is 240, and the 1 MiB pass.
    void AddAlgorithms(int heads);
    void AddAlgorithm(std::unique_ptr<IPartitionSearchAlgorithm> algorithm);
    // The positions of all passes.
    int64_t GetTotalSteps();

    // Runs the search on a worker thread and returns when it has ended (found everything, or was
    // cancelled through callback, which may be null). False when there is no disk.
    bool Run(IPartitionSearchCallback* callback);

    // In the order found; a partition known from the backup GPT comes first.
    const std::vector<FoundPartition>& GetFoundPartitions() const { return found_; }

  private:
    void Work();
    // Lists the partitions of the backup GPT at the disk's last sector when the primary is gone.
    void ListBackupGpt();
    // Offers position (the disk's sector count: only the last sector before it) to the recognisers.
    void ProbeSector(int64_t sector);
    bool Covered(int64_t sector) const;
    bool Report(FoundPartition found);

    IStorageDevice* disk_ = nullptr;
    int64_t diskSectors_ = 0;
    std::vector<IPartitionFileSystemSearchController*> recognisers_;
    std::vector<std::unique_ptr<IPartitionSearchAlgorithm>> algorithms_;
    std::vector<std::unique_ptr<IPartitionFileSystemSearchController>> own_;
    std::unique_ptr<ProbeWindowDevice> window_;
    IPartitionSearchCallback* callback_ = nullptr;
    FoundPartition working_;
    std::vector<FoundPartition> found_;
    // The last few probed positions: the passes meet at some of them.
    std::vector<int64_t> recent_;
};

}  // namespace keldrin
