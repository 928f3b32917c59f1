// The ext4 side of the reader: a hand-made volume with one of each structure (and damage to
// them), then volumes made with mke2fs -t ext4 (plain, 64-bit with metadata checksums, inline
// data) read against their staging tree and against fls, and deletions made through a loop
// mount, restored (data and names) from the journal's older copies of inode and folder blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "engine/devices/Volume.h"
#include "engine/ext2/Ext2FileSystem.h"
#include "engine/ext2/Ext2TreeBuilder.h"
#include "engine/ext2/Ext2Volume.h"
#include "engine/model/FileTree.h"
#include "tests/ext2/Ext2TestSupport.h"
#include "tests/ext2/Ext4Fixture.h"
#include "tests/ext2/TreeTestSupport.h"
#include "tests/support/TestFiles.h"

namespace keldrin::ext2 {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::FindPath;
using test::Props;

TreeOwner<CFileSystemNode> BuildTree(const Bytes& image) {
    test::MemoryDevice device{Bytes(image)};
    const std::optional<CExt2FileSystem> volume = CExt2FileSystem::Open(&device, kSuperBlockSector);
    return TreeOwner<CFileSystemNode>(volume ? BuildExt2Tree(*volume, nullptr, 0) : nullptr);
}

size_t Children(CFileNode* folder) {
    size_t n = 0;
    for (CFileNode* c = folder ? folder->GetFirstChild() : nullptr; c; c = c->GetNextSibling()) ++n;
    return n;
}

Bytes Repeat(char c, size_t n) {
    return Bytes(n, static_cast<uint8_t>(c));
}

Bytes FileA() {
    Bytes a = Repeat('P', 2048);
    a.resize(3072, 0);  // the uninitialised extent reads as zeros, not as the 'Q's on disk
    return a;
}

TEST(Ext4Fixture, ReadsExtentsInlineDataAndHashedFolders) {
    const Bytes image = fixture::Ext4Template();
    test::MemoryDevice device{Bytes(image)};
    CExt2Volume volume(&device, 0);
    EXPECT_EQ(volume.GetFileSystemType(), kFsExt4);

    // The fixture claims metadata_csum without a checksum: that is logged, not refused.
    EXPECT_FALSE(
        CExt2SuperBlock(std::span(image).subspan(kSuperBlockOffset, kSuperBlockSize)).ChecksumMatches());
    TreeOwner<CFileSystemNode> root = BuildTree(image);
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->GetProperties()->GetName(), "Ext4");
    Bytes b;
    for (size_t i = 0; i < kInlineBlockBytes; ++i) b.push_back(static_cast<uint8_t>('A' + i % 26));
    const Bytes z = Repeat('z', 20);
    b.insert(b.end(), z.begin(), z.end());
    // a, and its other names in the inline folder and in the hashed one.
    const struct {
        const char* path;
        Bytes bytes;
    } files[] = {{"a", FileA()}, {"b", b}, {"c/x", FileA()}, {"e/y", FileA()}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        CFileNode* node = FindPath(root.get(), f.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Props(node)->GetState(), 0);
        EXPECT_EQ(test::CopyOut(image, node), f.bytes);
    }
    // The index root in the slack of e's ".." is no source of deleted names.
    EXPECT_EQ(Children(FindPath(root.get(), "e")), 1u);
    // d lost its extents: listed under its name, marked, with nothing to copy.
    CFileNode* d = FindPath(root.get(), "d");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Props(d)->GetState(), kStateDeleted | kStateNoData);
    EXPECT_EQ(Props(d)->GetDataRunList(), nullptr);
}

