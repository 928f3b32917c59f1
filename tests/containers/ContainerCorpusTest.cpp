// Real disk images from the corpus, converted here by the containers' own tools (ewfacquire,
// qemu-img) into every container read: each reads back byte for byte as the raw image, and
// `ls --all`, `scan` and `recover --all` of it give what they give for the raw image. Damaged sets (a
// truncated or missing E01 segment, a VMDK without its extent) give a clear error instead of
// zeros. Skipped without the corpus or the tools.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/devices/ContainerFormat.h"
#include "tests/cli/RunCli.h"
#include "tests/support/ImageTools.h"
#include "tests/support/TestFiles.h"

namespace keldrin::testing {
namespace {

namespace fs = std::filesystem;

// Small images of three file systems, from two collections.
const char* const kImages[] = {"dfir_ntfs/fat12.raw.gz", "dfvfs/windows_volume.raw.gz"};

struct Conversion {
    const char* name;
    const char* file;  // what is opened, inside the conversion's folder
    const char* tool;
    std::string (*command)(const fs::path& raw, const fs::path& dir);
    ContainerFormat format;
};

std::string QemuImg(const std::string& options, const fs::path& raw, const fs::path& target) {
    return "qemu-img convert -q -f raw " + options + " " + Quoted(raw) + " " + Quoted(target);
}

// E01 in 1 MiB segments, so that every image here is a set of several files.
std::string SegmentedE01(const fs::path& raw, const fs::path& dir) {
    return "ewfacquire -u -q -c none -S 1MiB -t " + Quoted(dir / "disk") + " " + Quoted(raw) +
           " >/dev/null 2>&1 </dev/null";
}

const Conversion kConversions[] = {
    {"E01", "disk.E01", "ewfacquire", SegmentedE01, ContainerFormat::kEwf},
    {"VHD dynamic", "disk.vhd", "qemu-img",
     [](const fs::path& raw, const fs::path& dir) {
         return QemuImg("-O vpc -o subformat=dynamic,force_size=on", raw, dir / "disk.vhd");
     },
     ContainerFormat::kVhd},
    {"VHDX", "disk.vhdx", "qemu-img",
     [](const fs::path& raw, const fs::path& dir) { return QemuImg("-O vhdx", raw, dir / "disk.vhdx"); },
     ContainerFormat::kVhdx},
    {"VMDK sparse", "disk.vmdk", "qemu-img",
     [](const fs::path& raw, const fs::path& dir) { return QemuImg("-O vmdk", raw, dir / "disk.vmdk"); },
     ContainerFormat::kVmdk},
    {"VMDK flat", "disk.vmdk", "qemu-img",
     [](const fs::path& raw, const fs::path& dir) {
         return QemuImg("-O vmdk -o subformat=monolithicFlat", raw, dir / "disk.vmdk");
     },
     ContainerFormat::kVmdk},
    {"QCOW2", "disk.qcow2", "qemu-img",
     [](const fs::path& raw, const fs::path& dir) { return QemuImg("-O qcow2", raw, dir / "disk.qcow2"); },
     ContainerFormat::kQcow},
};

// Relative path and SHA-256 of every file under dir, one a line, sorted.
std::string Tree(const fs::path& dir) {
    return Capture("cd " + Quoted(dir) + " && find . -type f -print0 | sort -z | xargs -0 -r sha256sum");
}

std::vector<char> Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every sector through the container's device equals the raw image's; nothing past the end reads.
void ExpectSameSectors(const fs::path& raw, const fs::path& container, ContainerFormat format) {
    const std::vector<char> bytes = Slurp(raw);
    std::string error;
    auto device = OpenContainerDevice(container.string(), format, error);
    ASSERT_NE(device, nullptr) << error;
    const int64_t total = static_cast<int64_t>(bytes.size()) / kSectorSize;
    ASSERT_EQ(device->GetTotalSectors(), total);
    constexpr int64_t kStep = 2048;
    std::vector<char> buffer(kStep * kSectorSize);
    for (int64_t sector = 0; sector < total; sector += kStep) {
        const int64_t count = std::min(kStep, total - sector);
        ASSERT_TRUE(device->ReadSectors(buffer.data(), sector, count)) << "sector " << sector;
        ASSERT_EQ(std::memcmp(buffer.data(), bytes.data() + sector * kSectorSize, count * kSectorSize), 0)
            << "sector " << sector;
    }
    EXPECT_FALSE(device->ReadSectors(buffer.data(), total - 1, 2));
    EXPECT_FALSE(device->ReadSectors(buffer.data(), -1, 1));
    EXPECT_EQ(device->SectorsGivenAsZeros(), 0);
}

bool HaveTools(std::string& why) {
    for (const char* tool : {"ewfacquire", "qemu-img", "sha256sum"})
        if (!HaveTool(tool)) why = std::string("needs ") + tool;
    return why.empty();
}

TEST(ContainerCorpus, ContainersReadAsTheirRawImage) {
    std::string why;
    if (!HaveTools(why)) GTEST_SKIP() << why;
    const fs::path corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    int images = 0;
    for (const char* name : kImages) {
        if (!fs::exists(corpus / name)) continue;
        SCOPED_TRACE(name);
        ++images;
        ScopedTempDir dir;
        const fs::path raw = dir.path() / "disk.raw";
        ASSERT_TRUE(GunzipTo(corpus / name, raw));
        const CliRun rawLs = RunCli({"ls", "--all", raw.string()});
        ASSERT_EQ(rawLs.status, 0) << rawLs.err;
        // The sector scan reads the whole disk through its read-ahead.
        const CliRun rawScan = RunCli({"scan", raw.string()});
        ASSERT_EQ(rawScan.status, 0) << rawScan.err;
        const fs::path rawOut = dir.path() / "raw-out";
        const CliRun rawRecover = RunCli({"recover", "--all", "--out", rawOut.string(), raw.string()});
        ASSERT_EQ(rawRecover.status, 0) << rawRecover.err;
        const std::string rawTree = Tree(rawOut);
        ASSERT_FALSE(rawTree.empty());

        int made = 0;
        for (const Conversion& conversion : kConversions) {
            SCOPED_TRACE(conversion.name);
            const fs::path folder = dir.path() / ("c" + std::to_string(made++));
            fs::create_directory(folder);
            ASSERT_TRUE(Shell(conversion.command(raw, folder)));
            const fs::path container = folder / conversion.file;
            ASSERT_EQ(DetectContainerFormat(container.string()), conversion.format);
            ExpectSameSectors(raw, container, conversion.format);

            const CliRun ls = RunCli({"ls", "--all", container.string()});
            EXPECT_EQ(ls.status, 0) << ls.err;
            EXPECT_EQ(ls.out, rawLs.out);
            const CliRun scan = RunCli({"scan", container.string()});
            EXPECT_EQ(scan.status, 0) << scan.err;
            EXPECT_EQ(scan.out, rawScan.out);
            const fs::path out = folder / "out";
            const CliRun recover = RunCli({"recover", "--all", "--out", out.string(), container.string()});
            EXPECT_EQ(recover.status, 0) << recover.err;
            EXPECT_EQ(Tree(out), rawTree);
        }
    }
    if (images == 0) GTEST_SKIP() << "none of the images is in the corpus";
}

// A chunk whose checksum fails is handed out by the library as it stands; the device must fail the
// read of it instead, and still read every other chunk as it was.
TEST(ContainerCorpus, AnE01ChunkFailingItsChecksumIsAReadError) {
    std::string why;
    if (!HaveTools(why)) GTEST_SKIP() << why;
    const fs::path corpus = CorpusDir();
    const fs::path image = corpus / kImages[0];
    if (corpus.empty() || !fs::exists(image)) GTEST_SKIP() << "no corpus image " << kImages[0];
    ScopedTempDir dir;
    const fs::path raw = dir.path() / "disk.raw";
    ASSERT_TRUE(GunzipTo(image, raw));
    ASSERT_TRUE(Shell("cd " + Quoted(dir.path()) + " && ewfacquire -u -q -c none -S 64MiB -t one " +
                      Quoted(raw) + " >/dev/null 2>&1 </dev/null"));
    // Stored without compression, the media bytes lie in the segment as they are: turn one over.
    const fs::path e01 = dir.path() / "one.E01";
    {
        std::fstream file(e01, std::ios::binary | std::ios::in | std::ios::out);
        file.seekg(1 << 20);
        const char byte = static_cast<char>(file.get());
        file.seekp(1 << 20);
        file.put(static_cast<char>(byte ^ 0x40));
    }
    const std::vector<char> bytes = Slurp(raw);
    std::string error;
    auto device = OpenContainerDevice(e01.string(), ContainerFormat::kEwf, error);
    ASSERT_NE(device, nullptr) << error;
    constexpr int64_t kChunk = 64;  // sectors of one chunk, as ewfacquire writes them
    std::vector<char> buffer(kChunk * kSectorSize);
    int failed = 0;
    for (int64_t sector = 0; sector < device->GetTotalSectors(); sector += kChunk) {
        if (!device->ReadSectors(buffer.data(), sector, kChunk)) {
            ++failed;
            continue;
        }
        ASSERT_EQ(std::memcmp(buffer.data(), bytes.data() + sector * kSectorSize, buffer.size()), 0)
            << "sector " << sector;
    }
    EXPECT_EQ(failed, 1);
}

struct Damage {
    const char* name;
    const char* command;  // run in the folder of the converted image
    const char* opened;   // the file given to the command
    const char* message;  // a part of what standard error says
};

TEST(ContainerCorpus, DamagedSetsGiveAClearError) {
    std::string why;
    if (!HaveTools(why)) GTEST_SKIP() << why;
    const fs::path corpus = CorpusDir();
    const fs::path image = corpus / kImages[0];
    if (corpus.empty() || !fs::exists(image)) GTEST_SKIP() << "no corpus image " << kImages[0];
    ScopedTempDir dir;
    const fs::path raw = dir.path() / "disk.raw";
    ASSERT_TRUE(GunzipTo(image, raw));
    const std::vector<Damage> damages = {
        {"truncated segment", "truncate -s 300000 disk.E02", "disk.E01", "E01 image is incomplete"},
        {"missing last segment", "rm disk.E05", "disk.E01", "E01 image is incomplete"},
        {"missing middle segment", "rm disk.E03", "disk.E01", "E01 image"},
        {"truncated only segment", "truncate -s 100000 one.E01", "one.E01", "E01 image"},
        {"VMDK without its extent", "rm flat-flat.vmdk", "flat.vmdk", "extent file"},
        {"truncated QCOW2", "truncate -s 200000 disk.qcow2", "disk.qcow2",
         "QCOW image is damaged or truncated"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        ScopedTempDir folder;
        const std::string in = "cd " + Quoted(folder.path()) + " && ";
        ASSERT_TRUE(Shell(SegmentedE01(raw, folder.path())));
        ASSERT_TRUE(Shell(in + "ewfacquire -u -q -c none -S 64MiB -t one " + Quoted(raw) +
                          " >/dev/null 2>&1 </dev/null"));
        ASSERT_TRUE(Shell(QemuImg("-O vmdk -o subformat=monolithicFlat", raw, folder.path() / "flat.vmdk")));
        ASSERT_TRUE(Shell(QemuImg("-O qcow2", raw, folder.path() / "disk.qcow2")));
        ASSERT_TRUE(Shell(in + damage.command));
        const fs::path opened = folder.path() / damage.opened;
        for (const char* command : {"info", "ls"}) {
            const CliRun run = RunCli({command, opened.string()});
            EXPECT_NE(run.status, 0) << command;
            EXPECT_TRUE(run.out.empty()) << command << ": " << run.out;
            EXPECT_NE(run.err.find(damage.message), std::string::npos) << command << ": " << run.err;
        }
    }
}

}  // namespace
}  // namespace keldrin::testing
