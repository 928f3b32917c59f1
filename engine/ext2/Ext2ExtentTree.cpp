/*
 * Reads an ext4 extent tree into a flat list of MappedExtent. ReadHeader vets one node: the magic,
 * a depth no greater than kMaxExtentDepth, and entries that fit in the span. ReadExtentTree vets
 * the root in i_block and hands it to ExtentWalk::Node with the range 0 to 2^32. Node follows
 * index entries down, giving each child a narrower logical range, and passes leaf entries to Leaf.
 * Across the whole walk, end_ and seen_ keep the output ascending and free of overlaps, and stop
 * cycles between nodes.
 */
#include "engine/ext2/Ext2ExtentTree.h"

#include <algorithm>
#include <set>

#include "engine/bytes/LeReader.h"
#include "engine/ext2/Ext2Gc.h"
#include "engine/ext2/Ext2Layout.h"
#include "shared/Log.h"

namespace keldrin::ext2 {
namespace {

// Logical block numbers are 32-bit: no extent reaches past this.
constexpr uint64_t kLogicalEnd = uint64_t{1} << 32;

struct NodeHeader {
    uint32_t entries = 0;
    uint32_t depth = 0;
};

// False leaves the header partly filled; callers use it only on true.
bool ReadHeader(std::span<const uint8_t> node, NodeHeader& header) {
    if (node.size() < kExtentHeader) return false;
    const LeReader fields(node);
    if (fields.U16(0) != kExtentMagic) return false;
    header.entries = fields.U16(kEhEntries);
    header.depth = fields.U16(kEhDepth);
    return header.depth <= kMaxExtentDepth &&
           kExtentHeader + size_t{header.entries} * kExtentEntry <= node.size();
}

class ExtentWalk {
  public:
    ExtentWalk(const CExt2FileSystem& fs, std::vector<MappedExtent>& out)
        : fs_(fs), out_(out), blocks_(fs.BlocksCount()) {}

    void Node(std::span<const uint8_t> node, const NodeHeader& header, uint64_t low, uint64_t high) {
        const LeReader fields(node);
        for (uint32_t i = 0; i < header.entries; ++i) {
            const size_t at = kExtentHeader + size_t{i} * kExtentEntry;
            if (header.depth == 0) {
                Leaf(fields, at, low, high);
                continue;
            }
            // An index entry covers the logical blocks up to the next entry's first.
            const uint64_t first = std::max<uint64_t>(fields.U32(at + kEiBlock), low);
            // Worked example: index entries starting at 0, 100 and 300 under the range [0, high)
            // give the children [0,100), [100,300) and [300,high).
            const uint64_t next = i + 1 < header.entries
                                      ? std::min<uint64_t>(fields.U32(at + kExtentEntry + kEiBlock), high)
                                      : high;
            // A child that starts before the end of the last extent taken is skipped whole, along
            // with any later blocks it holds.
            if (first >= next || first < end_) continue;
            const uint64_t child = uint64_t{fields.U16(at + kEiLeafHi)} << 32 | fields.U32(at + kEiLeafLo);
            // Inserting into seen_ before the read means a block named twice, even after a failed
            // read, is visited only once.
            if (child == 0 || child >= blocks_ || !seen_.insert(child).second) continue;
            GcBytes block = AllocateGcBytes(fs_.BlockSize());
            // An unreadable child drops only its own subtree.
            if (fs_.ReadBlocks(block.get(), child, 1) != BlockRead::kRead) continue;
            const std::span<const uint8_t> bytes(block.get(), fs_.BlockSize());
            NodeHeader below;
            // Requiring exactly one level less per step bounds the recursion by the root's depth.
            if (!ReadHeader(bytes, below) || below.depth + 1 != header.depth) {
                DebugTrace("Ext2: extent node in block %llu rejected",
                           static_cast<unsigned long long>(child));
                continue;
            }
            Node(bytes, below, first, next);
        }
    }

  private:
    void Leaf(const LeReader& fields, size_t at, uint64_t low, uint64_t high) {
        const uint64_t logical = fields.U32(at + kEeBlock);
        uint32_t length = fields.U16(at + kEeLen);
        // A stored length above kInitExtentMax marks an uninitialised extent of (length -
        // kInitExtentMax) blocks.
        const bool uninitialised = length > kInitExtentMax;
        if (uninitialised) length -= kInitExtentMax;
        const uint64_t physical = uint64_t{fields.U16(at + kEeStartHi)} << 32 | fields.U32(at + kEeStartLo);
        if (length == 0 || logical < low || logical < end_ || logical >= high) return;
        if (physical == 0 || physical >= blocks_) return;
        // Clipped to the node's range and to the volume.
        const uint64_t kept = std::min<uint64_t>({length, high - logical, blocks_ - physical});
        out_.push_back(MappedExtent{logical, physical, static_cast<uint32_t>(kept), uninitialised});
        end_ = logical + kept;
    }

    const CExt2FileSystem& fs_;
    std::vector<MappedExtent>& out_;
    uint64_t blocks_;
    uint64_t end_ = 0;         // the end of the last extent taken: the next must start there or later
    std::set<uint64_t> seen_;  // index and leaf blocks read, so a loop of nodes is read once
};

}  // namespace

// A root with zero entries still passes, so a deleted file's root counts as valid.
bool ExtentRootValid(std::span<const uint8_t> iBlock) {
    NodeHeader header;
    return ReadHeader(iBlock, header);
}

uint32_t ExtentRootEntries(std::span<const uint8_t> iBlock) {
    NodeHeader header;
    return ReadHeader(iBlock, header) ? header.entries : 0;
}

bool ReadExtentTree(const CExt2FileSystem& fs, std::span<const uint8_t> iBlock,
                    std::vector<MappedExtent>& out) {
    out.clear();
    NodeHeader header;
    if (!ReadHeader(iBlock, header)) return false;
    // The walk object is temporary; only out keeps what it found.
    ExtentWalk(fs, out).Node(iBlock, header, 0, kLogicalEnd);
    return true;
}

}  // namespace keldrin::ext2
