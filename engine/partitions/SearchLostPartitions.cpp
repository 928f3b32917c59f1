/*
 * Runs the searcher with its own recognisers and passes. It then compares each find with the
 * disk's current table by start sector alone, and drops or marks those the table lists.
 */
#include "engine/partitions/SearchLostPartitions.h"

#include <algorithm>

#include "engine/devices/PartitionTableAnalyze.h"
#include "engine/identify/IdentifyVolume.h"
#include "engine/partitions/LostPartitionSearcher.h"

namespace keldrin {

bool SearchLostPartitions(IStorageDevice* disk, int heads, IPartitionSearchCallback* callback,
                          std::vector<FoundPartition>& out, ListedPartitions listed, int sectorSize) {
    if (!disk) return false;
    CLostPartitionSearcher searcher;
    searcher.SetDevice(disk);
    searcher.AddOwnControllers();
    searcher.AddAlgorithms(heads);
    if (!searcher.Run(callback)) return false;

    std::vector<PartitionRecord> table;
    CPartitionTableAnalyze::ReadBasicPartitions(disk, IdentifyVolume, table, nullptr, nullptr, sectorSize);
    for (const FoundPartition& found : searcher.GetFoundPartitions()) {
        // The same start is the same partition, whatever size the table gives it.
        const bool inTable = std::any_of(table.begin(), table.end(), [&](const PartitionRecord& r) {
            return r.startSector == found.startSector;
        });
        if (inTable && listed == ListedPartitions::kDrop) continue;
        out.push_back(found);
        // inTable is set on each kept copy, so with kDrop every appended entry reads false.
        out.back().inTable = inTable;
    }
    return true;
}

}  // namespace keldrin
