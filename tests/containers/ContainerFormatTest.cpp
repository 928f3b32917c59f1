// Containers are told by their first (or, for VHD, last) bytes whatever the file is called, and a
// file that carries a signature but no sound container behind it is refused with a reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/devices/ContainerFormat.h"
#include "tests/support/TestFiles.h"
#ifdef KELDRIN_WINDOW_OPEN
#include "ui/controller/ImageDevice.h"
#include "ui/controller/Messages.h"
#endif

namespace keldrin {
namespace {

namespace fs = std::filesystem;
using testing::ScopedTempDir;

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// size bytes of filler (not zeros, so nothing reads as an empty header) with signature at offset.
std::vector<uint8_t> WithSignature(size_t size, size_t offset, const std::string& signature) {
    std::vector<uint8_t> bytes(size, 0x5a);
    std::copy(signature.begin(), signature.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return bytes;
}

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const std::string kEwf("EVF\x09\x0d\x0a\xff\x00", 8);
const std::string kEwf2("EVF2\x0d\x0a\x81\x00", 8);
const std::string kLogical("LVF\x09\x0d\x0a\xff\x00", 8);
const std::string kQcow("QFI\xfb", 4);

struct HeadCase {
    std::string head;
    ContainerFormat format;
};

TEST(ContainerFormat, ToldByTheFirstBytes) {
    const std::vector<HeadCase> cases = {
        {kEwf, ContainerFormat::kEwf},
        {kEwf2, ContainerFormat::kEwf},
        {kLogical, ContainerFormat::kEwfLogical},
        {"vhdxfile", ContainerFormat::kVhdx},
        {"KDMV", ContainerFormat::kVmdk},
        {"COWD", ContainerFormat::kVmdk},
        {"# Disk DescriptorFile\nversion=1\n", ContainerFormat::kVmdk},
        {kQcow, ContainerFormat::kQcow},
        {"conectix", ContainerFormat::kVhd},  // the footer copy a dynamic disk starts with
        // Near misses stay raw: one byte short, one byte wrong, a plain boot sector.
        {std::string("EVF\x09\x0d\x0a\xff", 7), ContainerFormat::kNone},
        {"QFI\xfa", ContainerFormat::kNone},
        {"# Disk Descriptor", ContainerFormat::kNone},
        {"\xeb\x3c\x90MSDOS5.0", ContainerFormat::kNone},
        {"", ContainerFormat::kNone},
    };
    for (const HeadCase& c : cases) {
        const std::vector<uint8_t> head = Bytes(c.head);
        EXPECT_EQ(DetectContainerFormat(head.data(), head.size(), nullptr, 0), c.format) << c.head;
    }
}

TEST(ContainerFormat, VhdFooterIsFoundAtTheEnd) {
    // The footer is 512 bytes; the oldest disks have a 511-byte one. Anywhere else it is data.
    const std::vector<uint8_t> head(512, 0);
    EXPECT_EQ(DetectContainerFormat(head.data(), head.size(), WithSignature(512, 0, "conectix").data(), 512),
              ContainerFormat::kVhd);
    EXPECT_EQ(DetectContainerFormat(head.data(), head.size(), WithSignature(512, 1, "conectix").data(), 512),
              ContainerFormat::kVhd);
    EXPECT_EQ(DetectContainerFormat(head.data(), head.size(), WithSignature(512, 8, "conectix").data(), 512),
              ContainerFormat::kNone);
    // A file shorter than a footer has none.
    const std::vector<uint8_t> shortTail = Bytes("conectix");
    EXPECT_EQ(DetectContainerFormat(nullptr, 0, shortTail.data(), shortTail.size()), ContainerFormat::kNone);
}

TEST(ContainerFormat, FilesAreToldByContentNotName) {
    ScopedTempDir dir;
    Write(dir.path() / "disk.E01", WithSignature(4096, 0, "\xeb\x3c\x90MSDOS"));
    Write(dir.path() / "disk.dd", WithSignature(4096, 0, kQcow));
    Write(dir.path() / "fixed.img", WithSignature(4096, 4096 - 512, "conectix"));
    Write(dir.path() / "empty", {});
    EXPECT_EQ(DetectContainerFormat((dir.path() / "disk.E01").string()), ContainerFormat::kNone);
    EXPECT_EQ(DetectContainerFormat((dir.path() / "disk.dd").string()), ContainerFormat::kQcow);
    EXPECT_EQ(DetectContainerFormat((dir.path() / "fixed.img").string()), ContainerFormat::kVhd);
    EXPECT_EQ(DetectContainerFormat((dir.path() / "empty").string()), ContainerFormat::kNone);
    EXPECT_EQ(DetectContainerFormat((dir.path() / "missing").string()), ContainerFormat::kNone);
    EXPECT_EQ(DetectContainerFormat(dir.path().string()), ContainerFormat::kNone);
}

struct DamagedCase {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string reason;  // a part of the error
};

TEST(ContainerFormat, DamagedContainersAreRefusedWithAReason) {
    ScopedTempDir dir;
    const std::vector<DamagedCase> cases = {
        {"junk.E01", WithSignature(8192, 0, kEwf), "E01 image"},
        {"junk.Ex01", WithSignature(8192, 0, kEwf2), "E01 image"},
        {"files.L01", WithSignature(8192, 0, kLogical), "not a disk"},
        {"junk.vhdx", WithSignature(8192, 0, "vhdxfile"), "VHD image"},
        {"junk.vhd", WithSignature(8192, 8192 - 512, "conectix"), "VHD image"},
        {"junk.vmdk", WithSignature(8192, 0, "KDMV"), "VMDK image"},
        {"junk.qcow2", WithSignature(8192, 0, kQcow), "QCOW image"},
        // A descriptor whose extent points out of its folder, at a file that is not there.
        {"desc.vmdk",
         Bytes("# Disk "
               "DescriptorFile\nversion=1\nCID=fffffffe\nparentCID=ffffffff\ncreateType=\"monolithicFlat\"\n"
               "RW 2048 FLAT \"../nowhere/gone-flat.vmdk\" 0\n"),
         "VMDK image"},
        {"cut.qcow2", Bytes(kQcow), "QCOW image"},
    };
    for (const DamagedCase& c : cases) {
        const fs::path path = dir.path() / c.name;
        Write(path, c.bytes);
        const ContainerFormat format = DetectContainerFormat(path.string());
        ASSERT_NE(format, ContainerFormat::kNone) << c.name;
        std::string error;
        EXPECT_EQ(OpenContainerDevice(path.string(), format, error), nullptr) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// A fixed VHD is the disk as it is, then a 512-byte big-endian footer with a checksum.
std::vector<uint8_t> FixedVhd(const std::vector<uint8_t>& disk) {
    std::vector<uint8_t> footer(512, 0);
    auto put = [&](size_t at, uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) footer[at + i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
    };
    std::memcpy(footer.data(), "conectix", 8);
    put(8, 2, 4);              // features: reserved bit set
    put(12, 0x00010000, 4);    // version 1.0
    put(16, ~uint64_t{0}, 8);  // no dynamic header
    std::memcpy(&footer[28], "kldr", 4);
    put(40, disk.size(), 8);                           // original size
    put(48, disk.size(), 8);                           // current size
    put(56, (uint64_t{16} << 16) | (4 << 8) | 17, 4);  // cylinders, heads, sectors per track
    put(60, 2, 4);                                     // fixed disk
    uint32_t sum = 0;
    for (uint8_t byte : footer) sum += byte;
    put(64, ~sum, 4);
    std::vector<uint8_t> file = disk;
    file.insert(file.end(), footer.begin(), footer.end());
    return file;
}

// Sector n is filled with the byte n * 7 + 1, so a sector read from the wrong place shows.
std::vector<uint8_t> PatternDisk(int sectors) {
    std::vector<uint8_t> disk(static_cast<size_t>(sectors) * kSectorSize);
    for (size_t i = 0; i < disk.size(); ++i) disk[i] = static_cast<uint8_t>((i / kSectorSize) * 7 + 1);
    return disk;
}

TEST(ContainerDevice, ReadsWholeSectorsInsideTheDiskOnly) {
    ScopedTempDir dir;
    const std::vector<uint8_t> disk = PatternDisk(1088);  // 16 x 4 x 17 sectors
    const fs::path path = dir.path() / "disk.bin";
    Write(path, FixedVhd(disk));
    std::string error;
    auto device = OpenContainerDevice(path.string(), DetectContainerFormat(path.string()), error);
    ASSERT_NE(device, nullptr) << error;
    ASSERT_EQ(device->GetTotalSectors(), 1088);
    std::vector<uint8_t> buffer(3 * kSectorSize);
    ASSERT_TRUE(device->ReadSectors(buffer.data(), 1085, 3));
    EXPECT_EQ(std::memcmp(buffer.data(), &disk[1085 * kSectorSize], buffer.size()), 0);
    EXPECT_FALSE(device->ReadSectors(buffer.data(), 1086, 3));  // the footer is no sector
    EXPECT_FALSE(device->ReadSectors(buffer.data(), -1, 1));
    EXPECT_FALSE(device->ReadSectors(buffer.data(), 0, -1));
    EXPECT_FALSE(device->ReadSectors(nullptr, 0, 1));
    EXPECT_TRUE(device->Close());
    EXPECT_FALSE(device->ReadSectors(buffer.data(), 0, 1));
    ASSERT_TRUE(device->Open());
    ASSERT_TRUE(device->ReadSectors(buffer.data(), 0, 1));
    EXPECT_EQ(buffer[0], 1);
}

// The library's handle keeps a position of its own: two threads reading at once must each get
// their own sectors.
TEST(ContainerDevice, TwoThreadsReadTheirOwnSectors) {
    ScopedTempDir dir;
    const std::vector<uint8_t> disk = PatternDisk(1088);
    const fs::path path = dir.path() / "disk.vhd";
    Write(path, FixedVhd(disk));
    std::string error;
    auto device = OpenContainerDevice(path.string(), ContainerFormat::kVhd, error);
    ASSERT_NE(device, nullptr) << error;
    auto readAll = [&](int64_t first, int& wrong) {
        std::vector<uint8_t> sector(kSectorSize);
        for (int round = 0; round < 20; ++round)
            for (int64_t n = first; n < 1088; n += 2)
                if (!device->ReadSectors(sector.data(), n, 1) ||
                    std::memcmp(sector.data(), &disk[n * kSectorSize], kSectorSize) != 0)
                    ++wrong;
    };
    int wrongEven = 0;
    int wrongOdd = 0;
    std::thread even(readAll, 0, std::ref(wrongEven));
    std::thread odd(readAll, 1, std::ref(wrongOdd));
    even.join();
    odd.join();
    EXPECT_EQ(wrongEven, 0);
    EXPECT_EQ(wrongOdd, 0);
}

#ifdef KELDRIN_WINDOW_OPEN
// The window opens an image file through the same call: a container by content whatever its name,
// a damaged one refused with the window's text, a raw image as before.
TEST(ContainerDevice, TheWindowOpensContainersByContent) {
    ScopedTempDir dir;
    const std::vector<uint8_t> disk = PatternDisk(1088);
    Write(dir.path() / "disk.img", FixedVhd(disk));
    Write(dir.path() / "junk.img", WithSignature(8192, 0, kQcow));
    Write(dir.path() / "raw.img", disk);
    ui::OpenedImage vhd = ui::OpenImageDevice((dir.path() / "disk.img").string());
    ASSERT_NE(vhd.device, nullptr);
    EXPECT_EQ(vhd.device->GetTotalSectors(), 1088);  // the footer is not read as a sector
    ui::OpenedImage junk = ui::OpenImageDevice((dir.path() / "junk.img").string());
    EXPECT_EQ(junk.device, nullptr);
    EXPECT_STREQ(junk.refusal, ui::msg::kImageNotReadable);
    ui::OpenedImage raw = ui::OpenImageDevice((dir.path() / "raw.img").string());
    ASSERT_NE(raw.device, nullptr);
    EXPECT_EQ(raw.device->GetTotalSectors(), 1088);
}
#endif

}  // namespace
}  // namespace keldrin
