// Volumes with 4096-byte sectors made by the formatters, and disks partitioned in 4096-byte
// sectors: listed and recovered as their 512-byte twins are, and found again once the partition
// table is gone. Skips where the formatters (or, for NTFS and GPT, root with FUSE and loop
// devices) are missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/cli/RunCli.h"
#include "tests/support/TestFiles.h"

namespace keldrin::testing {
namespace {

namespace fs = std::filesystem;

constexpr int64_t k4K = 4096;

// Files of sizes that cross cluster and sector boundaries, in a sub-folder too; gone.bin is
// deleted after copying. Contents differ per file so that a misplaced cluster shows.
void WriteTree(const fs::path& tree) {
    fs::create_directories(tree / "Docs" / "Sub");
    const struct {
        const char* path;
        size_t size;
    } files[] = {{"Docs/a.bin", 5000},
                 {"Docs/Sub/b.bin", 70000},
                 {"big.bin", 300000},
                 {"hello.txt", 6},
                 {"gone.bin", 9000}};
    uint32_t seed = 1;
    for (const auto& f : files) {
        std::string bytes(f.size, '\0');
        for (char& c : bytes) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>(seed >> 16);
        }
        std::ofstream(tree / f.path, std::ios::binary) << bytes;
    }
}

bool MakeFat(const fs::path& tree, const fs::path& image, int sectorSize) {
    const std::string img = Quoted(image);
    return Shell("mkfs.fat -S " + std::to_string(sectorSize) + " -C " + img + " 32768 >/dev/null 2>&1") &&
           Shell("cd " + Quoted(tree) + " && mcopy -s -m -i " + img +
                 " Docs big.bin hello.txt gone.bin ::/") &&
           Shell("mdel -i " + img + " ::/gone.bin");
}

// Formatted by mkntfs, filled and the file deleted through ntfs-3g (root and FUSE).
bool MakeNtfs(const fs::path& tree, const fs::path& image, int sectorSize) {
    const std::string img = Quoted(image);
    return Shell("truncate -s 32M " + img + " && mkntfs -F -q -s " + std::to_string(sectorSize) + " " + img +
                 " >/dev/null 2>&1") &&
           Shell("m=$(mktemp -d) && ntfs-3g " + img +
                 " \"$m\" 2>/dev/null && trap 'umount \"$m\"; rmdir \"$m\"' EXIT && cp -r " + Quoted(tree) +
                 "/. \"$m\"/ && rm \"$m\"/gone.bin");
}

// "flag size path" of every line of an ls listing, times left out (NTFS keeps the clock's).
std::set<std::string> Listing(const CliRun& run) {
    std::set<std::string> rows;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream split(line);
        for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
        if (cells.size() == 4 && cells[3].rfind('$', 0) != 0)
            rows.insert(cells[0] + " " + cells[1] + " " + cells[3]);
    }
    return rows;
}

// (sha256, name) of everything recover --all writes of the volume.
std::set<std::pair<std::string, std::string>> Recovered(const std::vector<std::string>& source,
                                                        const fs::path& out) {
    std::vector<std::string> arguments = {"recover", "--all", "--no-hashes", "--out", out.string()};
    arguments.insert(arguments.end(), source.begin(), source.end());
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    std::set<std::pair<std::string, std::string>> files;
    for (const auto& [sha, name] : WrittenFiles(out))
        if (name.rfind('$', 0) != 0) files.emplace(sha, name);
    return files;
}

std::string Sha256(const fs::path& file) {
    const std::string line = Capture("sha256sum " + Quoted(file));
    return line.substr(0, line.find(' '));
}

class SectorSize4K : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveTool("mkfs.fat") || !HaveTool("mcopy") || !HaveTool("mdel"))
            GTEST_SKIP() << "needs mkfs.fat and mtools";
        WriteTree(dir_.path() / "tree");
    }
    fs::path Path(const char* name) const { return dir_.path() / name; }
    bool CanMakeNtfs() const {
        return ::geteuid() == 0 && HaveTool("mkntfs") && HaveTool("ntfs-3g") && fs::exists("/dev/fuse");
    }

    ScopedTempDir dir_;
};

