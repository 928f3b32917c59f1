// The checksum list of a recovery: lines sha256sum reads back, names that need escaping, and a
// recovered file that already carries the list's name never replaced.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/output/ChecksumList.h"
#include "tests/support/ImageTools.h"
#include "tests/support/TestFiles.h"

namespace keldrin::testing {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ChecksumList, LinesAndEscapes) {
    const std::string hash(64, 'a');
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        {"a.txt", hash + "  a.txt\n"},
        {"dir/with space.txt", hash + "  dir/with space.txt\n"},
        {"back\\slash", "\\" + hash + "  back\\\\slash\n"},
        {"two\nlines", "\\" + hash + "  two\\nlines\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(output::ChecksumLine(hash, c.path), c.line) << c.path;
}

TEST(ChecksumList, ListIsCheckedBySha256sumAndNeverReplacesARecoveredFile) {
    ScopedTempDir dir;
    const fs::path recovered = dir.path() / "Volume";
    fs::create_directories(recovered / "sub");
    std::ofstream(recovered / "sub" / "a.bin", std::ios::binary) << std::string(3 << 20, 'x');
    // A recovered file of the list's own name: it stays, the list takes the next name.
    std::ofstream(recovered / "SHA256SUMS") << "recovered data\n";
    output::CChecksumList list(dir.path().string());
    for (const char* name : {"sub/a.bin", "SHA256SUMS"}) {
        const std::string full = (recovered / name).string();
        list.FileWritten(nullptr, AT_FDCWD, full, full);
    }
    list.FileWritten(nullptr, AT_FDCWD, (recovered / "missing").string(), (recovered / "missing").string());
    EXPECT_EQ(list.Listed(), 2u);
    EXPECT_EQ(list.Unhashed(), 1u);
    int error = 0;
    const std::string written = list.Finish(recovered.string(), error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(fs::path(written), recovered / "SHA256SUMS.keldrin");
    EXPECT_EQ(Slurp(recovered / "SHA256SUMS"), "recovered data\n");
    // Nothing of the list is left beside the recovery's folder.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "Volume") << entry.path();
    if (!HaveTool("sha256sum")) GTEST_SKIP() << "needs sha256sum";
    EXPECT_TRUE(Shell("cd '" + recovered.string() + "' && sha256sum --quiet -c SHA256SUMS.keldrin"))
        << Slurp(written);
}

}  // namespace
}  // namespace keldrin::testing
