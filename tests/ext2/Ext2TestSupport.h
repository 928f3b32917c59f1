// Fixtures for the Ext2/3 tests: an in-memory device, hand-made superblocks, and small volumes
// made with mke2fs and debugfs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/devices/StorageDevice.h"
#include "tests/support/MemoryDevice.h"

namespace keldrin::ext2::test {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t offset, uint16_t v);
void Put32(Bytes& b, size_t offset, uint32_t v);
uint32_t Get32(const Bytes& b, size_t offset);

using keldrin::test::MemoryDevice;

// A consistent superblock of a volume with 1 KiB blocks, one group, 8192 blocks and 256 inodes.
Bytes MakeSuperBlock();
// Its descriptor table: the bitmaps in blocks 3 and 4, the inode table from block 5.
Bytes MakeDescriptors();
// A directory record at byte at of b.
void PutDirRecord(Bytes& b, size_t at, uint32_t inode, uint16_t length, std::string_view name, uint8_t type);

// Runs a shell command; false when it fails.
bool Shell(const std::string& command);
// mke2fs options and a staging tree to fill the volume from (may be empty); sizeKiB of the volume.
bool MakeImage(const std::filesystem::path& image, const std::string& options,
               const std::filesystem::path& staging, int sizeKiB);
// Runs debugfs -w with one request per line.
bool Debugfs(const std::filesystem::path& image, const std::vector<std::string>& requests);
Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace keldrin::ext2::test
