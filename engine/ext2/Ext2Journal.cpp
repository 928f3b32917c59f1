/*
 * Finds where older copies of volume blocks lie in an ext3/ext4 journal, and recovers earlier
 * states of inodes from them. Read walks the journal file through a block mapper. It checks the
 * journal superblock at logical block 0, then scans the log for descriptor blocks and turns each
 * tag into a Copy: the block copied, the journal block holding it, and its transaction. The copies
 * are then sorted by block, newest transaction first, and CopiesOf and OlderInodes depend on that
 * order. All journal fields are read big-endian through Be32 and Be16.
 */
#include "engine/ext2/Ext2Journal.h"

#include <algorithm>
#include <exception>

#include "engine/bytes/LeReader.h"
#include "engine/ext2/Ext2BlockMapper.h"
#include "engine/ext2/Ext2ExtentTree.h"
#include "engine/ext2/Ext2Gc.h"
#include "engine/ext2/Ext2Layout.h"
#include "shared/Log.h"

namespace keldrin::ext2 {
namespace {

constexpr uint32_t kJournalMagic = 0xC03B3998;
// Block types of the common header (magic, type, sequence).
constexpr uint32_t kDescriptorBlock = 1;
constexpr uint32_t kSuperBlockV1 = 3;
constexpr uint32_t kSuperBlockV2 = 4;
constexpr size_t kHeaderBytes = 12;
// Journal superblock fields.
constexpr size_t kJsBlockSize = 0x0C;
constexpr size_t kJsMaxLen = 0x10;
constexpr size_t kJsFirst = 0x14;
constexpr size_t kJsIncompat = 0x28;
constexpr uint32_t kJIncompat64Bit = 0x02;
constexpr uint32_t kJIncompatCsumV2 = 0x08;
constexpr uint32_t kJIncompatCsumV3 = 0x10;
// Tag flags.
constexpr uint32_t kTagEscape = 0x1;    // the copy's first word was the magic and is stored as 0
constexpr uint32_t kTagSameUuid = 0x2;  // no 16-byte UUID follows the tag
constexpr uint32_t kTagLast = 0x8;
constexpr size_t kUuidBytes = 16;
constexpr size_t kTailBytes = 4;  // the descriptor's checksum tail with csum v2 and v3

uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint16_t Be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

struct TagFormat {
    size_t bytes = 8;
    bool v3 = false;
    bool wide = false;  // 64-bit block numbers
    bool tail = false;
};

// The tag size comes from the incompat bits: 16 bytes with csum v3, otherwise 8, plus 4 for 64-bit
// and 2 for csum v2. With 64-bit and csum v2 that is 8 + 4 + 2 = 14.
TagFormat FormatOf(uint32_t incompat) {
    TagFormat f;
    f.wide = (incompat & kJIncompat64Bit) != 0;
    f.v3 = (incompat & kJIncompatCsumV3) != 0;
    f.tail = (incompat & (kJIncompatCsumV2 | kJIncompatCsumV3)) != 0;
    if (f.v3)
        f.bytes = 16;
    else
        f.bytes = 8 + (f.wide ? 4 : 0) + ((incompat & kJIncompatCsumV2) ? 2 : 0);
    return f;
}

}  // namespace

CExt2JournalCopies CExt2JournalCopies::Read(const CExt2FileSystem& fs) {
    CExt2JournalCopies result;
    const uint32_t number = fs.SuperBlock().JournalInode();
    CExt2Inode inode;
    // With no journal inode, or one that cannot be read or is unused, the result stays empty.
    if (number == 0 || !fs.ReadInode(number, inode) || inode.Mode() == 0) return result;
    try {
        CExt2BlockMapper map(fs, inode);
        const uint32_t blockSize = fs.BlockSize();
        GcBytes buffer = AllocateGcBytes(blockSize);
        uint8_t* bytes = buffer.get();
        // Every call overwrites the one shared buffer. The tag loop therefore uses map.Map
        // directly, so the descriptor being parsed stays in the buffer. The lambda gives 0 for an
        // unmapped block or a failed read.
        const auto readLogical = [&](uint64_t k) {
            const uint64_t block = map.Map(k);
            return block != 0 && fs.ReadBlocks(bytes, block, 1) == BlockRead::kRead ? block : 0;
        };
        if (readLogical(0) == 0 || Be32(bytes) != kJournalMagic) return result;
        const uint32_t type = Be32(bytes + 4);
        if ((type != kSuperBlockV1 && type != kSuperBlockV2) || Be32(bytes + kJsBlockSize) != blockSize)
            return result;
        // The log end is capped at the device's block count. Since first is at least 1, the
        // superblock is never scanned as a log block.
        const uint64_t last = std::min<uint64_t>(Be32(bytes + kJsMaxLen), fs.DeviceBlocks());
        const uint64_t first = std::max<uint32_t>(Be32(bytes + kJsFirst), 1);
        // A version 1 superblock is read as having no incompat features, which gives plain 8-byte
        // tags.
        const TagFormat format = FormatOf(type == kSuperBlockV2 ? Be32(bytes + kJsIncompat) : 0);
        // When span is 0, last is not above first, so the loop never runs and the modulo by span
        // below is never reached.
        const uint64_t span = last > first ? last - first : 0;
        // Every descriptor block of the log, whatever transaction it belongs to: the older ones
        // are what is looked for. The blocks it lists follow it, wrapping at the log's end.
        for (uint64_t k = first; k < last; ++k) {
            if (readLogical(k) == 0 || Be32(bytes) != kJournalMagic || Be32(bytes + 4) != kDescriptorBlock)
                continue;
            const uint32_t sequence = Be32(bytes + 8);
            // With csum v2 or v3, tags must stop before the 4-byte checksum tail.
            const size_t end = blockSize - (format.tail ? kTailBytes : 0);
            uint64_t next = k;
            for (size_t at = kHeaderBytes; at + format.bytes <= end;) {
                const uint8_t* tag = bytes + at;
                const uint32_t flags = format.v3 ? Be32(tag + 4) : Be16(tag + 6);
                uint64_t block = Be32(tag);
                if (format.wide) block |= uint64_t{Be32(tag + 8)} << 32;
                // Each tag's copy lies in the log block after the previous one, wrapping to first.
                // For example, with first 1 and last 1024, span is 1023, and a descriptor at 1023
                // has its first copy at 1 + 1023 % 1023 = 1.
                next = first + (next + 1 - first) % span;
                // An escaped copy had its first word changed: it is left out.
                if (!(flags & kTagEscape) && block < fs.BlocksCount()) {
                    const uint64_t location = map.Map(next);
                    // next has already advanced, so an unmapped copy is skipped without shifting
                    // the positions of the tags after it.
                    if (location != 0) result.copies_.push_back(Copy{block, location, sequence});
                }
                // A tag is followed by a 16-byte UUID unless it carries the same-UUID flag.
                at += format.bytes + ((flags & kTagSameUuid) ? 0 : kUuidBytes);
                if (flags & kTagLast) break;
            }
        }
    } catch (const std::exception&) {
        // Out of memory: the copies found so far serve.
    }
    // Copies are sorted by block, then by higher sequence first, so equal blocks list the newest
    // copy first.
    std::sort(result.copies_.begin(), result.copies_.end(), [](const Copy& a, const Copy& b) {
        return a.block != b.block ? a.block < b.block : a.sequence > b.sequence;
    });
    DebugTrace("Ext2: the journal holds %zu copies of blocks", result.copies_.size());
    return result;
}

std::vector<uint64_t> CExt2JournalCopies::CopiesOf(uint64_t block) const {
    std::vector<uint64_t> locations;
    // lower_bound finds the first copy of the block, and the copies that follow it are already
    // newest first.
    auto it = std::lower_bound(copies_.begin(), copies_.end(), block,
                               [](const Copy& c, uint64_t b) { return c.block < b; });
    for (; it != copies_.end() && it->block == block; ++it) locations.push_back(it->location);
    return locations;
}

std::vector<CExt2Inode> CExt2JournalCopies::OlderInodes(const CExt2FileSystem& fs, uint32_t n,
                                                        uint32_t generation) const {
    std::vector<CExt2Inode> found;
    if (n == 0 || n > fs.InodesCount() || copies_.empty()) return found;
    // For example, with 8192 inodes per group, 256-byte inodes and 4096-byte blocks, inode 8195 is
    // in group 1, at byte 512 of the table's first block.
    const uint64_t group = (n - 1) / fs.InodesPerGroup();
    const uint64_t offset = uint64_t{(n - 1) % fs.InodesPerGroup()} * fs.InodeSize();
    const uint64_t block = fs.InodeTableBlock(group) + offset / fs.BlockSize();
    GcBytes buffer = AllocateGcBytes(fs.BlockSize());
    for (const uint64_t location : CopiesOf(block)) {
        if (fs.ReadBlocks(buffer.get(), location, 1) != BlockRead::kRead) continue;
        CExt2Inode copy;
        // Slots are aligned to their size, which no block is smaller than: the slot lies inside.
        const size_t at = static_cast<size_t>(offset % fs.BlockSize());
        const size_t slot = fs.SlotBytes();
        std::copy(buffer.get() + at, buffer.get() + at + slot, copy.bytes.begin());
        copy.number = n;
        copy.slotBytes = static_cast<uint16_t>(slot);
        // Copies that are unused, deleted, or of another generation belong to another file or
        // state and are skipped.
        if (copy.Mode() == 0 || copy.DeletionTime() != 0 ||
            LeReader(copy.bytes).U32(kIGeneration) != generation)
            continue;
        found.push_back(copy);
    }
    return found;
}

bool CExt2JournalCopies::OlderInode(const CExt2FileSystem& fs, uint32_t n, uint32_t generation,
                                    CExt2Inode& out) const {
    // OlderInodes lists copies newest first, so the first copy with a non-empty extent root is the
    // newest usable one.
    for (const CExt2Inode& copy : OlderInodes(fs, n, generation)) {
        if (!copy.UsesExtents() ||
            ExtentRootEntries(std::span<const uint8_t>(copy.bytes).subspan(kIBlock, kInlineBlockBytes)) == 0)
            continue;
        out = copy;
        return true;
    }
    return false;
}

}  // namespace keldrin::ext2
