// Containers are told by their first (or, for VHD, last) bytes whatever the file is called, and a
// file that carries a signature but no sound container behind it is refused with a reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/devices/ContainerFormat.h"
#include "tests/support/TestFiles.h"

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

}  // namespace
}  // namespace keldrin