TEST_F(SectorSize4K, VolumesListAndRecoverAsTheir512ByteTwins) {
    struct Twin {
        const char* kind;
        bool (*make)(const fs::path&, const fs::path&, int);
    } twins[] = {{"fat", MakeFat}, {"ntfs", MakeNtfs}};
    for (const Twin& t : twins) {
        if (std::string(t.kind) == "ntfs" && !CanMakeNtfs()) {
            std::cerr << "NTFS twins left out: they need root, mkntfs, ntfs-3g and /dev/fuse\n";
            continue;
        }
        const fs::path small = Path("small.img"), large = Path("large.img");
        fs::remove(small);
        fs::remove(large);
        ASSERT_TRUE(t.make(dir_.path() / "tree", small, 512)) << t.kind;
        ASSERT_TRUE(t.make(dir_.path() / "tree", large, 4096)) << t.kind;

        const std::set<std::string> listed = Listing(RunCli({"ls", "--all", large.string()}));
        EXPECT_EQ(listed, Listing(RunCli({"ls", "--all", small.string()}))) << t.kind;
        EXPECT_TRUE(listed.contains("- 70000 Docs/Sub/b.bin")) << t.kind;

        const auto recovered = Recovered({large.string()}, dir_.path() / (std::string(t.kind) + "-large"));
        EXPECT_EQ(recovered, Recovered({small.string()}, dir_.path() / (std::string(t.kind) + "-small")))
            << t.kind;
        // The deleted file comes back whole (FAT loses its first letter).
        const std::string gone = Sha256(dir_.path() / "tree" / "gone.bin");
        EXPECT_TRUE(recovered.contains({gone, std::string(t.kind) == "fat" ? "#one.bin" : "gone.bin"}))
            << t.kind;
        EXPECT_EQ(recovered.size(), 5u) << t.kind;
    }
}

void PutLe(std::string& bytes, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// One MBR or EBR sector (of 4096 bytes) with its entries: type, start, count in 4096-byte sectors.
std::string TableSector(std::initializer_list<std::tuple<uint8_t, uint32_t, uint32_t>> entries) {
    std::string sector(k4K, '\0');
    size_t at = 446;
    for (const auto& [type, start, count] : entries) {
        sector[at + 4] = static_cast<char>(type);
        PutLe(sector, at + 8, start, 4);
        PutLe(sector, at + 12, count, 4);
        at += 16;
    }
    sector[510] = '\x55';
    sector[511] = '\xAA';
    return sector;
}

void WriteAt(const fs::path& image, int64_t offset, const std::string& bytes) {
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The partition lines of info --format json, as "number start type".
std::set<std::string> InfoPartitions(const CliRun& run) {
    std::set<std::string> rows;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const auto field = [&line](const std::string& name) {
            const size_t at = line.find("\"" + name + "\": ");
            if (at == std::string::npos) return std::string();
            const size_t from = at + name.size() + 4;
            std::string value = line.substr(from, line.find_first_of(",}", from) - from);
            if (!value.empty() && value[0] == '"') value = value.substr(1, value.size() - 2);
            return value;
        };
        if (line.find("\"start_sector\"") != std::string::npos)
            rows.insert(field("number") + " " + field("start_sector") + " " + field("type"));
    }
    return rows;
}

// An MBR disk in 4096-byte sectors: p1 FAT at 256, an extended partition at 8448 whose table holds
// p5 NTFS 256 sectors on. Listed, read by partition number, and found again with sector 0 wiped.
TEST_F(SectorSize4K, MbrDiskIn4096ByteSectorsAndItsLostPartitions) {
    if (!CanMakeNtfs()) GTEST_SKIP() << "needs root, mkntfs, ntfs-3g and /dev/fuse";
    const fs::path fat = Path("fat.img"), ntfs = Path("ntfs.img"), disk = Path("disk.img");
    ASSERT_TRUE(MakeFat(dir_.path() / "tree", fat, 4096));
    ASSERT_TRUE(MakeNtfs(dir_.path() / "tree", ntfs, 4096));
    std::ofstream(disk, std::ios::binary).close();
    fs::resize_file(disk, 96 << 20);
    WriteAt(disk, 0, TableSector({{0x06, 256, 8192}, {0x0F, 8448, 12288}}));
    WriteAt(disk, 8448 * k4K, TableSector({{0x07, 256, 8192}}));
    WriteAt(disk, 256 * k4K, ReadAll(fat));
    WriteAt(disk, (8448 + 256) * k4K, ReadAll(ntfs));

    const CliRun info = RunCli({"info", "--format", "json", disk.string()});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"sector_size\": 4096"), std::string::npos) << info.out;
    EXPECT_EQ(InfoPartitions(info), (std::set<std::string>{"1 2048 FAT12", "5 69632 NTFS"})) << info.out;
    EXPECT_EQ(Listing(RunCli({"ls", "--all", "--partition", "5", disk.string()})),
              Listing(RunCli({"ls", "--all", ntfs.string()})));
    // Told the wrong unit, the same table names other sectors.
    const CliRun forced = RunCli({"info", "--format", "json", "--sector-size", "512", disk.string()});
    EXPECT_EQ(InfoPartitions(forced), (std::set<std::string>{"1 256 UNKNOWN"})) << forced.out;

    // The search tells what the table lists in its own unit.
    const CliRun listed = RunCli({"partitions", "--all", disk.string()});
    EXPECT_NE(listed.out.find("69632\t65536\tNTFS\t\tNTFS boot sector\tyes"), std::string::npos)
        << listed.out;

    WriteAt(disk, 0, std::string(k4K, '\0'));
    const CliRun lost = RunCli({"partitions", disk.string()});
    ASSERT_EQ(lost.status, 0) << lost.err;
    EXPECT_NE(lost.out.find("2048\t65536\tFAT12"), std::string::npos) << lost.out;
    // The NTFS volume and its backup boot sector, one 4096-byte sector past it.
    EXPECT_NE(lost.out.find("69632\t65536\tNTFS"), std::string::npos) << lost.out;

    const CliRun scan = RunCli({"scan", disk.string()});
    ASSERT_EQ(scan.status, 0) << scan.err;
    EXPECT_NE(scan.out.find("FAT12, start sector 2048,"), std::string::npos) << scan.out;
    EXPECT_NE(scan.out.find("NTFS, start sector 69632,"), std::string::npos) << scan.out;
    Recovered({"--scan", disk.string()}, Path("scanned"));
    const std::string big = Sha256(dir_.path() / "tree" / "big.bin");
    EXPECT_EQ(Capture("find " + Quoted(Path("scanned")) + " -name big.bin -exec sha256sum {} + | cut -c1-64"),
              big + "\n" + big)
        << "big.bin of both volumes";
}

