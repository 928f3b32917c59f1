#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <filesystem>

#include "engine/output/OutputFile.h"
#include "engine/output/TargetNames.h"
#include "tests/support/TestFiles.h"

namespace keldrin::output {
namespace {

using keldrin::testing::ScopedTempDir;

namespace fs = std::filesystem;

TEST(TargetNames, TakenNamesGetNumberedSuffixes) {
    ScopedTempDir dir;
    const std::string folder = dir.path().string();
    std::string path;
    const char* expected[] = {"a.txt", "a_000.txt", "a_001.txt"};
    for (const char* name : expected) {
        ASSERT_EQ(CreateUniqueFile(folder, "a.txt", path), 0);
        EXPECT_EQ(fs::path(path).filename(), name);
    }
    ASSERT_EQ(CreateUniqueFile(folder, "README", path), 0);
    ASSERT_EQ(CreateUniqueFile(folder, "README", path), 0);
    EXPECT_EQ(path, folder + "/README_000");
}

TEST(TargetNames, FoldersThatExistGetSuffixes) {
    ScopedTempDir dir;
    for (const char* expected : {"Letters", "Letters_000", "Letters_001"}) {
        std::string path = (dir.path() / "Letters").string();
        ASSERT_TRUE(CreateUniqueDirectory(path));
        EXPECT_EQ(fs::path(path).filename(), expected);
        EXPECT_TRUE(fs::is_directory(path));
    }
}

// Each name is made below an open folder: 22 folders of 200 bytes go past the system's path
// limit, and the file still lands at the bottom, not in the root nor anywhere else.
TEST(TargetNames, NamesAreMadeBelowTheirFolderPastThePathLimit) {
    ScopedTempDir dir;
    FolderHandle folder = FolderHandle::Open(AT_FDCWD, dir.path().string());
    ASSERT_TRUE(folder.IsOpen());
    const std::string part(200, 'd');
    for (int i = 0; i < 22; ++i) {
        std::string name = part;
        ASSERT_EQ(CreateUniqueDirectoryAt(folder.Get(), name), 0) << i;
        EXPECT_EQ(name, part);
        folder = FolderHandle::Open(folder.Get(), name);
        ASSERT_TRUE(folder.IsOpen()) << i;
    }
    std::string made;
    ASSERT_EQ(CreateUniqueFileAt(folder.Get(), "deep.bin", made), 0);
    ASSERT_EQ(CreateUniqueFileAt(folder.Get(), "deep.bin", made), 0);
    EXPECT_EQ(made, "deep_000.bin");
    std::string deep = dir.path().string();
    for (int i = 0; i < 22; ++i) deep += "/" + part;
    ASSERT_GT(deep.size(), size_t{PATH_MAX});
    // Only the first folder in the root; both files at the bottom.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    struct stat st {};
    EXPECT_EQ(::fstatat(folder.Get(), "deep.bin", &st, 0), 0);
    EXPECT_EQ(::fstatat(folder.Get(), "deep_000.bin", &st, 0), 0);
    // A name below something that is no folder is refused, not sent elsewhere.
    EXPECT_EQ(CreateUniqueFileAt(folder.Get(), "deep.bin/x", made), ENOTDIR);
    EXPECT_EQ(FolderHandle::Open(folder.Get(), "deep.bin").Error(), ENOTDIR);
}

TEST(TargetNames, AThousandTakenNamesAnswerExists) {
    ScopedTempDir dir;
    const std::string folder = dir.path().string();
    ASSERT_EQ(CreateNewFile(folder + "/n.dat"), 0);
    for (int i = 0; i < 1000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/n_%03d.dat", i);
        ASSERT_EQ(CreateNewFile(folder + name), 0);
    }
    std::string path;
    EXPECT_EQ(CreateUniqueFile(folder, "n.dat", path), EEXIST);
    const FolderHandle handle = FolderHandle::Open(AT_FDCWD, folder);
    EXPECT_EQ(CreateUniqueFileAt(handle.Get(), "n.dat", path), EEXIST);
}

TEST(TargetNames, SuffixesFitTheLongestName) {
    ScopedTempDir dir;
    const std::string name = std::string(251, 'L') + ".txt";  // 255 bytes
    std::string path;
    ASSERT_EQ(CreateUniqueFile(dir.path().string(), name, path), 0);
    ASSERT_EQ(CreateUniqueFile(dir.path().string(), name, path), 0);
    const std::string made = fs::path(path).filename().string();
    EXPECT_EQ(made.size(), 255u);
    EXPECT_EQ(made.substr(made.size() - 8), "_000.txt");
}

}  // namespace
}  // namespace keldrin::output
