#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/devices/ImageFileDevice.h"
#include "engine/fat/FatLayout.h"
#include "engine/identify/IdentifyVolume.h"
#include "engine/identify/ReaderRegistry.h"
#include "engine/model/FileProperties.h"
#include "tests/exfat/ExFatTestImage.h"
#include "tests/ext2/Ext2TestSupport.h"
#include "tests/fat/FatTestImage.h"
#include "tests/ntfs/NtfsBuilders.h"
#include "tests/support/TestFiles.h"

namespace keldrin {
namespace {

using Bytes = std::vector<uint8_t>;

// A FAT volume of the given type: the FAT16 fixture calls itself FAT12 by its type text, which
// with its 16 sectors per FAT and 512 root entries is a FAT12 boot record.
Bytes FatVolume(int type) {
    if (type == kFsFat32) return fat::test::FatImage::Fat32().bytes;
    fat::test::FatImage image = fat::test::FatImage::Fat16();
    if (type == kFsFat12) std::memcpy(image.Boot().data() + fat::bpb16::kFileSystemType, "FAT12   ", 8);
    return image.bytes;
}

// An NTFS boot sector is all that identification reads (the label is left empty without $MFT).
Bytes NtfsVolume() {
    Bytes bytes = ntfs::test::BootSector({});
    bytes.resize(64 * kSectorSize);
    return bytes;
}

// A sector that looks like a boot record (the 55 AA signature, an OEM name) of no file system.
Bytes UnknownVolume() {
    Bytes bytes(64 * kSectorSize, 0xA5);
    std::memcpy(bytes.data() + 3, "MSDOS5.0", 8);
    bytes[510] = 0x55;
    bytes[511] = 0xAA;
    return bytes;
}

bool Contains(const CFileNode* folder, std::string_view name) {
    for (const CFileNode* c = folder->GetFirstChild(); c; c = c->GetNextSibling())
        if ((c->GetProperties() && c->GetProperties()->GetName() == name) || Contains(c, name)) return true;
    return false;
}

class ReaderRegistryTest : public ::testing::Test {
  protected:
    std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
        const std::filesystem::path path = dir_.path() / name;
        ext2::test::WriteFile(path, bytes);
        return path;
    }
    // A 4 MiB Ext2 or Ext3 volume of 1 KiB blocks, so that sectors 0 and 1 belong to no structure.
    std::filesystem::path Ext2Volume(int type, const std::filesystem::path& staging = {}) {
        if (!ext2::test::Shell("command -v mke2fs")) return {};
        const std::filesystem::path path = dir_.path() / (type == kFsExt3 ? "ext3.img" : "ext2.img");
        const std::string options = type == kFsExt3 ? "-t ext3 -b 1024" : "-t ext2 -b 1024";
        return ext2::test::MakeImage(path, options, staging, 4096) ? path : std::filesystem::path{};
    }
    std::filesystem::path Volume(int type) {
        switch (type) {
            case kFsFat12:
            case kFsFat16:
            case kFsFat32:
                return Write("fat" + std::to_string(type) + ".img", FatVolume(type));
            case kFsNtfs:
                return Write("ntfs.img", NtfsVolume());
            case kFsExt2:
            case kFsExt3:
                return Ext2Volume(type);
            case kFsExFat:
                return Write("exfat.img", exfat::test::TinyExFat().Finish());
            default:
                return Write("unknown.img", UnknownVolume());
        }
    }