TEST(Ext4Fixture, DamageLeavesOutWhatItTouches) {
    using namespace fixture;
    const size_t aRoot = Slot(12) + kIBlock;
    const size_t bAttribute = Slot(13) + kInodeBytes + 32 + 4;
    const struct {
        const char* what;
        size_t at;
        uint32_t value;
        int width;
        const char* path;
        uint64_t size;
        uint8_t state;
    } cases[] = {
        // An index node without the magic maps nothing: the file reads as a hole.
        {"index node magic", 21 * kBlock, 0, 2, "a", 3072, 0},
        // An index pointing outside the volume, or back at the root's own table: the same.
        {"index outside", aRoot + kExtentHeader + kEiLeafLo, 1u << 30, 4, "a", 3072, 0},
        {"index at a table block", aRoot + kExtentHeader + kEiLeafLo, kTable, 4, "a", 3072, 0},
        // A root claiming more depth than any tree has.
        {"root depth", aRoot + kEhDepth, 9, 2, "a", 3072, 0},
        // The attribute's value runs past the slot: only i_block's 60 bytes are there.
        {"attribute size", bAttribute + 8, 5000, 4, "b", 60, kStateSizeCapped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = Ext4Template();
        Put(image, c.at, c.value, c.width);
        TreeOwner<CFileSystemNode> root = BuildTree(image);
        ASSERT_TRUE(root);
        CFileNode* node = FindPath(root.get(), c.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Props(node)->GetFileSize(), c.size);
        EXPECT_EQ(Props(node)->GetState(), c.state);
        const Bytes bytes = test::CopyOut(image, node);
        EXPECT_LE(bytes.size(), c.size);
        if (c.path == std::string("a")) {
            EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t v) { return v == 0; }));
        }
    }
}

// ---- Volumes made by mke2fs -t ext4 ----

bool HaveTool(const char* tool) {
    return test::Shell(std::string("command -v ") + tool);
}

void Write(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    test::WriteFile(path, bytes);
}

Bytes Random(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& v : b) v = static_cast<uint8_t>(gen());
    return b;
}

// Sizes around the inline limit (60 bytes in i_block), a few blocks, and enough blocks for an
// extent tree with more than the root's four extents (written in pieces, see below).
void Stage(const fs::path& dir) {
    const std::pair<const char*, size_t> files[] = {
        {"empty", 0},
        {"docs/sixty.txt", 60},
        {"docs/sixty-one.txt", 61},
        {"docs/small.bin", 150},
        {"docs/deep/a/b/c/file.bin", 5000},
        {"media/big.bin", 1 << 20},
    };
    uint32_t seed = 1;
    for (const auto& [name, size] : files) Write(dir / name, Random(size, seed++));
    fs::create_symlink("docs/sixty.txt", dir / "link");
    fs::create_directories(dir / "emptydir");
}

// Paths of fls -r -p lines of one kind ("r/r", "d/d"...), without the volume's own folders.
std::set<std::string> FlsPaths(const fs::path& image, const std::string& extra = "") {
    std::set<std::string> paths;
    FILE* pipe = ::popen(("fls -r -p " + extra + " '" + image.string() + "' 2>/dev/null").c_str(), "r");
    if (!pipe) return paths;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        const size_t tab = s.find('\t');
        if (tab == std::string::npos) continue;
        const std::string path = s.substr(tab + 1);
        if (path.rfind("lost+found", 0) == 0 || path.rfind("$OrphanFiles", 0) == 0) continue;
        paths.insert(s[0] == 'd' ? path + "/" : path);
    }
    ::pclose(pipe);
    return paths;
}

std::set<std::string> KeysOf(const std::map<std::string, Bytes>& tree) {
    std::set<std::string> keys;
    for (const auto& [k, v] : tree) keys.insert(k);
    return keys;
}

class Ext4Images : public ::testing::TestWithParam<const char*> {};

