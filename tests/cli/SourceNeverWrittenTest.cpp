// A refused recover or carve writes nothing, above all not on the source: a loop device attached
// read-write (so that any write would land in the image) holds a mounted Ext2 volume, every
// refusal is run against it through the real binary, and the image's hash must not change.
// Needs root, losetup, mke2fs and a kernel that mounts Ext2; skipped otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/RunCli.h"
#include "tests/support/TestFiles.h"

namespace keldrin::testing {
namespace {

namespace fs = std::filesystem;

struct AttachedLoop {
    std::string device;  // /dev/loopN, attached read-write
    ~AttachedLoop() {
        if (!device.empty()) Shell("losetup -d " + device);
    }
};

struct Mount {
    std::string point;
    ~Mount() {
        if (!point.empty()) Shell("umount " + point);
    }
};

std::string Sha256(const fs::path& image) {
    const std::string line = Capture("sha256sum '" + image.string() + "'");
    return line.substr(0, 64);
}

// What the file system holds only in memory goes to the loop device, and through it to the image.
void Flush(const fs::path& mountPoint) {
    const int fd = ::open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::syncfs(fd), 0);
    ::close(fd);
}

// A bitmap header the carver recognises, its size field saying size, then filler.
void WriteBitmap(const fs::path& path, uint32_t size) {
    std::vector<char> bytes(size, 'k');
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, size);
    put32(6, 0);
    put32(10, 54);
    put32(14, 40);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool CanRun(std::string& why) {
    if (::geteuid() != 0) why = "needs root to attach and mount a loop device";
    for (const char* tool : {"losetup", "mke2fs", "mount", "umount", "sha256sum"})
        if (why.empty() && !HaveTool(tool)) why = std::string("needs ") + tool;
    return why.empty();
}

struct Refusal {
    std::vector<std::string> arguments;
    int status;
    std::string message;      // a part of what standard error must say
    std::string folder = {};  // where the command runs, when it matters
};

// Runs each refusal and checks its status and message, and that no path it names was made.
void RunRefusals(const std::vector<Refusal>& refusals, const std::vector<fs::path>& neverMade) {
    for (const Refusal& r : refusals) {
        std::string line;
        for (const std::string& word : r.arguments) line += word + " ";
        const CliRun run = RunCli(r.arguments, r.folder);
        EXPECT_EQ(run.status, r.status) << line << "\n" << run.err;
        EXPECT_NE(run.err.find(r.message), std::string::npos) << line << "\n" << run.err;
        EXPECT_EQ(run.out.find("Recovered"), std::string::npos) << line << "\n" << run.out;
    }
    for (const fs::path& path : neverMade) EXPECT_FALSE(fs::exists(path)) << path;
}

TEST(SourceNeverWritten, RefusedRecoveriesLeaveTheSourceDeviceAsItWas) {
    std::string why;
    if (!CanRun(why)) GTEST_SKIP() << why;
    ScopedTempDir dir;
    const fs::path tree = dir.path() / "tree";
    fs::create_directories(tree / "docs");
    // Four bitmaps of 1.3 MiB in an 8 MiB volume: each would fit in what is free (a file larger than
    // all of it is left out, not refused), but neither the recovery nor the carving of them all does.
    for (const char* name : {"big.bmp", "big2.bmp", "big3.bmp", "big4.bmp"})
        WriteBitmap(tree / name, (13 << 20) / 10);
    std::ofstream(tree / "docs" / "note.txt") << "kept\n";
    const fs::path image = dir.path() / "volume.img";
    // Inode tables zeroed now: the kernel would otherwise zero them after the mount, in the
    // background, and change the image while the test watches it.
    ASSERT_TRUE(Shell("mke2fs -q -F -t ext2 -b 1024 -E lazy_itable_init=0 -d '" + tree.string() + "' '" +
                      image.string() + "' 8M >/dev/null 2>&1"));
    AttachedLoop loop{Capture("losetup -f --show '" + image.string() + "'")};
    if (loop.device.empty()) GTEST_SKIP() << "no loop device could be attached";
    const fs::path mountPoint = dir.path() / "mounted";
    fs::create_directory(mountPoint);
    if (!Shell("mount -t ext2 " + loop.device + " '" + mountPoint.string() + "' 2>/dev/null"))
        GTEST_SKIP() << "the kernel does not mount Ext2 here";
    Mount mounted{mountPoint.string()};
    Flush(mountPoint);
    const std::string before = Sha256(image);
    ASSERT_EQ(before.size(), 64u);

    const std::string source = loop.device;
    const std::string on = mountPoint.string();
    const std::string onSource = "lies on the source";
    const std::string noSpace = "the free space is not enough";
    const std::string notAFolder = "cannot make the destination folder";
    RunRefusals(
        {
            {{"recover", source, "--out", on + "/rescued"}, 2, onSource},
            {{"recover", source, "--all", "--out", on + "/new/deeper/rescued"}, 2, onSource},
            {{"recover", source, "--all", "--out", "rescued"}, 2, onSource, on},
            {{"recover", source, "--all", "--force", "--out", on + "/rescued"}, 2, noSpace},
            {{"recover", source, "--all", "--force", "--out", "rescued"}, 2, noSpace, on},
            {{"recover", source, "--all", "--force", "--out", on + "/big.bmp/rescued"}, 2, notAFolder},
            {{"recover", source, "--all", "--force", "--path", "nowhere", "--out", on + "/rescued"},
             1,
             "is not in the listing"},
            {{"carve", source, "--out", on + "/carved"}, 2, onSource},
            {{"carve", source, "--out", "carved"}, 2, onSource, on},
            {{"carve", source, "--types", "bmp", "--force", "--out", on + "/carved"}, 2, noSpace},
            {{"carve", source, "--force", "--out", on + "/docs/note.txt/carved"}, 2, notAFolder},
            {{"carve", source, "--types", "nosuch", "--out", on + "/carved"}, 1, "unknown file type"},
            {{"carve", source}, 1, "--out is required"},
        },
        {mountPoint / "rescued", mountPoint / "new", mountPoint / "carved"});
    Flush(mountPoint);
    EXPECT_EQ(Sha256(image), before);
    // The same volume still takes a forced recovery of what fits: the refusals above were not
    // refusals of everything.
    const CliRun forced =
        RunCli({"recover", source, "--all", "--force", "--path", "docs", "--out", on + "/r"});
    EXPECT_EQ(forced.status, 0) << forced.err;
}

// A folder on a partition of the source disk lies on the source too.
TEST(SourceNeverWritten, APartitionOfTheSourceDiskIsTheSource) {
    std::string why;
    if (!CanRun(why)) GTEST_SKIP() << why;
    ScopedTempDir dir;
    const fs::path image = dir.path() / "disk.img";
    {
        // One Linux partition from sector 2048, 20480 sectors long, in a 12 MiB disk.
        std::vector<uint8_t> mbr(512, 0);
        const uint8_t entry[16] = {0, 0, 0, 0, 0x83, 0, 0, 0, 0x00, 0x08, 0, 0, 0x00, 0x50, 0, 0};
        std::copy(std::begin(entry), std::end(entry), mbr.begin() + 0x1BE);
        mbr[510] = 0x55;
        mbr[511] = 0xAA;
        std::ofstream out(image, std::ios::binary);
        out.write(reinterpret_cast<const char*>(mbr.data()), 512);
    }
    fs::resize_file(image, 12 << 20);
    ASSERT_TRUE(Shell("mke2fs -q -F -t ext2 -E offset=1048576,lazy_itable_init=0 '" + image.string() +
                      "' 10M >/dev/null 2>&1"));
    AttachedLoop loop{Capture("losetup -f --show -P '" + image.string() + "'")};
    if (loop.device.empty()) GTEST_SKIP() << "no loop device could be attached";
    const std::string partition = loop.device + "p1";
    for (int i = 0; i < 20 && !fs::exists(partition); ++i) {
        if (i == 5) Shell("partx -a " + loop.device + " >/dev/null 2>&1");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!fs::exists(partition)) GTEST_SKIP() << "the loop device shows no partitions here";
    const fs::path mountPoint = dir.path() / "mounted";
    fs::create_directory(mountPoint);
    if (!Shell("mount -t ext2 " + partition + " '" + mountPoint.string() + "' 2>/dev/null"))
        GTEST_SKIP() << "the kernel does not mount Ext2 here";
    Mount mounted{mountPoint.string()};
    Flush(mountPoint);
    const std::string before = Sha256(image);

    const std::string on = mountPoint.string();
    RunRefusals(
        {
            {{"recover", loop.device, "--partition", "1", "--all", "--out", on + "/rescued"},
             2,
             "lies on the source"},
            {{"carve", loop.device, "--out", on + "/carved"}, 2, "lies on the source"},
        },
        {mountPoint / "rescued", mountPoint / "carved"});
    Flush(mountPoint);
    EXPECT_EQ(Sha256(image), before);
}

}  // namespace
}  // namespace keldrin::testing
