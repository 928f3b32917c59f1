#include "engine/ext2/Ext2DirIterator.h"

#include <algorithm>
#include <exception>

#include "engine/bytes/LeReader.h"
#include "engine/ext2/Ext2InlineData.h"
#include "shared/Log.h"

namespace keldrin::ext2 {
namespace {

// Length of the valid UTF-8 sequence at s[i], 0 when it is not one.
size_t Utf8Sequence(std::string_view s, size_t i) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c < 0x80) return 1;
    size_t length = 0;
    uint32_t min = 0;
    uint32_t code = 0;
    if ((c & 0xE0) == 0xC0)
        length = 2, min = 0x80, code = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        length = 3, min = 0x800, code = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        length = 4, min = 0x10000, code = c & 0x07;
    else
        return 0;
    if (i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto d = static_cast<uint8_t>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        code = (code << 6) | (d & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

template <typename String>
void AppendName(String& out, std::string_view raw) {
    raw = raw.substr(0, std::min(raw.find('\0'), raw.size()));
    // Most names are plain ASCII and go over as they are.
    if (std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; })) {
        out.append(raw);
        return;
    }
    for (size_t i = 0; i < raw.size();) {
        const size_t n = Utf8Sequence(raw, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(raw.substr(i, n));
            i += n;
        }
    }
}

}  // namespace

std::string DecodeEntryName(std::string_view raw) {
    std::string out;
    AppendEntryName(out, raw);
    return out;
}

void AppendEntryName(std::string& out, std::string_view raw) {
    AppendName(out, raw);
}

void AppendEntryName(NameBuffer& out, std::string_view raw) {
    AppendName(out, raw);
}

CExt2DirIterator::CExt2DirIterator(const CExt2FileSystem& fs, const CExt2Inode& directory, bool withDeleted)
    : fs_(fs),
      directory_(directory.number),
      mapper_(fs, directory),
      withDeleted_(withDeleted),
      blockSize_(fs.BlockSize()) {
    uint64_t size = directory.SizeLow();
    if (size == 0) size = uint64_t{directory.AllocatedSectors()} * kIBlocksUnit;
    blockCount_ = (size + blockSize_ - 1) / blockSize_;
    // No directory holds more blocks than the volume has.
    blockCount_ = std::min<uint64_t>({blockCount_, fs.DeviceBlocks(), mapper_.AddressableBlocks()});
    block_ = AllocateGcBytes(blockSize_);
    hashed_ = directory.IsHashedDirectory();
    if (directory.HasInlineData() && !directory.UsesExtents()) {
        inline_ = true;
        const uint8_t* iBlock = directory.bytes.data() + kIBlock;
        inlineParent_ = LeReader(std::span<const uint8_t>(iBlock, kInlineBlockBytes)).U32(0);
        inlineData_.assign(iBlock + 4, iBlock + kInlineBlockBytes);
        inlineSplit_ = static_cast<uint32_t>(inlineData_.size());
        const std::span<const uint8_t> rest = InlineDataAttribute(directory);
        // No attribute is larger than the slot, and no slot than a block.
        if (rest.size() <= blockSize_) inlineData_.insert(inlineData_.end(), rest.begin(), rest.end());
    }
}

bool CExt2DirIterator::LoadInlineRegion() {
    haveBlock_ = false;
    while (inlineStep_ < 4) {
        const int region = inlineStep_++ - 2;
        const uint32_t from = region == 0 ? 0 : inlineSplit_;
        const uint32_t to = region == 0 ? inlineSplit_ : static_cast<uint32_t>(inlineData_.size());
        if (to - from < kDirEntryHeader) continue;
        std::copy(inlineData_.begin() + from, inlineData_.begin() + to, block_.get());
        blockLength_ = to - from;
        // Not logical block 0: the records of "." and ".." are made up.
        currentLogical_ = 1;
        currentPhysical_ = 0;
        haveBlock_ = true;
        offset_ = 0;
        slackPos_ = slackEnd_ = 0;
        return true;
    }
    return false;
}

bool CExt2DirIterator::IsIndexBlock() const {
    if (!hashed_ || inline_) return false;
    const LeReader bytes(std::span<const uint8_t>(block_.get(), blockLength_));
    // An index node starts with an empty record over the whole block, then its count and limit;
    // a leaf emptied by deletions keeps the first name's length.
    if (bytes.U32(kDirInode) != 0 || bytes.U16(kDirRecLen) != blockLength_ || bytes.U8(kDirNameLen) != 0)
        return false;
    const uint32_t limit = bytes.U16(kDirEntryHeader);
    return limit == (blockLength_ - kDirEntryHeader) / 8 || limit == (blockLength_ - 2 * kDirEntryHeader) / 8;
}