TEST_P(Ext4Images, LiveTreeIsTheStagingTreeAndFlsAgrees) {
    if (!HaveTool("mke2fs")) GTEST_SKIP() << "e2fsprogs is not installed";
    testing::ScopedTempDir dir;
    const fs::path staging = dir.path() / "staging";
    Stage(staging);
    const fs::path image = dir.path() / "ext4.img";
    const std::string features = GetParam();
    ASSERT_TRUE(
        test::MakeImage(image, "-t ext4" + (features.empty() ? "" : " -O " + features), staging, 8192));
    const Bytes bytes = test::ReadFile(image);
    // mke2fs's superblock checksum (crc32c) is the one computed here.
    EXPECT_TRUE(
        CExt2SuperBlock(std::span(bytes).subspan(kSuperBlockOffset, kSuperBlockSize)).ChecksumMatches());
    TreeOwner<CFileSystemNode> root = BuildTree(bytes);
    ASSERT_TRUE(root);
    const std::map<std::string, Bytes> tree = test::TreeContents(bytes, root.get(), "lost+found");

    std::map<std::string, Bytes> expected;
    for (const auto& entry : fs::recursive_directory_iterator(staging)) {
        const std::string path = entry.path().lexically_relative(staging).string();
        if (entry.is_symlink()) {
            const std::string target = fs::read_symlink(entry.path()).string();
            expected[path] = Bytes(target.begin(), target.end());
        } else if (entry.is_directory()) {
            expected[path + "/"];
        } else {
            expected[path] = test::ReadFile(entry.path());
        }
    }
    // A short link keeps its target in the inode: that is its data.
    CFileNode* link = FindPath(root.get(), "link");
    ASSERT_NE(link, nullptr);
    const std::string_view target = Props(link)->InlineLinkTarget();
    std::map<std::string, Bytes> got = tree;
    got["link"] = Bytes(target.begin(), target.end());
    EXPECT_EQ(KeysOf(got), KeysOf(expected));
    for (const auto& [path, bytes] : expected) EXPECT_TRUE(got[path] == bytes) << path << " differs";

    if (HaveTool("fls")) {
        EXPECT_EQ(KeysOf(got), FlsPaths(image));
    }
}

INSTANTIATE_TEST_SUITE_P(Features, Ext4Images,
                         ::testing::Values("", "64bit,metadata_csum", "64bit,metadata_csum,inline_data",
                                           "^flex_bg,^metadata_csum", "meta_bg,^resize_inode"));

// ---- Deletions through a loop mount ----

// Runs commands (in bash, the mount point in $m) on the image mounted through a loop device of
// our own, unmounting whatever happens; false when mounting is not possible here.
bool WithMount(const fs::path& image, const fs::path& scratch, const std::string& commands) {
    if (!test::Shell("[ \"$(id -u)\" = 0 ] && command -v mount")) return false;
    const fs::path mount = scratch / "mnt";
    fs::create_directories(mount);
    const fs::path file = scratch / "mounted.sh";
    std::ofstream(file) << "set -e; m='" << mount.string()
                        << "'; trap 'umount \"$m\" 2>/dev/null || true' EXIT\n"
                        << "mount -o loop '" << image.string() << "' \"$m\"\n"
                        << commands << "\nsync; cd /; umount \"$m\"\n";
    return test::Shell("bash '" + file.string() + "'");
}

// A hashed folder of 100,000 entries, made by the kernel (mke2fs -d takes minutes over one that
// large).
TEST(Ext4Mounted, HundredThousandEntryFolder) {
    if (!HaveTool("mke2fs")) GTEST_SKIP() << "e2fsprogs is not installed";
    testing::ScopedTempDir dir;
    const fs::path image = dir.path() / "many.img";
    ASSERT_TRUE(test::MakeImage(image, "-t ext4 -N 110000", "", 65536));
    if (!WithMount(image, dir.path(),
                   "mkdir \"$m/many\"; cd \"$m/many\"; seq -f 'f%g' 0 99999 | xargs touch"))
        GTEST_SKIP() << "needs root and a loop mount";
    const Bytes bytes = test::ReadFile(image);
    TreeOwner<CFileSystemNode> root = BuildTree(bytes);
    ASSERT_TRUE(root);
    CFileNode* many = FindPath(root.get(), "many");
    ASSERT_NE(many, nullptr);
    std::set<std::string> names;
    size_t live = 0;
    for (CFileNode* c = many->GetFirstChild(); c; c = c->GetNextSibling()) {
        names.insert(c->GetProperties()->GetName());
        live += c->GetProperties()->GetState() == 0 ? 1 : 0;
    }
    EXPECT_EQ(names.size(), 100000u);
    EXPECT_EQ(live, 100000u);
    EXPECT_TRUE(names.count("f0") && names.count("f99999"));
}

