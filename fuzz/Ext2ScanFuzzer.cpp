// Arbitrary sectors through the Ext2/3 analyser of the sector scan, then the complete build of
// every candidate it finds: none may crash, hang, leak or read outside a buffer.
//
// The input is a device of 4096 sectors: byte 0 picks the scan's block size (1 to 256 sectors, so
// that superblocks and tables fall across block ends); when bit 0 of byte 1 is set, the device
// starts as a small consistent volume (two groups of 1 KiB blocks, superblock copies and tables
// in both) for the pieces to damage. Then pieces follow, each 2 bytes of first sector, 1 byte of
// sector count - 1, and that many sectors of bytes (the last may be short).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/bytes/LeReader.h"
#include "engine/ext2/EXT2SearchController.h"
#include "engine/ext2/Ext2Layout.h"
#include "engine/model/FileTree.h"
#include "fuzz/ScanFuzzInput.h"
#include "tests/support/MemoryDevice.h"

namespace {

using namespace keldrin;
using namespace keldrin::ext2;

constexpr int64_t kDeviceSectors = 4096;
// Builds are the slow part; a few candidates show every path.
constexpr int kMaxBuilds = 8;

void Put(uint8_t* at, uint32_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Two groups of 1000 blocks of 1 KiB: copies at blocks 1 and 1001, tables after them, bitmaps and
// 4 blocks of inode table after those.
void PlantVolume(std::vector<uint8_t>& bytes) {
    constexpr uint32_t kPerGroup = 1000;
    for (uint32_t group = 0; group < 2; ++group) {
        const size_t block = 1 + size_t{group} * kPerGroup;
        uint8_t* sb = bytes.data() + block * 1024;
        Put(sb + kSbInodesCount, 64, 4);
        Put(sb + kSbBlocksCount, 1 + 2 * kPerGroup, 4);
        Put(sb + kSbFirstDataBlock, 1, 4);
        Put(sb + kSbBlocksPerGroup, kPerGroup, 4);
        Put(sb + kSbInodesPerGroup, 32, 4);
        Put(sb + kSbMagic, kExt2Magic, 2);
        Put(sb + kSbRevLevel, 1, 4);
        Put(sb + kSbFirstIno, kGoodOldFirstIno, 4);
        Put(sb + kSbInodeSize, kGoodOldInodeSize, 2);
        Put(sb + kSbBlockGroupNr, group, 2);
        uint8_t* table = sb + 1024;
        for (uint32_t g = 0; g < 2; ++g) {
            const uint32_t base = 1 + g * kPerGroup;
            Put(table + g * kGroupDescriptorSize + kBgBlockBitmap, base + 2, 4);
            Put(table + g * kGroupDescriptorSize + kBgInodeBitmap, base + 3, 4);
            Put(table + g * kGroupDescriptorSize + kBgInodeTable, base + 4, 4);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    keldrin::test::MemoryDevice device(kDeviceSectors);
    const int64_t block = int64_t{data[0]} + 1;
    if (data[1] & 1) PlantVolume(device.bytes);
    fuzz::WritePieces(device, data, size, 2);

    CEXT2SearchController analyser;
    fuzz::ScanInBlocks(analyser, device, block);
    // The analyser's state read back must give the same candidates.
    std::vector<uint8_t> state;
    analyser.SaveState(state);
    CEXT2SearchController restored;
    if (!restored.LoadState(state) || restored.Candidates().size() != analyser.Candidates().size())
        __builtin_trap();
    CandidateList candidates;
    analyser.GetResults(candidates);
    int built = 0;
    for (const auto& candidate : candidates) {
        if (built == kMaxBuilds) break;
        TreeOwner<CFileSystemNode> tree(analyser.BuildTree(candidate.get(), &device, built++, nullptr));
        // The same candidate read back from its saved form reads its structures again.
        auto* ext2 = dynamic_cast<CExt2SearchedPartitionInfo*>(candidate.get());
        std::vector<uint8_t> saved;
        ext2->Save(saved);
        CExt2SearchedPartitionInfo loaded;
        if (loaded.Load(saved))
            TreeOwner<CFileSystemNode> again(analyser.BuildTree(&loaded, &device, built, nullptr));
    }
    return 0;
}
