// A size field changed by damage (four bytes set to 0x41000000, a gigabyte on a volume of a few
// hundred kilobytes) is cut to what the file's extents hold, shown as "S" in the listing and named
// at recovery, and neither refuses the recovery of the other files nor writes a gigabyte of zeros.
// One table over the three file systems, their images made by their own tools and then damaged.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/RunCli.h"
#include "tests/support/TestFiles.h"

namespace keldrin::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kDamagedSize = 0x41000000;
constexpr size_t kBigBytes = 20000;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void PutLe(std::string& bytes, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

uint32_t GetLe(const std::string& bytes, size_t at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The staging folder: big.bin (20000 bytes, more than a few blocks) and small.txt.
fs::path Stage(const fs::path& dir) {
    const fs::path staging = dir / "staging";
    fs::create_directories(staging);
    std::string big(kBigBytes, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    WriteAll(staging / "big.bin", big);
    WriteAll(staging / "small.txt", "small\n");
    return staging;
}

bool MakeFat(const fs::path& staging, const fs::path& image) {
    if (!Shell("mkfs.fat -C '" + image.string() + "' 256 >/dev/null 2>&1")) return false;
    for (const char* name : {"big.bin", "small.txt"})
        if (!Shell("mcopy -i '" + image.string() + "' '" + (staging / name).string() + "' ::/" + name))
            return false;
    // mtools keeps the lower-case names in a long name; the short entry holds the size.
    std::string bytes = ReadAll(image);
    const size_t at = bytes.find("BIG     BIN");
    if (at == std::string::npos) return false;
    PutLe(bytes, at + 28, kDamagedSize, 4);
    return WriteAll(image, bytes);
}

bool MakeExt2(const fs::path& staging, const fs::path& image) {
    return Shell("mke2fs -q -F -d '" + staging.string() + "' '" + image.string() +
                 "' 1024 >/dev/null 2>&1") &&
           Shell("debugfs -w -R 'sif /big.bin size " + std::to_string(kDamagedSize) + "' '" + image.string() +
                 "' >/dev/null 2>&1");
}

// The data size of big.bin's non-resident $DATA, found in the MFT record that names it.
bool MakeNtfs(const fs::path& staging, const fs::path& image) {
    if (!Shell("truncate -s 4M '" + image.string() + "' && mkfs.ntfs -q -F -f '" + image.string() +
               "' >/dev/null 2>&1"))
        return false;
    for (const char* name : {"big.bin", "small.txt"})
        if (!Shell("ntfscp '" + image.string() + "' '" + (staging / name).string() + "' " + name +
                   " >/dev/null 2>&1"))
            return false;
    std::string bytes = ReadAll(image);
    const std::string name16("b\0i\0g\0.\0b\0i\0n\0", 14);
    for (size_t record = 0; record + 1024 <= bytes.size(); record += 1024) {
        if (bytes.compare(record, 4, "FILE") != 0) continue;
        if (bytes.substr(record, 1024).find(name16) == std::string::npos) continue;
        for (size_t at = record + GetLe(bytes, record + 0x14, 2); at + 0x40 < record + 1024;) {
            const uint32_t type = GetLe(bytes, at, 4);
            const uint32_t length = GetLe(bytes, at + 4, 4);
            if (type == 0xFFFFFFFF || length == 0) break;
            if (type == 0x80 && bytes[at + 8] == 1) {
                // Clear of the fix-up bytes at the end of each sector.
                if ((at + 0x30) % 512 > 502) return false;
                PutLe(bytes, at + 0x30, kDamagedSize, 8);
                return WriteAll(image, bytes);
            }
            at += length;
        }
    }
    return false;
}

// The JSON line of path in a listing; empty when there is none.
std::string JsonLine(const std::string& listing, const std::string& path) {
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.find("\"path\":\"" + path + "\"") != std::string::npos) return line;
    return {};
}

uint64_t SizeOf(const std::string& jsonLine) {
    const size_t at = jsonLine.find("\"size\":");
    return at == std::string::npos ? 0 : std::stoull(jsonLine.substr(at + 7));
}

// The one file of that name below folder; empty when there is none.
fs::path FindFile(const fs::path& folder, const std::string& name) {
    if (!fs::exists(folder)) return {};
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename() == name) return entry.path();
    return {};
}

TEST(DamagedSize, IsCutMarkedAndDoesNotBlockTheOthers) {
    struct Case {
        const char* what;
        std::vector<const char*> tools;
        std::function<bool(const fs::path&, const fs::path&)> make;
    };
    const Case cases[] = {
        {"FAT", {"mkfs.fat", "mcopy"}, MakeFat},
        {"Ext2", {"mke2fs", "debugfs"}, MakeExt2},
        {"NTFS", {"mkfs.ntfs", "ntfscp"}, MakeNtfs},
    };
    ScopedTempDir dir;
    const fs::path staging = Stage(dir.path());
    bool ran = false;
    for (const Case& c : cases) {
        bool haveTools = true;
        for (const char* tool : c.tools) haveTools = haveTools && HaveTool(tool);
        if (!haveTools) continue;
        ran = true;
        const fs::path image = dir.path() / (std::string(c.what) + ".img");
        ASSERT_TRUE(c.make(staging, image)) << c.what;
        const uint64_t imageBytes = fs::file_size(image);

        // Listed, cut to what the volume holds, marked; the other file untouched.
        const CliRun ls = RunCli({"ls", image.string(), "--all", "--format", "json"});
        ASSERT_EQ(ls.status, 0) << c.what << ls.err;
        const std::string big = JsonLine(ls.out, "big.bin");
        ASSERT_FALSE(big.empty()) << c.what << ": big.bin is not listed\n" << ls.out;
        EXPECT_NE(big.find("\"state\":\"S\""), std::string::npos) << c.what << big;
        const uint64_t cut = SizeOf(big);
        EXPECT_GE(cut, kBigBytes) << c.what;
        EXPECT_LE(cut, imageBytes) << c.what;
        EXPECT_NE(JsonLine(ls.out, "small.txt").find("\"state\":\"-\",\"size\":6,"), std::string::npos)
            << c.what << ls.out;
        const CliRun tsv = RunCli({"ls", image.string(), "--all"});
        EXPECT_NE(tsv.out.find("S\t" + std::to_string(cut) + "\t"), std::string::npos) << c.what << tsv.out;

        // Recovered as far as its extents go, named, and the status says the copy is not whole.
        const fs::path out = dir.path() / (std::string(c.what) + "-out");
        const CliRun recover = RunCli({"recover", image.string(), "--all", "--out", out.string()});
        EXPECT_EQ(recover.status, 3) << c.what << recover.err;
        EXPECT_NE(recover.err.find("damaged size: big.bin:"), std::string::npos) << c.what << recover.err;
        const fs::path bigCopy = FindFile(out, "big.bin");
        ASSERT_FALSE(bigCopy.empty()) << c.what;
        EXPECT_EQ(fs::file_size(bigCopy), cut) << c.what;
        EXPECT_EQ(ReadAll(bigCopy).substr(0, kBigBytes), ReadAll(staging / "big.bin")) << c.what;
        EXPECT_EQ(ReadAll(FindFile(out, "small.txt")), "small\n") << c.what;

        // A destination with room for small.txt but not for big.bin even cut: big.bin is left out
        // and named, small.txt is copied. (A tmpfs needs root.)
        if (::geteuid() != 0) continue;
        const fs::path tight = dir.path() / (std::string(c.what) + "-tight");
        fs::create_directories(tight);
        if (::mount("tmpfs", tight.c_str(), "tmpfs", 0, "size=12k") != 0) continue;
        const CliRun skipped = RunCli({"recover", image.string(), "--all", "--out", tight.string()});
        const std::string small = ReadAll(FindFile(tight, "small.txt"));
        const bool bigWritten = !FindFile(tight, "big.bin").empty();
        ::umount(tight.c_str());
        EXPECT_EQ(skipped.status, 3) << c.what << skipped.err;
        EXPECT_NE(skipped.err.find("not recovered: big.bin: no space left"), std::string::npos)
            << c.what << skipped.err;
        EXPECT_NE(skipped.out.find("Recovered 1 of 2 files (6 bytes, 1 not recovered: 1 no space left) to "),
                  std::string::npos)
            << c.what << skipped.out;
        EXPECT_EQ(small, "small\n") << c.what;
        EXPECT_FALSE(bigWritten) << c.what;
    }
    if (!ran) GTEST_SKIP() << "needs the tools of at least one file system";
}

}  // namespace
}  // namespace keldrin::testing