// A GPT disk laid out by sgdisk on a loop device of 4096-byte sectors.
TEST_F(SectorSize4K, GptDiskIn4096ByteSectors) {
    if (!CanMakeNtfs() || !HaveTool("sgdisk") || !HaveTool("losetup"))
        GTEST_SKIP() << "needs root, sgdisk, losetup, mkntfs, ntfs-3g and /dev/fuse";
    const fs::path fat = Path("fat.img"), ntfs = Path("ntfs.img"), disk = Path("gpt.img");
    ASSERT_TRUE(MakeFat(dir_.path() / "tree", fat, 4096));
    ASSERT_TRUE(MakeNtfs(dir_.path() / "tree", ntfs, 4096));
    ASSERT_TRUE(Shell("truncate -s 96M " + Quoted(disk)));
    if (!Shell("l=$(losetup -f --show --sector-size 4096 " + Quoted(disk) +
               " 2>/dev/null) && trap 'losetup -d \"$l\"' EXIT && sgdisk -n 1:256:8447 -t 1:0700 "
               "-n 2:8448:16639 -t 2:0700 \"$l\" >/dev/null 2>&1; blockdev --flushbufs \"$l\""))
        GTEST_SKIP() << "losetup --sector-size 4096 cannot attach here";
    WriteAt(disk, 256 * k4K, ReadAll(fat));
    WriteAt(disk, 8448 * k4K, ReadAll(ntfs));

    const CliRun info = RunCli({"info", "--format", "json", disk.string()});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"sector_size\": 4096"), std::string::npos) << info.out;
    EXPECT_EQ(InfoPartitions(info), (std::set<std::string>{"1 2048 FAT12", "2 67584 NTFS"})) << info.out;
    EXPECT_EQ(Listing(RunCli({"ls", "--all", "--partition", "1", disk.string()})),
              Listing(RunCli({"ls", "--all", fat.string()})));

    // The same disk read through a loop device of 4096-byte sectors: the kernel's size is taken.
    const std::string viaLoop =
        Capture("l=$(losetup -r -f --show --sector-size 4096 " + Quoted(disk) +
                ") && trap 'losetup -d \"$l\"' EXIT && " + std::string(KELDRIN_CLI) + " info \"$l\"");
    EXPECT_NE(viaLoop.find("logical sector size: 4096 bytes (the device's)"), std::string::npos) << viaLoop;
}

}  // namespace
}  // namespace keldrin::testing
