// The private folder of the preview copies: 0700, one new "~@!" file per copy even from several
// threads at once, siblings of a document viewer removed with a copy, and nothing left when the
// folder object goes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/preview/PreviewTempFolder.h"
#include "tests/support/TestFiles.h"

namespace keldrin::preview {
namespace {

namespace fs = std::filesystem;
using testing::ScopedTempDir;

// Four threads ask for 25 paths each while the others do the same. The set keeps one copy of each
// name, so a size of 100 shows that every call gave a different path. The inner block ends the
// folder object before the last check.
TEST(PreviewTempFolder, EachCopyGetsItsOwnPrivateFileAndAllGoAtTheEnd) {
    ScopedTempDir dir;
    std::string folder;
    {
        PreviewTempFolder temp(dir.path().string());
        // A std::set cannot be changed from two threads at once. MakePath runs outside the lock,
        // so the calls really overlap.
        std::mutex mutex;
        std::set<std::string> paths;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 25; ++i) {
                    const std::string path = temp.MakePath();
                    std::lock_guard<std::mutex> guard(mutex);
                    paths.insert(path);
                }
            });
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(paths.size(), 100u);
        EXPECT_EQ(paths.count(""), 0u);
        // The name is copied out of the block so that it can still be checked after the folder
        // object is gone.
        folder = temp.Folder();
        ASSERT_FALSE(folder.empty());
        // The private folder is made directly inside the folder given to the constructor.
        EXPECT_EQ(fs::path(folder).parent_path(), dir.path());
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        // Masking with 0777 keeps only the permission bits, and 0700 means the owner alone may
        // read, write and enter.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        for (const std::string& path : paths) {
            EXPECT_EQ(fs::path(path).parent_path().string(), folder);
            // rfind with position 0 only matches at the start, so this is a starts-with test.
            EXPECT_EQ(fs::path(path).filename().string().rfind(kTempPrefix, 0), 0u) << path;
            EXPECT_EQ(fs::path(path).extension(), ".tmp");
            // stat succeeds only if MakePath already created the file. 0077 are the group and
            // other bits, and none may be set.
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0077, 0u) << path;
        }
    }
    // The destructor removed the folder together with all 100 files in it.
    EXPECT_FALSE(fs::exists(folder));
}

TEST(PreviewTempFolder, RemoveTempFileTakesTheDocumentSiblingsAlong) {
    ScopedTempDir dir;
    PreviewTempFolder temp(dir.path().string());
    const std::string path = temp.MakePath();
    // replace_extension() without an argument drops ".tmp". The sibling names are built on what is
    // left, for example "~@!x.tmp" becomes "~@!x" and then "~@!x.doc".
    const fs::path stem = fs::path(path).replace_extension();
    for (const char* extension : {".doc", ".xls", ".pdf"}) std::ofstream(stem.string() + extension) << "x";
    RemoveTempFile(path);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(stem.string() + ".doc"));
    EXPECT_FALSE(fs::exists(stem.string() + ".xls"));
    // What is not the viewer's stays.
    EXPECT_TRUE(fs::exists(stem.string() + ".pdf"));
    // Once the file and its siblings are gone, and for an empty path, the call has nothing to do
    // and must not fail.
    RemoveTempFile(path);  // twice is no error
    RemoveTempFile("");
}

TEST(PreviewTempFolder, BaseFolderPrefersTheRuntimeFolder) {
    ScopedTempDir dir;
    const std::string runtime = (dir.path() / "run").string();
    const std::string tmp = (dir.path() / "tmp").string();
    const std::string runtimeSlash = runtime + "/";
    fs::create_directories(runtime);
    fs::create_directories(tmp);
    // setenv may overwrite the memory that getenv's pointer refers to, so the old values are
    // copied into strings before the cases change them.
    const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
    const char* savedTmp = std::getenv("TMPDIR");
    const std::string keepRuntime = savedRuntime ? savedRuntime : "", keepTmp = savedTmp ? savedTmp : "";
    // An existing runtime folder wins over TMPDIR, and a trailing slash is dropped from it. A
    // runtime folder that does not exist falls back to TMPDIR. When both are empty or unset, the
    // result is "/tmp".
    const struct {
        const char* runtime;
        const char* tmp;
        std::string expected;
    } cases[] = {
        {runtime.c_str(), tmp.c_str(), runtime},
        {runtimeSlash.c_str(), nullptr, runtime},
        {"/nonexistent/keldrin", tmp.c_str(), tmp},
        {"", nullptr, "/tmp"},
        {nullptr, nullptr, "/tmp"},
    };
    for (const auto& c : cases) {
        // A null entry unsets the variable, which differs from setting it to an empty string, as
        // the last two cases check.
        c.runtime ? setenv("XDG_RUNTIME_DIR", c.runtime, 1) : unsetenv("XDG_RUNTIME_DIR");
        c.tmp ? setenv("TMPDIR", c.tmp, 1) : unsetenv("TMPDIR");
        EXPECT_EQ(BaseFolder(), c.expected) << (c.runtime ? c.runtime : "(unset)");
    }
    // The environment is restored so that later tests see the values they started with.
    savedRuntime ? setenv("XDG_RUNTIME_DIR", keepRuntime.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
    savedTmp ? setenv("TMPDIR", keepTmp.c_str(), 1) : unsetenv("TMPDIR");
}

}  // namespace
}  // namespace keldrin::preview
