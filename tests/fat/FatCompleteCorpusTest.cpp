// The complete build of the corpus's FAT volumes as the scan finds them: the best candidate's tree
// lists every file of the quick build, at the same path with the same size and extents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/fat/FATSearchController.h"
#include "engine/fat/FatReader.h"
#include "engine/model/FileTree.h"
#include "engine/model/TreeWalk.h"
#include "engine/ntfs/NTFSSearchController.h"
#include "engine/search/SectorScan.h"
#include "tests/support/MemoryDevice.h"
#include "tests/support/TestFiles.h"

namespace keldrin::fat {
namespace {

namespace fs = std::filesystem;
using keldrin::test::MemoryDevice;

// Callers treat an empty result as a missing image and skip.
std::vector<uint8_t> ReadImage(const fs::path& path) {
    return keldrin::testing::ReadImageBytes(path);
}

// The defaulted == compares both size and extents, with the extents in order.
struct Listed {
    uint64_t size = 0;
    std::vector<Extent> extents;
    friend bool operator==(const Listed&, const Listed&) = default;
};

// The files under root by path; the volume's own folder name left out.
std::map<std::string, Listed> Files(CFileNode* root) {
    std::map<std::string, Listed> out;
    // Maps each node to its path, as in the builder test; a parent must be visited before its
    // children or its lookup inserts an empty path.
    std::map<const CFileNode*, std::string> paths{{root, ""}};
    ForEachNode(root, [&](CFileNode* node) {
        if (node == root) return;
        const IFileProperties* p = node->GetProperties();
        const std::string& parent = paths[node->GetParent()];
        paths[node] = parent.empty() ? p->GetName() : parent + "/" + p->GetName();
        // Folders still get a path for their children to build on, but no entry of their own.
        if (IsFolder(p)) return;
        auto runs = p->GetDataRunList();
        // Files without a run list get an empty extent list, so they match only an expected file
        // that also has none.
        out[paths[node]] = {p->GetFileSize(), runs ? runs->GetExtents() : std::vector<Extent>{}};
    });
    return out;
}

TEST(FatCompleteCorpus, ScannedVolumeListsEveryFileOfTheQuickBuild) {
    for (const char* name : {"rust-fatfs/fat12.img", "dfir_ntfs/fat16.raw.gz"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = ReadImage(fs::path(KELDRIN_CORPUS_DIR) / name);
        // GTEST_SKIP leaves the whole test, so one missing image also skips any image after it in
        // the list.
        if (bytes.empty()) GTEST_SKIP() << "corpus image missing";
        MemoryDevice device(std::move(bytes));
        TreeOwner<CFileSystemNode> quick = FatReader().buildQuickTree(&device, 0, true, nullptr);
        ASSERT_TRUE(quick);
        const auto expected = Files(quick.get());
        ASSERT_FALSE(expected.empty());

        CFATSearchController fat;
        ntfs::CNTFSSearchController ntfs;
        CandidateList results;
        // The NTFS controller runs alongside FAT, and the FAT candidate must still come first in
        // the results.
        ASSERT_TRUE(RunSectorScan(&device, {&ntfs, &fat}, results, nullptr));
        ASSERT_FALSE(results.empty());
        ASSERT_EQ(results.front()->GetInfoKind(), kInfoFat);
        TreeOwner<CFileSystemNode> complete =
            FatReader().buildCompleteTree(*results.front(), &device, 0, nullptr);
        ASSERT_TRUE(complete);
        const auto found = Files(complete.get());
        size_t missing = 0;
        // Only the quick build's files are required; extra files in the complete build are allowed
        // and show only in the printed counts.
        for (const auto& [path, file] : expected) {
            const auto it = found.find(path);
            if (it == found.end()) {
                ADD_FAILURE() << path << " missing";
                ++missing;
            } else {
                EXPECT_EQ(it->second, file) << path;
            }
        }
        std::printf("%s: quick build %zu files, complete build %zu files, %zu missing\n", name,
                    expected.size(), found.size(), missing);
    }
}

// With the boot sector gone the root area is not known, so its own files are not either; every
// file in a folder comes back by name, size and extents (folders that lost their entry with the
// root may be "DIR%d").
TEST(FatCompleteCorpus, ZeroedBootSectorGivesTheFilesOfEveryFolder) {
    for (const char* name : {"rust-fatfs/fat12.img", "dfir_ntfs/fat16.raw.gz"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = ReadImage(fs::path(KELDRIN_CORPUS_DIR) / name);
        if (bytes.empty()) GTEST_SKIP() << "corpus image missing";
        std::map<std::string, Listed> expected;
        {
            // Built in its own scope so the intact device is gone before bytes has its boot sector
            // zeroed.
            MemoryDevice intact(bytes);
            TreeOwner<CFileSystemNode> quick = FatReader().buildQuickTree(&intact, 0, true, nullptr);
            ASSERT_TRUE(quick);
            for (const auto& [path, file] : Files(quick.get()))
                if (path.find('/') != std::string::npos) expected[path.substr(path.rfind('/') + 1)] = file;
        }
        // Zeroes the first kSectorSize bytes, the boot sector, before the copy that is scanned.
        std::fill(bytes.begin(), bytes.begin() + kSectorSize, 0);
        MemoryDevice device(std::move(bytes));
        CFATSearchController fat;
        CandidateList results;
        ASSERT_TRUE(RunSectorScan(&device, {&fat}, results, nullptr));
        CSearchedPartitionInfo* best = nullptr;
        // Takes the last selected candidate of any kind.
        for (auto& c : results)
            if (c->selected) best = c.get();
        ASSERT_NE(best, nullptr);
        TreeOwner<CFileSystemNode> complete = FatReader().buildCompleteTree(*best, &device, 0, nullptr);
        ASSERT_TRUE(complete);
        std::map<std::string, Listed> found;
        // Keyed by leaf name because lost folders may come back under made-up names, so full paths
        // would not match.
        for (const auto& [path, file] : Files(complete.get())) found[path.substr(path.rfind('/') + 1)] = file;
        size_t same = 0;
        for (const auto& [leaf, file] : expected) {
            const auto it = found.find(leaf);
            EXPECT_TRUE(it != found.end()) << leaf << " missing";
            // A file counts as alike only when its size and extents both match; the final
            // expectation requires all of them to.
            if (it != found.end() && it->second == file) ++same;
        }
        std::printf("%s, boot sector zeroed: %zu of %zu files in folders come back alike\n", name, same,
                    expected.size());
        EXPECT_EQ(same, expected.size());
    }
}

}  // namespace
}  // namespace keldrin::fat
