#include "engine/ext2/Ext2SearchedPartitionInfo.h"

#include <bit>

#include "engine/bytes/LeReader.h"

namespace keldrin::ext2 {
namespace {

void Put(std::vector<uint8_t>& out, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

void CExt2SearchedPartitionInfo::Save(std::vector<uint8_t>& out) const {
    Put(out, static_cast<uint32_t>(fileSystemType), 4);
    Put(out, sectorsPerCluster, 1);
    for (int64_t v : {dataAreaStartSector, partitionStartSector, filesMatch, foldersMatch})
        Put(out, static_cast<uint64_t>(v), 8);
    Put(out, reserved, 4);
    Put(out, static_cast<uint64_t>(partitionSectorsCount), 8);
    Put(out, static_cast<uint64_t>(baseScore), 8);
    Put(out, std::bit_cast<uint64_t>(rank), 8);
    Put(out, static_cast<uint32_t>(selected), 4);
    Put(out, static_cast<uint64_t>(descriptorTableSector), 8);
    Put(out, static_cast<uint32_t>(earliestCopyValid), 4);
}

bool CExt2SearchedPartitionInfo::Load(std::span<const uint8_t> bytes, size_t* used) {
    if (bytes.size() < kSavedSize) return false;
    const LeReader r(bytes);
    fileSystemType = static_cast<int32_t>(r.U32(0));
    sectorsPerCluster = r.U8(4);
    dataAreaStartSector = static_cast<int64_t>(r.U64(5));
    partitionStartSector = static_cast<int64_t>(r.U64(13));
    filesMatch = static_cast<int64_t>(r.U64(21));
    foldersMatch = static_cast<int64_t>(r.U64(29));
    reserved = r.U32(37);
    partitionSectorsCount = static_cast<int64_t>(r.U64(41));
    baseScore = static_cast<int64_t>(r.U64(49));
    rank = std::bit_cast<double>(r.U64(57));
    selected = static_cast<int32_t>(r.U32(65));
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
