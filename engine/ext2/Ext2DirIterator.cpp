#include "engine/ext2/Ext2DirIterator.h"

#include <algorithm>
#include <exception>

#include "engine/bytes/LeReader.h"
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
}

bool CExt2DirIterator::LoadNextBlock() {
    haveBlock_ = false;
    while (nextLogical_ < blockCount_) {
        uint64_t run = 1;
        const uint32_t physical = mapper_.Map(nextLogical_, &run);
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
        offset_ = 0;
        slackPos_ = slackEnd_ = 0;
        return true;
    }
    return false;
}

bool CExt2DirIterator::NextInSlack(CExt2DirEntry& out) {
    const LeReader bytes(std::span<const uint8_t>(block_.get(), blockSize_));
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
    // Every step moves forward by at least 4 bytes or one block, so the walk ends.
    for (;;) {
        if (haveBlock_ && slackEnd_ != 0 && NextInSlack(out)) return true;
        if (!haveBlock_ || offset_ + kDirEntryHeader > blockSize_) {
            if (!LoadNextBlock()) return false;
        }
        const LeReader bytes(std::span<const uint8_t>(block_.get(), blockSize_));
        const uint32_t inode = bytes.U32(offset_ + kDirInode);
        const uint32_t recordLength = bytes.U16(offset_ + kDirRecLen);
        const uint32_t nameLength = bytes.U8(offset_ + kDirNameLen);
        const uint8_t type = bytes.U8(offset_ + kDirFileType);
        const uint32_t needed = DirRecordLength(nameLength);
        if (recordLength % kDirRecordAlign != 0 || recordLength < needed ||
            recordLength > blockSize_ - offset_) {
            // A damaged record: nothing after it in this block can be trusted.
            DebugTrace("Ext2: directory record of inode %u in block %u at byte %lld rejected", directory_,
                       currentPhysical_, static_cast<long long>(fs_.BlockOffset(currentPhysical_)) + offset_);
            haveBlock_ = false;
            continue;
        }
        const uint32_t at = offset_;
        offset_ += recordLength;
        if (withDeleted_ && recordLength - needed >= kMinDirRecord) {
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
