#include "engine/exfat/ExFatCompleteBuilder.h"

#include <exception>
#include <memory>
#include <vector>

#include "engine/exfat/ExFatFileSystem.h"
#include "engine/exfat/ExFatSearchedPartitionInfo.h"
#include "engine/exfat/ExFatTreeBuilder.h"
#include "engine/fat/FATFileProperties.h"
#include "engine/fat/FatPhaseTexts.h"
#include "shared/ScanSettings.h"

namespace keldrin::exfat {
namespace {

CFileNode* MakeLostFolder() {
    auto properties = std::make_unique<fat::CFATFileProperties>("Lost Files", 0, kAttrFolder);
    properties->SetState(kStateTemp | kStateLost);
    properties->SetFirstCluster(fat::kNoCluster);
    CFileNode* node = CreateFileNode();
    if (!node) return nullptr;
    node->SetProperties(properties.release());
    return node;
}

}  // namespace

TreeOwner<CFileSystemNode> BuildCompleteExFatTree(const CSearchedPartitionInfo& candidate,
                                                  IStorageDevice* device, int index,
                                                  IDIRBuildCallback* callback) {
    try {
        const int language = GetScanSettings().language;
        CNullDIRBuildCallback quiet;
        IDIRBuildCallback& progress = callback ? *callback : quiet;
        const std::unique_ptr<CExFatFileSystem> fs =
            CExFatFileSystem::Open(device, candidate.partitionStartSector);
        if (!fs) return nullptr;
        progress.BeginPhase(fat::FatPhaseText(fat::FatPhase::kDirectories, language), 100);
        CExFatTreeBuilder builder(*fs, callback);
        builder.TrackReadClusters();
        TreeOwner<CFileSystemNode> root(builder.Build(index));
        if (!root) return nullptr;
        const auto* found = dynamic_cast<const CExFatSearchedPartitionInfo*>(&candidate);
        if (!found || found->entrySetSectors.empty())
            return progress.Finish() == kCancelled ? nullptr : std::move(root);

        progress.BeginPhase(fat::FatPhaseText(fat::FatPhase::kLostFiles, language), 100);
        const ExFatGeometry& g = fs->Geometry();
        const int64_t heap = fs->VolumeStart() + g.heapSector;
        CFileNode* lost = nullptr;
        uint32_t last = 0;
        std::vector<uint8_t> bytes;
        for (const int64_t sector : found->entrySetSectors) {
            if (sector < heap) continue;
            const uint64_t cluster = static_cast<uint64_t>(sector - heap) / g.sectorsPerCluster + 2;
            if (!g.IsCluster(cluster) || cluster == last || builder.WasRead(static_cast<uint32_t>(cluster)))
                continue;
            last = static_cast<uint32_t>(cluster);
            ExFatRuns runs;
            runs.runs.AddRun({cluster - 2, 1});
            runs.clusters = 1;
            if (!fs->ReadRuns(runs, g.ClusterBytes(), bytes)) continue;
            if (!lost) {
                lost = MakeLostFolder();
                if (!lost) break;
                root->AddChild(lost);
            }
            // Read once, whichever comes first: this cluster, or a lost folder whose content it is.
            builder.MarkRead(last);
            builder.ClaimFolder(last);
            builder.ParseEntries(bytes, lost, fat::kNoCluster);
            // The folders among these sets, with what they hold, before the next cluster.
            if (!builder.WalkQueued()) return nullptr;
            // Cut entry sets of a folder's tail, say, whose every set is refused here: no empty folder.
            if (!lost->GetFirstChild()) {
                lost->Detach();
                DeleteTree(lost);
                lost = nullptr;
            }
        }
        if (progress.Finish() == kCancelled) return nullptr;
        return root;
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace keldrin::exfat
