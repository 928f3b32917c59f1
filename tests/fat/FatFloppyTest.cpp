// Every standard floppy format, made by mkfs.fat and filled by mtools as a user's floppy would be:
// recognised as FAT12 and listed with its own tree. Floppies have fewer root entries than hard
// disks (64 or 112 on the small ones), which the boot record test once refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/devices/Volume.h"
#include "engine/fat/FatVolumeEntry.h"
#include "engine/model/FileTree.h"
#include "engine/model/TreeWalk.h"
#include "tests/support/MemoryDevice.h"
#include "tests/support/TestFiles.h"

namespace keldrin::fat {
namespace {

bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool HaveTool(const std::string& name) {
    return Shell("command -v " + name);
}

// Path (folders ending in "/") to size, for every node below root.
std::map<std::string, uint64_t> Listing(CFileNode* root) {
    std::map<std::string, uint64_t> out;
    std::map<const CFileNode*, std::string> paths{{root, ""}};
    ForEachNode(root, [&](CFileNode* node) {
        if (node == root) return;
        const IFileProperties* p = node->GetProperties();
        std::string path = paths[node->GetParent()] + p->GetName();
        if (IsFolder(p)) path += '/';
        paths[node] = path;
        out[path] = IsFolder(p) ? 0 : p->GetFileSize();
    });
    return out;
}

TEST(FatFloppy, EveryStandardGeometryIsRecognisedAndListed) {
    for (const char* tool : {"mkfs.fat", "mmd", "mcopy"})
        if (!HaveTool(tool)) GTEST_SKIP() << "needs " << tool;
    struct Geometry {
        int kib;
        int sectorsPerCluster;
        int rootEntries;
        const char* media;
        // Heads/sectors per track: without them mkfs.fat rounds some sizes to tracks of its own.
        const char* geometry;
    };
    const Geometry geometries[] = {
        {160, 1, 64, "0xFE", "1/8"},    {180, 1, 64, "0xFC", "1/9"},    {320, 2, 112, "0xFF", "2/8"},
        {360, 2, 112, "0xFD", "2/9"},   {720, 2, 112, "0xF9", "2/9"},   {1200, 1, 224, "0xF9", "2/15"},
        {1440, 1, 224, "0xF0", "2/18"}, {2880, 2, 240, "0xF0", "2/36"},
    };
    testing::ScopedTempDir dir;
    const std::filesystem::path content = dir.path() / "content";
    {
        std::ofstream out(content, std::ios::binary);
        out << std::string(3000, 'k');  // more than one cluster on every geometry
    }
    for (const Geometry& g : geometries) {
        const std::string what = std::to_string(g.kib) + " KiB";
        const std::string image = (dir.path() / ("floppy" + std::to_string(g.kib) + ".img")).string();
        ASSERT_TRUE(Shell("mkfs.fat -C -f 2 -r " + std::to_string(g.rootEntries) + " -s " +
                          std::to_string(g.sectorsPerCluster) + " -S 512 -M " + g.media + " -g " +
                          g.geometry + " '" + image + "' " + std::to_string(g.kib)))
            << what;
        ASSERT_TRUE(Shell("mmd -i '" + image + "' ::/LETTERS"));
        ASSERT_TRUE(Shell("mcopy -i '" + image + "' '" + content.string() + "' ::/LETTERS/MAY.TXT"));
        ASSERT_TRUE(Shell("mcopy -i '" + image + "' '" + content.string() + "' ::/ROOT.TXT"));
        std::ifstream in(image, std::ios::binary);
        test::MemoryDevice device{
            std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};

        const std::unique_ptr<IVolume> volume = AnalyzeFatVolume(&device, 0);
        ASSERT_EQ(volume->GetFileSystemType(), kFsFat12) << what;
        EXPECT_EQ(volume->GetTotalSectors(), int64_t{g.kib} * 2) << what;
        const TreeOwner<CFileSystemNode> tree = BuildFatVolumeTree(&device, 0, true, nullptr);
        ASSERT_TRUE(tree) << what;
        const std::map<std::string, uint64_t> expected = {
            {"LETTERS/", 0}, {"LETTERS/MAY.TXT", 3000}, {"ROOT.TXT", 3000}};
        EXPECT_EQ(Listing(tree.get()), expected) << what;
    }
}

}  // namespace
}  // namespace keldrin::fat