TEST(Ext4Mounted, JournalCopiesGiveBackWhatTheInodeLost) {
    if (!HaveTool("mke2fs")) GTEST_SKIP() << "e2fsprogs is not installed";
    const std::map<std::string, Bytes> files = {{"one.bin", Random(200000, 7)},
                                                {"two.bin", Random(70000, 8)},
                                                {"three.txt", Random(3000, 9)},
                                                {"four.txt", Random(40, 10)}};
    // With the journal, every deleted file comes back whole (the inline folder's names from older
    // copies of its inode); without it, each is marked.
    const struct {
        const char* options;
        bool restored;
    } cases[] = {{"", true}, {"-O 64bit,metadata_csum,inline_data", true}, {"-O ^has_journal", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        testing::ScopedTempDir dir;
        const fs::path image = dir.path() / "del.img";
        ASSERT_TRUE(test::MakeImage(image, std::string("-t ext4 ") + c.options, "", 16384));
        std::string commands = "mkdir \"$m/docs\"\n";
        for (const auto& [name, bytes] : files) {
            test::WriteFile(dir.path() / name, bytes);
            commands += "cp '" + (dir.path() / name).string() + "' \"$m/docs/\"\n";
        }
        commands += "sync; rm \"$m\"/docs/*";
        if (!WithMount(image, dir.path(), commands)) GTEST_SKIP() << "needs root and a loop mount";
        const Bytes bytes = test::ReadFile(image);
        TreeOwner<CFileSystemNode> root = BuildTree(bytes);
        ASSERT_TRUE(root);
        // Every deleted file, by its path: with the journal, under the name its older folder
        // block gave it.
        std::map<std::string, Bytes> found;
        size_t deleted = 0;
        std::vector<std::pair<CFileNode*, std::string>> pending{{root.get(), ""}};
        while (!pending.empty()) {
            auto [folder, prefix] = pending.back();
            pending.pop_back();
            for (CFileNode* n = folder->GetFirstChild(); n; n = n->GetNextSibling()) {
                const std::string path = prefix + n->GetProperties()->GetName();
                const uint8_t state = n->GetProperties()->GetState();
                if (IsFolder(n->GetProperties())) {
                    pending.emplace_back(n, path + "/");
                    continue;
                }
                if (!(state & kStateDeleted)) continue;
                ++deleted;
                EXPECT_EQ((state & kStateNoData) != 0, !c.restored) << path;
                found[path] = test::CopyOut(bytes, n);
            }
        }
        EXPECT_EQ(deleted, files.size());
        if (c.restored) {
            std::map<std::string, Bytes> expected;
            for (const auto& [name, data] : files) expected["docs/" + name] = data;
            EXPECT_EQ(KeysOf(found), KeysOf(expected));
            for (const auto& [path, data] : expected) EXPECT_TRUE(found[path] == data) << path << " differs";
        }
        // fls lists the same deleted inodes (as orphans: the kernel wipes the names in place).
        if (HaveTool("fls")) {
            size_t orphans = 0;
            FILE* pipe = ::popen(
                ("fls -r -p '" + image.string() + "' 2>/dev/null | grep -c 'OrphanFile-'").c_str(), "r");
            if (pipe && std::fscanf(pipe, "%zu", &orphans) == 1) {
                EXPECT_EQ(orphans, deleted);
            }
            if (pipe) ::pclose(pipe);
        }
    }
}

}  // namespace
}  // namespace keldrin::ext2