    keldrin::testing::ScopedTempDir dir_;
};

TEST_F(ReaderRegistryTest, EveryVolumeTypeHasOneReaderThatRecognisesIt) {
    for (int type : {kFsFat12, kFsFat16, kFsFat32, kFsNtfs, kFsExFat, kFsExt2, kFsExt3}) {
        const FileSystemReader* reader = FindReader(type);
        ASSERT_NE(reader, nullptr) << FileSystemTypeText(type);
        EXPECT_TRUE(reader->buildQuickTree) << reader->name;
        EXPECT_NE(std::string_view(reader->noTreeText), "") << reader->name;
        const std::filesystem::path image = Volume(type);
        if (image.empty()) GTEST_SKIP() << "e2fsprogs is not installed";
        CImageFileDevice device(image.string());
        EXPECT_EQ(IdentifyVolume(&device, 0)->GetFileSystemType(), type) << FileSystemTypeText(type);
        for (const FileSystemReader* other : RegisteredReaders())
            EXPECT_EQ(other->identify(&device, 0)->GetFileSystemType(), other == reader ? type : kFsUnknown)
                << other->name << " on " << FileSystemTypeText(type);
    }
}

TEST_F(ReaderRegistryTest, UnknownBytesAndCodesWithoutAVolumeHaveNoReader) {
    CImageFileDevice device(Volume(kFsUnknown).string());
    EXPECT_EQ(IdentifyVolume(&device, 0)->GetFileSystemType(), kFsUnknown);
    for (const FileSystemReader* reader : RegisteredReaders())
        EXPECT_EQ(reader->identify(&device, 0)->GetFileSystemType(), kFsUnknown) << reader->name;
    // The "Raw Files" branch comes from the sector scan's signature finds, never from a volume.
    for (int type : {int{kFsRaw}, int{kFsUnknown}, -1, 100}) EXPECT_EQ(FindReader(type), nullptr) << type;
    // ext4 is read by the Ext2/3 reader.
    EXPECT_EQ(FindReader(kFsExt4), FindReader(kFsExt3));
}

// NTFS and FAT boot records exclude each other (a FAT boot record counts two FATs where NTFS keeps
// zero), and an exFAT boot sector keeps zeros where both have their parameter block; any of them may
// stand in front of an Ext2/3 superblock at sector 2, and the boot record wins.
TEST_F(ReaderRegistryTest, ReadersAreAskedNtfsFatThenExt2) {
    std::vector<std::string_view> names;
    for (const FileSystemReader* reader : RegisteredReaders()) names.push_back(reader->name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"NTFS", "FAT", "exFAT", "Ext2/3"}));

    const std::filesystem::path ext2 = Ext2Volume(kFsExt2);
    if (ext2.empty()) GTEST_SKIP() << "e2fsprogs is not installed";
    struct Case {
        const char* what;
        Bytes bootSector;
        int type;
    };
    const Case cases[] = {
        {"the Ext2 volume alone", {}, kFsExt2},
        {"an NTFS boot sector in front", NtfsVolume(), kFsNtfs},
        {"a FAT16 boot sector in front", FatVolume(kFsFat16), kFsFat16},
    };
    for (const Case& c : cases) {
        Bytes bytes = ext2::test::ReadFile(ext2);
        if (!c.bootSector.empty()) std::memcpy(bytes.data(), c.bootSector.data(), kSectorSize);
        CImageFileDevice device(Write("both.img", bytes).string());
        EXPECT_EQ(IdentifyVolume(&device, 0)->GetFileSystemType(), c.type) << c.what;
    }
}

// The deleted-files view asks for no live entries: FAT then leaves them out, the others list
// every entry and the caller filters.
TEST_F(ReaderRegistryTest, QuickBuildLeavesLiveEntriesOutOnlyWhereTheReaderCan) {
    fat::test::FatImage fat = fat::test::FatImage::Fat16();
    uint8_t* root = fat.Root();
    root += 32 * fat::test::WriteEntry(root, {"LIVE    TXT", 0x20, 3, 10});
    fat::test::WriteEntry(root, {"\xE5ONE    TXT", 0x20, 40, 700});
    fat.SetFat(3, 0xFFFF);
    const std::filesystem::path staging = dir_.path() / "staging";
    std::filesystem::create_directory(staging);
    ext2::test::WriteFile(staging / "live.txt", Bytes(10, 'x'));

    struct Case {
        int type;
        std::filesystem::path image;
        const char* liveFile;
        bool listedWithoutLive;
    };
    const Case cases[] = {
        {kFsFat16, Write("fat.img", fat.bytes), "LIVE.TXT", false},
        {kFsNtfs, keldrin::testing::UnpackSample(dir_.path()), "readme.txt", true},
        {kFsExt2, Ext2Volume(kFsExt2, staging), "live.txt", true},
    };
    for (const Case& c : cases) {
        if (c.image.empty()) continue;  // no e2fsprogs
        CImageFileDevice device(c.image.string());
        const FileSystemReader* reader = FindReader(c.type);
        ASSERT_NE(reader, nullptr);
        for (bool includeLive : {true, false}) {
            TreeOwner<CFileSystemNode> tree = reader->buildQuickTree(&device, 0, includeLive, nullptr);
            ASSERT_TRUE(tree) << reader->name << " includeLive " << includeLive;
            EXPECT_EQ(Contains(tree.get(), c.liveFile), includeLive || c.listedWithoutLive)
                << reader->name << " includeLive " << includeLive;
        }
    }
}

}  // namespace
}  // namespace keldrin
