#include "engine/ext2/Ext2BlockMapper.h"

#include <algorithm>
#include <cstring>

namespace keldrin::ext2 {

CExt2BlockMapper::CExt2BlockMapper(const CExt2FileSystem& fs, const CExt2Inode& inode)
    : fs_(fs), blocksCount_(fs.BlocksCount()), perBlock_(fs.BlockSize() / 4) {
    for (int i = 0; i < kBlockPointers; ++i) pointers_[i] = inode.Block(i);
    if (inode.UsesExtents()) {
        // A root without the magic maps nothing: its pointers are not block numbers.
        extents_.emplace();
        ReadExtentTree(fs, std::span<const uint8_t>(inode.bytes).subspan(kIBlock, kInlineBlockBytes),
                       *extents_);
    }
}

uint64_t CExt2BlockMapper::AddressableBlocks() const {
    if (extents_) return uint64_t{1} << 32;
    const uint64_t n = perBlock_;
    return kDirectPointers + n + n * n + n * n * n;
}

LeReader CExt2BlockMapper::Load(int depth, uint32_t block) {
    Level& level = levels_[depth];
    const std::span<const uint8_t> bytes(level.data.get(), level.data ? fs_.BlockSize() : 0);
    if (level.block == block && level.data) return LeReader(bytes);
    if (!level.data) level.data = AllocateGcBytes(fs_.BlockSize());
    level.block = 0;
    ++reads_;
    // An unreadable block is zero-filled, one outside the device made so: the subtree reads as a hole.
    if (fs_.ReadBlocks(level.data.get(), block, 1) == BlockRead::kOutside)
        std::memset(level.data.get(), 0, fs_.BlockSize());
    level.block = block;
    const std::span<const uint8_t> loaded(level.data.get(), fs_.BlockSize());
    level.allZero = std::all_of(loaded.begin(), loaded.end(), [](uint8_t b) { return b == 0; });
    return LeReader(loaded);
}

uint64_t CExt2BlockMapper::MapRun(uint64_t k, uint64_t& run) {
    if (!extents_) {
        run = 1;
        return Map(k, &run);
    }
    const std::vector<MappedExtent>& list = *extents_;
    // The first extent that ends after k.
    const auto it = std::upper_bound(list.begin(), list.end(), k, [](uint64_t key, const MappedExtent& e) {
        return key < e.logical + e.length;
    });
    if (it == list.end()) {
        run = std::max<uint64_t>(AddressableBlocks() - std::min(k, AddressableBlocks() - 1), 1);
        return 0;
    }
    if (k < it->logical) {
        run = it->logical - k;
        return 0;
    }
    run = it->logical + it->length - k;
    return it->uninitialised ? 0 : it->physical + (k - it->logical);
}

uint64_t CExt2BlockMapper::Map(uint64_t k, uint64_t* holeRun) {
    if (extents_) {
        uint64_t run = 1;
        const uint64_t block = MapRun(k, run);
        if (block == 0 && holeRun) *holeRun = run;
        return block;
    }
    uint64_t skip = 1;
    uint32_t result = 0;
    const uint64_t n = perBlock_;
    if (k < kDirectPointers) {
        result = Valid(pointers_[k]) ? pointers_[k] : 0;
    } else {
        // Which indirect tree holds k, and k's position inside it.
        uint64_t rel = k - kDirectPointers;
        int depth = 1;
        uint64_t size = n;
        while (depth <= 3 && rel >= size) {
            rel -= size;
            ++depth;
            size *= n;
        }
        if (depth > 3) {
            if (holeRun) *holeRun = 1;
            return 0;
        }
        uint32_t block = pointers_[kDirectPointers + depth - 1];
        uint64_t subtree = size;  // logical blocks under block
        for (int d = 0; d < depth; ++d) {
            if (!Valid(block)) {
                skip = subtree - rel % subtree;
                block = 0;
                break;
            }
            const LeReader words = Load(d, block);
            const uint64_t entrySpan = subtree / n;
            const uint64_t index = (rel % subtree) / entrySpan;
            if (d == depth - 1) {
                block = words.U32(4 * index);
                if (!Valid(block)) {
                    uint64_t zeros = 1;
                    if (levels_[d].allZero)
                        zeros = n - index;
                    else
                        while (index + zeros < n && !Valid(words.U32(4 * (index + zeros)))) ++zeros;
                    skip = zeros;
                    block = 0;
                }
                break;
            }
            block = words.U32(4 * index);
            subtree = entrySpan;
        }
        result = block;
    }
    if (result == 0 && holeRun) *holeRun = skip;
    return result;
}

}  // namespace keldrin::ext2
