// Older copies of metadata blocks kept in the journal of an ext3/ext4 volume. The journal is a
// file of the volume (s_journal_inum); its log holds descriptor blocks, each followed by the
// blocks it lists. A file deleted on ext4 loses its extents in the inode table, but a copy of the
// table block from before the deletion may still lie in the log.
//
// The format follows the kernel's documentation, "ext4 Data Structures and Algorithms", section
// "Journal (jbd2)": all journal fields are big-endian.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ext2/Ext2FileSystem.h"
#include "engine/ext2/Ext2Inode.h"

namespace keldrin::ext2 {

class CExt2JournalCopies {
  public:
    // Reads every descriptor block of the volume's journal and keeps where the copies of the
    // blocks it lists lie; empty when there is no journal or it cannot be read.
    static CExt2JournalCopies Read(const CExt2FileSystem& fs);

    bool Empty() const { return copies_.empty(); }
    size_t Copies() const { return copies_.size(); }
    // Where the copies of a volume block lie, the newest first.
    std::vector<uint64_t> CopiesOf(uint64_t block) const;
    // The copies of inode n that the log holds, newest first: in use and of the same generation
    // (the same file, not an earlier one in that slot).
    std::vector<CExt2Inode> OlderInodes(const CExt2FileSystem& fs, uint32_t n, uint32_t generation) const;
    // The newest copy of inode n that still has extents, of the same generation (the same file,
    // not an earlier one in that slot) and not deleted; false when the log holds none.
    bool OlderInode(const CExt2FileSystem& fs, uint32_t n, uint32_t generation, CExt2Inode& out) const;

  private:
    struct Copy {
        uint64_t block;     // the volume block it is a copy of
        uint64_t location;  // the volume block that holds the copy
        uint32_t sequence;  // its transaction
    };
    std::vector<Copy> copies_;  // by block, then newest first
};

}  // namespace keldrin::ext2
