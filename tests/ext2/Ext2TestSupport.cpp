/*
 * Helpers for the Ext2/3 tests that write little-endian fields into byte buffers, build a minimal
 * one-group superblock with its descriptor block, and lay out directory records by hand. Other
 * helpers drive mke2fs and debugfs through the shell and move whole images between disk and
 * memory.
 */
#include "tests/ext2/Ext2TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/bytes/LeReader.h"
#include "engine/ext2/Ext2Layout.h"

namespace keldrin::ext2::test {

// Low byte first. The caller must keep offset + 1 inside b.
void Put16(Bytes& b, size_t offset, uint16_t v) {
    b[offset] = static_cast<uint8_t>(v);
    b[offset + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(Bytes& b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const Bytes& b, size_t offset) {
    return LeReader(b).U32(offset);
}

// With log block size 0, blocks are 1024 bytes, so the superblock lies in block 1 and the first
// data block is 1. All 8192 blocks and 256 inodes fit in one group.
Bytes MakeSuperBlock() {
    Bytes sb(kSuperBlockSize, 0);
    Put32(sb, kSbInodesCount, 256);
    Put32(sb, kSbBlocksCount, 8192);
    Put32(sb, kSbFirstDataBlock, 1);
    Put32(sb, kSbLogBlockSize, 0);  // 1 KiB blocks
    Put32(sb, kSbBlocksPerGroup, 8192);
    Put32(sb, kSbInodesPerGroup, 256);
    Put16(sb, kSbMagic, kExt2Magic);
    Put32(sb, kSbRevLevel, 1);
    Put32(sb, kSbFirstIno, kGoodOldFirstIno);
    Put16(sb, kSbInodeSize, kGoodOldInodeSize);
    return sb;
}

// One 1 KiB block, of which only the first group's descriptor is filled.
Bytes MakeDescriptors() {
    Bytes table(1024, 0);
    Put32(table, kBgBlockBitmap, 3);
    Put32(table, kBgInodeBitmap, 4);
    Put32(table, kBgInodeTable, 5);
    return table;
}

// The name is copied without a terminator. b must reach at + kDirName + name.size().
void PutDirRecord(Bytes& b, size_t at, uint32_t inode, uint16_t length, std::string_view name, uint8_t type) {
    Put32(b, at + kDirInode, inode);
    Put16(b, at + kDirRecLen, length);
    b[at + kDirNameLen] = static_cast<uint8_t>(name.size());
    b[at + kDirFileType] = type;
    std::memcpy(b.data() + at + kDirName, name.data(), name.size());
}

// Output is discarded. Only a zero exit status counts as success.
bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool MakeImage(const std::filesystem::path& image, const std::string& options,
               const std::filesystem::path& staging, int sizeKiB) {
    // For example, sizeKiB 8192 ends the command with "'image' 8192k".
    std::string command = "E2FSPROGS_FAKE_TIME=1600000000 mke2fs -q -F " + options;
    if (!staging.empty()) command += " -d '" + staging.string() + "'";
    command += " '" + image.string() + "' " + std::to_string(sizeKiB) + "k";
    return Shell(command);
}

bool Debugfs(const std::filesystem::path& image, const std::vector<std::string>& requests) {
    const std::filesystem::path script = image.string() + ".debugfs";
    {
        std::ofstream out(script);
        for (const std::string& r : requests) out << r << '\n';
    }
    return Shell("debugfs -w -f '" + script.string() + "' '" + image.string() + "'");
}

Bytes ReadFile(const std::filesystem::path& path) {
    // A missing or unreadable file gives an empty buffer, which callers check for.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace keldrin::ext2::test