bool CExt2DirIterator::LoadNextBlock() {
    if (inline_) return LoadInlineRegion();
    haveBlock_ = false;
    while (nextLogical_ < blockCount_) {
        uint64_t run = 1;
        const uint64_t physical = mapper_.Map(nextLogical_, &run);
        if (physical == 0) {
            nextLogical_ += std::max<uint64_t>(run, 1);
            continue;
        }
        currentLogical_ = nextLogical_++;
        currentPhysical_ = physical;
        const BlockRead read = fs_.ReadBlocks(block_.get(), physical, 1);
        if (read == BlockRead::kFailed) continue;
        if (read == BlockRead::kOutside) {
            nextLogical_ = blockCount_;
            return false;
        }
        haveBlock_ = true;
        blockLength_ = blockSize_;
        offset_ = 0;
        slackPos_ = slackEnd_ = 0;
        if (IsIndexBlock()) {
            haveBlock_ = false;
            continue;
        }
        return true;
    }
    return false;
}

bool CExt2DirIterator::NextInSlack(CExt2DirEntry& out) {
    const LeReader bytes(std::span<const uint8_t>(block_.get(), blockLength_));
    while (slackPos_ + kMinDirRecord <= slackEnd_) {
        const uint32_t at = slackPos_;
        const uint32_t inode = bytes.U32(at + kDirInode);
        const uint32_t recordLength = bytes.U16(at + kDirRecLen);
        const uint32_t nameLength = bytes.U8(at + kDirNameLen);
        const uint32_t type = bytes.U8(at + kDirFileType);
        const uint32_t needed = DirRecordLength(nameLength);
        // Deleted records start on a record boundary: the search steps by that.
        slackPos_ += kDirRecordAlign;
        if (inode == 0 || inode > fs_.InodesCount() || nameLength == 0 || type >= kDirFileTypes) continue;
        if (recordLength % kDirRecordAlign != 0 || recordLength < needed || needed > slackEnd_ - at) continue;
        const std::span<const uint8_t> raw = bytes.Sub(at + kDirName, nameLength);
        const std::string_view name(reinterpret_cast<const char*>(raw.data()), raw.size());
        if (name.find('\0') != std::string_view::npos || name.find('/') != std::string_view::npos) continue;
        slackPos_ = at + needed;
        out = CExt2DirEntry{inode, static_cast<uint8_t>(type), name, true, false, false};
        return true;
    }
    slackPos_ = slackEnd_ = 0;
    return false;
}

bool CExt2DirIterator::Next(CExt2DirEntry& out) {
    if (inline_ && inlineStep_ < 2) {
        const bool dot = inlineStep_++ == 0;
        out = CExt2DirEntry{dot ? directory_ : inlineParent_, 2, dot ? "." : "..", false, dot, !dot};
        if (out.inode != 0 && out.inode <= fs_.InodesCount()) return true;
    }
    // Every step moves forward by at least 4 bytes or one block, so the walk ends.
    for (;;) {
        if (haveBlock_ && slackEnd_ != 0 && NextInSlack(out)) return true;
        if (!haveBlock_ || offset_ + kDirEntryHeader > blockLength_) {
            if (!LoadNextBlock()) return false;
        }
        const LeReader bytes(std::span<const uint8_t>(block_.get(), blockLength_));
        const uint32_t inode = bytes.U32(offset_ + kDirInode);
        const uint32_t recordLength = bytes.U16(offset_ + kDirRecLen);
        const uint32_t nameLength = bytes.U8(offset_ + kDirNameLen);
        const uint8_t type = bytes.U8(offset_ + kDirFileType);
        const uint32_t needed = DirRecordLength(nameLength);
        if (recordLength % kDirRecordAlign != 0 || recordLength < needed ||
            recordLength > blockLength_ - offset_) {
            // A damaged record: nothing after it in this block can be trusted.
            DebugTrace("Ext2: directory record of inode %u in block %llu at byte %lld rejected", directory_,
                       static_cast<unsigned long long>(currentPhysical_),
                       static_cast<long long>(fs_.BlockOffset(currentPhysical_)) + offset_);
            haveBlock_ = false;
            continue;
        }
        const uint32_t at = offset_;
        offset_ += recordLength;
        // The root of a hashed folder lies in the slack of "..".
        const bool indexRoot = hashed_ && currentLogical_ == 0 && validRecords_ == 1;
        if (withDeleted_ && recordLength - needed >= kMinDirRecord && !indexRoot) {
            slackPos_ = at + needed;
            slackEnd_ = at + recordLength;
        }
        const bool first = currentLogical_ == 0 && at == 0;
        const bool second = currentLogical_ == 0 && validRecords_ == 1;
        if (currentLogical_ == 0) ++validRecords_;
        if (inode == 0 || inode > fs_.InodesCount() || nameLength == 0) continue;
        const std::span<const uint8_t> raw = bytes.Sub(at + kDirName, nameLength);
        const std::string_view name(reinterpret_cast<const char*>(raw.data()), raw.size());
        out = CExt2DirEntry{inode, type, name, false, first, second};
        return true;
    }
}

uint32_t FindParentInode(const CExt2FileSystem& fs, const CExt2Inode& directory) {
    try {
        CExt2DirIterator walk(fs, directory);
        CExt2DirEntry entry;
        if (!walk.Next(entry) || !entry.firstInDirectory) return kRootInode;
        if (!walk.Next(entry) || !entry.secondInDirectory || entry.name != "..") return kRootInode;
        return entry.inode;
    } catch (const std::exception&) {
        return kRootInode;
    }
}

}  // namespace keldrin::ext2
