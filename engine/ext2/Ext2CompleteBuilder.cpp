#include "engine/ext2/Ext2CompleteBuilder.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "engine/ext2/Ext2FileProperties.h"
#include "engine/ext2/Ext2FileSystem.h"
#include "engine/ext2/Ext2Gc.h"
#include "engine/ext2/Ext2TreeBuilder.h"
#include "engine/raw/RawFileStore.h"
#include "engine/raw/RawTreeBuilder.h"
#include "platform/Worker.h"

namespace keldrin::ext2 {
namespace {

// The same bound the reader puts on a table: more would describe millions of groups.
constexpr uint64_t kMaxTableBytes = uint64_t{64} << 20;

// A sector is used when its block holds a file's data; sectors outside the volume's blocks count
// as used, so the RAW branch keeps only what lies in this volume's free blocks.
class BlockUseMap final : public IIsClusterUsed {
  public:
    BlockUseMap(const std::vector<bool>& bits, int64_t firstSector, int64_t sectorsPerBlock)
        : bits_(bits), firstSector_(firstSector), sectorsPerBlock_(sectorsPerBlock) {}

    bool IsSectorUsed(int64_t sector) const override {
        if (sector < firstSector_) return true;
        const auto block = static_cast<uint64_t>((sector - firstSector_) / sectorsPerBlock_);
        return block >= bits_.size() || bits_[block];
    }

  private:
    const std::vector<bool>& bits_;
    int64_t firstSector_;
    int64_t sectorsPerBlock_;
};

TreeOwner<CFileSystemNode> BuildHere(const CExt2FileSystem& fs, CRawFileStore* store, int index,
                                     IDIRBuildCallback& callback, int language) {
    std::vector<bool> bits;
    TreeOwner<CFileSystemNode> root(BuildExt2Tree(fs, &callback, language, &bits));
    if (!root) return nullptr;
    if (auto* properties = dynamic_cast<CExt2FileProperties*>(root->GetProperties()))
        properties->SetName(std::to_string(index + 1) + " " + properties->GetName());
    // Fewer bits than blocks: the build did not map the volume, so nothing is known to be free.
    if (store && store->GetCount() > 0 && bits.size() >= fs.BlocksCount()) {
        const BlockUseMap used(bits, fs.PartitionStart(), fs.SectorsPerBlock());
        ListIterator candidates = store->GetIterator();
        TreeOwner<CFileSystemNode> raw =
            CRawTreeBuilder::BuildRawTree(fs.Device(), candidates, &used, &callback, false);
        if (raw && raw->GetFirstChild()) root->AddChild(raw.release());
    }
    if (callback.IsCancelled() == kCancelled) return nullptr;
    return root;
}

}  // namespace

bool RereadExt2Candidate(CExt2SearchedPartitionInfo& candidate, IStorageDevice* device) {
    if (!device || candidate.dataAreaStartSector < 0 || candidate.descriptorTableSector < 0) return false;
    std::array<uint8_t, kSuperBlockSize> copy{};
    if (!device->ReadSectors(copy.data(), candidate.dataAreaStartSector, kSuperBlockSize / kSectorSize))
        return false;
    CExt2SuperBlock sb(copy);
    sb.Normalise();
    if (!sb.IsValid()) return false;
    const uint64_t groups = sb.GroupCount();
    const uint64_t tableBytes = groups * sb.DescriptorSize();
    if (tableBytes > kMaxTableBytes) return false;
    const uint64_t sectors = (tableBytes + kSectorSize - 1) / kSectorSize;
    std::vector<uint8_t> table(static_cast<size_t>(sectors * kSectorSize));
    if (!device->ReadSectors(table.data(), candidate.descriptorTableSector, static_cast<int64_t>(sectors)))
        return false;
    table.resize(static_cast<size_t>(tableBytes));
    if (!DescriptorTableUsable(sb, table)) return false;
    candidate.superBlockCopy = copy;
    candidate.descriptorTable = std::move(table);
    candidate.fileSystemType = sb.TypeCode();
    candidate.sectorsPerCluster = static_cast<uint8_t>(sb.SectorsPerBlock());
    candidate.partitionSectorsCount = static_cast<int64_t>(uint64_t{sb.BlocksCount()} * sb.SectorsPerBlock());
    candidate.descriptorsCollected = static_cast<uint32_t>(groups);
    candidate.hitCount = 1;
    return true;
}

TreeOwner<CFileSystemNode> BuildCompleteExt2Tree(CExt2SearchedPartitionInfo& candidate, CRawFileStore* store,
                                                 IStorageDevice* device, int index,
                                                 IDIRBuildCallback* callback, int language) {
    if (!device || candidate.partitionStartSector < 0) return nullptr;
    try {
        if (!candidate.HasTable() && !RereadExt2Candidate(candidate, device)) return nullptr;
        const std::optional<CExt2FileSystem> fs =
            CExt2FileSystem::FromParts(device, candidate.partitionStartSector,
                                       CExt2SuperBlock(candidate.superBlockCopy), candidate.descriptorTable);
        if (!fs) return nullptr;
        EnsureCollector();
        CNullDIRBuildCallback quiet;
        IDIRBuildCallback& progress = callback ? *callback : quiet;
        TreeOwner<CFileSystemNode> result;
        platform::RunWorker([&] {
            GcThreadScope collectorThread;
            // Running out of memory on a huge volume gives no tree, not a dead process.
            try {
                result = BuildHere(*fs, store, index, progress, language);
            } catch (const std::exception&) {
                result.reset();
            }
        });
        return result;
    } catch (const std::exception&) {
        return nullptr;  // out of memory, or the worker thread could not be started
    }
}

}  // namespace keldrin::ext2
