// Arbitrary ext4 structures over an in-memory device: 64-bit descriptors, extent trees with an
// index node and an uninitialised extent, inline files and folders, a deleted inode without
// extents. The input is XORed onto the small valid volume (its superblock and descriptors, then
// its inode table on), so zero bytes keep a working structure and every other byte breaks one
// field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/ext2/Ext2FileSystem.h"
#include "engine/ext2/Ext2Layout.h"
#include "engine/ext2/Ext2TreeBuilder.h"
#include "engine/ext2/Ext2VolumeEntry.h"
#include "engine/model/FileTree.h"
#include "fuzz/Ext2FuzzRead.h"
#include "tests/ext2/Ext4Fixture.h"
#include "tests/support/MemoryDevice.h"

using namespace keldrin::ext2;
using keldrin::test::MemoryDevice;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> base = fixture::Ext4Template();
    std::vector<uint8_t> image = base;
    // The first bytes change the superblock and descriptors, the rest the inode table and the
    // blocks after it, where the extent nodes and folders lie: short inputs reach both.
    constexpr size_t kHead = 1024 + 128;
    for (size_t i = 0; i < size && i < kHead; ++i) image[kSuperBlockOffset + i] ^= data[i];
    for (size_t i = kHead; i < size && fixture::kTable * fixture::kBlock + (i - kHead) < image.size(); ++i)
        image[fixture::kTable * fixture::kBlock + (i - kHead)] ^= data[i];
    MemoryDevice device(std::move(image));
    ReadExt2Volume(&device);
    return 0;
}
