// The entries of one directory, block by block through its block map (or, for an ext4 folder kept
// in its inode, from i_block and the inline attribute, "." and ".." made up from the parent it
// names). Damaged records end their block, not the directory; on request the slack behind each
// record is searched for the records of deleted entries. A hashed (htree) folder is read as a
// plain one: its index blocks hold no entries and their slack is not searched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ext2/Ext2BlockMapper.h"
#include "engine/ext2/Ext2FileSystem.h"
#include "engine/ext2/Ext2Gc.h"
#include "engine/ext2/Ext2Inode.h"
#include "engine/ext2/Ext2Layout.h"
#include "engine/model/HugePageAllocator.h"

namespace keldrin::ext2 {

// One record of a directory (DirEntryLayout), decoded.
struct CExt2DirEntry {
    uint32_t inode = 0;
    uint8_t fileType = 0;
    std::string_view name;  // raw bytes; valid until the next call of Next
    bool deleted = false;   // found in the slack of another record
    bool firstInDirectory = false;
    bool secondInDirectory = false;
};

// Names as stored are bytes; ours are UTF-8: a name is cut at a zero byte and each byte that is
// not part of a valid UTF-8 sequence becomes U+FFFD.
std::string DecodeEntryName(std::string_view raw);
// The same, appended to out (the tree build keeps all names in one buffer of huge pages).
void AppendEntryName(std::string& out, std::string_view raw);
using NameBuffer = std::basic_string<char, std::char_traits<char>, HugePageAllocator<char>>;
void AppendEntryName(NameBuffer& out, std::string_view raw);

class CExt2DirIterator {
  public:
    CExt2DirIterator(const CExt2FileSystem& fs, const CExt2Inode& directory, bool withDeleted = false);

    // The next entry with an inode and a name; false at the end. Read errors end the block
    // concerned; a read outside the device ends the walk.
    bool Next(CExt2DirEntry& out);

  private:
    bool LoadNextBlock();
    bool LoadInlineRegion();
    bool NextInSlack(CExt2DirEntry& out);
    // Whether the loaded block is an index node of a hashed folder.
    bool IsIndexBlock() const;

    const CExt2FileSystem& fs_;
    uint32_t directory_;  // its inode number, for the log
    CExt2BlockMapper mapper_;
    bool withDeleted_;
    uint32_t blockSize_;
    uint32_t blockLength_ = 0;  // bytes of the loaded block (an inline region is shorter)
    bool hashed_ = false;
    bool inline_ = false;
    int inlineStep_ = 0;  // 0, 1: "." and ".." to come; 2, 3: the regions; 4: done
    uint32_t inlineParent_ = 0;
    std::vector<uint8_t> inlineData_;  // i_block after the parent, then the attribute's value
    uint32_t inlineSplit_ = 0;         // where the attribute's value starts in it
    uint64_t blockCount_ = 0;          // logical blocks of the walk
    uint64_t nextLogical_ = 0;
    GcBytes block_;
    bool haveBlock_ = false;
    uint64_t currentLogical_ = 0;
    uint64_t currentPhysical_ = 0;
    uint32_t offset_ = 0;
    uint32_t slackPos_ = 0;
    uint32_t slackEnd_ = 0;
    uint32_t validRecords_ = 0;  // records seen in logical block 0, for "." and ".."
};

// The parent a directory names in its ".." record (the second record of its first block); the
// root when that record is missing or damaged.
uint32_t FindParentInode(const CExt2FileSystem& fs, const CExt2Inode& directory);

}  // namespace keldrin::ext2
