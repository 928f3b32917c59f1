#include "engine/ext2/Ext2SearchedPartitionInfo.h"

#include "engine/bytes/LeReader.h"

namespace keldrin::ext2 {
namespace {

void Put(std::vector<uint8_t>& out, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

void CExt2SearchedPartitionInfo::Save(std::vector<uint8_t>& out) const {
    SaveBase(out);
    Put(out, static_cast<uint64_t>(descriptorTableSector), 8);
    Put(out, static_cast<uint32_t>(earliestCopyValid), 4);
}

bool CExt2SearchedPartitionInfo::Load(std::span<const uint8_t> bytes, size_t* used) {
    if (bytes.size() < kSavedSize) return false;
    LoadBase(bytes);
    const LeReader r(bytes);
    descriptorTableSector = static_cast<int64_t>(r.U64(69));
    earliestCopyValid = static_cast<int32_t>(r.U32(77));
    // What the scan knew beyond that is read again at the build.
    superBlockCopy.fill(0);
    descriptorTable.clear();
    descriptorsCollected = 0;
    hitCount = 1;
    earliestSuperBlockSector = dataAreaStartSector;
    if (used) *used = kSavedSize;
    return true;
}

std::vector<std::string> CExt2SearchedPartitionInfo::SourceLabels() const {
    std::vector<std::string> labels;
    labels.emplace_back(dataAreaStartSector - partitionStartSector == 2 ? "From superblock"
                                                                        : "From backup superblock");
    if (hitCount > 1) labels.emplace_back("From " + std::to_string(hitCount) + " superblock copies");
    return labels;
}

}  // namespace keldrin::ext2
