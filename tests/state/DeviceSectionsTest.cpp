#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/state/DeviceSections.h"
#include "engine/state/StateSections.h"
#include "platform/DiskList.h"
#include "tests/support/MemoryDevice.h"
#include "tests/support/TestFiles.h"

namespace keldrin {
namespace {

using test::MemoryDevice;

// A disk of 64 sectors with boot code, a disk signature, a partition table and the boot mark.
std::unique_ptr<MemoryDevice> MakeDisk(uint8_t seed) {
    auto disk = std::make_unique<MemoryDevice>(64);
    for (size_t i = 0; i < 440; ++i) disk->bytes[i] = static_cast<uint8_t>(seed + i);
    for (size_t i = 440; i < 446; ++i) disk->bytes[i] = static_cast<uint8_t>(seed * 3 + i);
    for (size_t i = 446; i < 510; ++i) disk->bytes[i] = static_cast<uint8_t>(0x40 + i);
    disk->bytes[510] = 0x55;
    disk->bytes[511] = 0xAA;
    return disk;
}

FoundPartition Found(int64_t start, int64_t count, int64_t claimed, int type, std::string label) {
    FoundPartition partition;
    partition.startSector = start;
    partition.sectorCount = count;
    partition.claimedSectors = claimed;
    partition.fileSystemType = type;
    partition.label = std::move(label);
    return partition;
}

VolumeEntry MakeVolume(IStorageDevice* disk, int64_t start, int64_t count, int type) {
    VolumeEntry entry;
    entry.device = std::make_unique<MemoryDevice>(count);
    entry.fileSystemType = type;
    entry.label = "DATA";
    entry.diskText = "disk";
    entry.members[0] = {start, count, disk, 0, {}};
    return entry;
}

class DeviceSectionsTest : public ::testing::Test {
  protected:
    std::string Path() const { return (dir_.path() / "state.rdf").string(); }
    // Writes with write, reads with read; the logical bytes of a plain stream are its stored bytes.
    template <class Stream = CRSDataEx>
    void Save(const std::function<bool(IRSData&)>& write) {
        Stream out(IRSData::kWriter);
        ASSERT_TRUE(out.Open(Path(), true));
        ASSERT_TRUE(out.SetLastStep(1));
        ASSERT_TRUE(write(out));
        ASSERT_TRUE(out.Close());
    }
    template <class Stream = CRSDataEx>
    bool Load(const std::function<bool(IRSData&)>& read, int* code = nullptr, int64_t* length = nullptr) {
        Stream in(IRSData::kReader);
        EXPECT_TRUE(in.Open(Path(), false));
        const bool ok = read(in);
        if (length) *length = ok ? in.GetSectionLength() : -1;
        if (code) *code = in.GetErrorCode();
        return ok;
    }

    testing::ScopedTempDir dir_;
};

TEST_F(DeviceSectionsTest, TheIdentityKeepsTheDescriptorPlaceAndIgnoresThePartitionTable) {
    auto disk = MakeDisk(7);
    const DiskIdentity before = ComputeDiskIdentity(disk.get(), {});
    // An image has no descriptor: the first 1304 bytes stay zero.
    for (size_t i = 0; i < kDeviceDescriptorSize; ++i) ASSERT_EQ(before[i], 0) << i;
    EXPECT_EQ(before[kDeviceDescriptorSize + 0], 7);
    EXPECT_EQ(before[kDeviceDescriptorSize + 446], 0);
    EXPECT_EQ(before[kDeviceDescriptorSize + 509], 0);
    EXPECT_EQ(before[kDeviceDescriptorSize + 510], 0x55);
    disk->bytes[460] ^= 0xFF;
    EXPECT_EQ(ComputeDiskIdentity(disk.get(), {}), before);
    disk->bytes[441] ^= 0xFF;  // the disk signature counts
    EXPECT_NE(ComputeDiskIdentity(disk.get(), {}), before);
    // A disk whose sector 0 cannot be read has zeros there.
    disk->failFrom = 0;
    EXPECT_EQ(ComputeDiskIdentity(disk.get(), {}), DiskIdentity{});
}

TEST_F(DeviceSectionsTest, TheDescriptorIsWhatSysfsTellsOfTheDisk) {
    // A USB disk "sdb" and a SATA disk "sda" in a sysfs tree of our own.
    namespace fs = std::filesystem;
    const fs::path sys = dir_.path() / "sys";
    const auto disk = [&](const std::string& name, const std::string& where, const std::string& model) {
        const fs::path folder = sys / "devices" / where / "block" / name;
        fs::create_directories(folder / "device");
        std::ofstream(folder / "device" / "vendor") << "ACME    \n";
        std::ofstream(folder / "device" / "model") << model << "\n";
        fs::create_directories(sys / "block");
        fs::create_directory_symlink(folder, sys / "block" / name);
    };
    disk("sdb", "pci0000:00/usb2/2-1/host6/target6:0:0/6:0:0:0", "Stick 2000      ");
    disk("sda", "pci0000:00/ata1/host0/target0:0:0/0:0:0:0", "Stick 3000      ");
    platform::SetDiskListRoots(sys.string(), (dir_.path() / "dev").string());
    auto sectors = MakeDisk(1);
    const DiskIdentity usb = ComputeDiskIdentity(sectors.get(), "sdb");
    const DiskIdentity sata = ComputeDiskIdentity(sectors.get(), "sda");
    platform::ResetDiskListRoots();
    const auto text = [](const DiskIdentity& id, size_t at) {
        return std::string(reinterpret_cast<const char*>(id.data() + at));
    };
    EXPECT_EQ(usb[0], 7);  // the USB bus code
    EXPECT_EQ(sata[0], 3);
    EXPECT_EQ(text(usb, 4), "ACME");
    EXPECT_EQ(text(usb, 264), "Stick 2000");
    EXPECT_EQ(text(usb, 524), "");  // revision and serial number: not told
    EXPECT_EQ(text(usb, 784), "");
    EXPECT_EQ(text(usb, 1044), "usb");
    EXPECT_EQ(text(sata, 1044), "ata");
    // The same sectors on another disk are another disk.
    EXPECT_NE(usb, sata);
    EXPECT_TRUE(
        std::equal(usb.begin() + kDeviceDescriptorSize, usb.end(), sata.begin() + kDeviceDescriptorSize));
}

TEST_F(DeviceSectionsTest, VolumeEntriesComeBackWithTheirRecordAndIdentities) {
    auto diskA = MakeDisk(1);
    auto diskB = MakeDisk(2);
    VolumeEntry dynamic = MakeVolume(diskA.get(), 2048, 4096, kFsNtfs);
    dynamic.kind = kVolumeKindDynamic;
    dynamic.members[1] = {63, 1000, diskB.get(), 1, {}};
    dynamic.isUsb = true;
    dynamic.label = std::string(120, 'L');  // kept to 99 bytes and a terminator
    VolumeEntry image;
    image.isImage = true;
    image.device = std::make_unique<MemoryDevice>(321);
    image.devicePath = "/data/images/card.img";
    image.diskText = "card.img";

    struct Case {
        const char* name;
        SavedVolumeEntry saved;
        int64_t logicalBytes;
    };
    const Case cases[] = {
        {"volume of two members", DescribeVolume(dynamic), 1277 + 2 * 1816},
        {"image", DescribeImage(image, 3), 1277},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Save<CRSData>([&](IRSData& out) { return WriteVolumeEntrySection(out, c.saved); });
        SavedVolumeEntry read;
        int64_t length = 0;
        ASSERT_TRUE(
            Load<CRSData>([&](IRSData& in) { return ReadVolumeEntrySection(in, read); }, nullptr, &length));
        EXPECT_EQ(length, c.logicalBytes);
        EXPECT_EQ(read.isImage, c.saved.isImage);
        EXPECT_EQ(read.kind, c.saved.kind);
        EXPECT_EQ(read.fileSystemType, c.saved.fileSystemType);
        EXPECT_EQ(read.label, c.saved.label.substr(0, 99));
        EXPECT_EQ(read.isUsb, c.saved.isUsb);
        EXPECT_EQ(read.members, c.saved.members);
        EXPECT_EQ(read.identities, c.saved.identities);
        EXPECT_EQ(read.imageNumber, c.saved.imageNumber);
        EXPECT_EQ(read.displayName, c.saved.displayName);
        EXPECT_EQ(read.totalSectors, c.saved.totalSectors);
        EXPECT_EQ(read.imagePath, c.saved.imagePath);
    }
    EXPECT_EQ(cases[0].saved.members.size(), 2u);
    EXPECT_EQ(cases[1].saved.totalSectors, 321);
}

TEST_F(DeviceSectionsTest, AVolumeIsFoundAgainOnlyWhereEverythingSavedStillHolds) {
    auto disk = MakeDisk(5);
    auto other = MakeDisk(6);
    VolumeList machine;
    machine.push_back(MakeVolume(disk.get(), 63, 1000, kFsFat32));
    machine.push_back(MakeVolume(disk.get(), 2048, 4096, kFsNtfs));
    const SavedVolumeEntry second = DescribeVolume(machine[1]);
    // The image of Ctrl+O: listed nowhere, saved without members.
    SavedVolumeEntry rawImage = DescribeVolume(machine[1]);
    rawImage.members.clear();
    rawImage.identities.clear();

    struct Case {
        const char* name;
        std::function<void()> change;
        const SavedVolumeEntry* saved;
        int expected;  // index in the list, -1 for none
    };
    const Case cases[] = {
        {"unchanged", [] {}, &second, 1},
        {"partition table rewritten", [&] { disk->bytes[470] ^= 0x5A; }, &second, 1},
        {"boot code changed", [&] { disk->bytes[10] ^= 0x5A; }, &second, -1},
        {"other file system", [&] { machine[1].fileSystemType = kFsFat32; }, &second, -1},
        {"moved", [&] { machine[1].members[0].startSector = 2049; }, &second, -1},
        {"dynamic now", [&] { machine[1].kind = kVolumeKindDynamic; }, &second, -1},
        {"another disk", [&] { machine[1].members[0].disk = other.get(); }, &second, -1},
        {"a floppy now", [&] { machine[1].isFloppy = true; }, &second, -1},
        {"the disk is gone", [&] { machine.erase(machine.begin() + 1); }, &second, -1},
        {"raw image of Ctrl+O", [] {}, &rawImage, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Save([&](IRSData& out) { return WriteVolumeEntrySection(out, *c.saved); });
        c.change();
        SavedVolumeEntry read;
        ASSERT_TRUE(Load([&](IRSData& in) { return ReadVolumeEntrySection(in, read); }));
        const VolumeEntry* found = MatchVolume(read, machine);
        EXPECT_EQ(found ? found - machine.data() : -1, c.expected);
        // Put the machine back as it was for the next case.
        machine.clear();
        disk = MakeDisk(5);
        machine.push_back(MakeVolume(disk.get(), 63, 1000, kFsFat32));
        machine.push_back(MakeVolume(disk.get(), 2048, 4096, kFsNtfs));
    }
}

TEST_F(DeviceSectionsTest, DiskRecordsComeBackAndFindTheirDiskByIdentity) {
    DiskDeviceList disks;
    for (uint8_t seed : {3, 4}) {
        StorageDisk disk;
        auto device = MakeDisk(seed);
        disk.number = seed - 3;
        disk.device = std::move(device);
        disks.push_back(std::move(disk));
    }
    const SavedDiskRecord saved = DescribeDisk(disks[1], "Maker  Model  USB Device");
    Save<CRSData>([&](IRSData& out) { return WriteDiskRecordSection(out, saved); });
    SavedDiskRecord read;
    int64_t length = 0;
    ASSERT_TRUE(
        Load<CRSData>([&](IRSData& in) { return ReadDiskRecordSection(in, read); }, nullptr, &length));
    EXPECT_EQ(length, 548 + 1816);
    EXPECT_EQ(read.text, "Maker  Model  USB Device");
    EXPECT_EQ(read.diskNumber, 1);
    EXPECT_EQ(MatchDisk(read, disks), &disks[1]);
    // The partition table rewritten: the same disk; its boot mark gone: none.
    static_cast<MemoryDevice*>(disks[1].device.get())->bytes[450] ^= 1;
    EXPECT_EQ(MatchDisk(read, disks), &disks[1]);
    static_cast<MemoryDevice*>(disks[1].device.get())->bytes[511] = 0;
    EXPECT_EQ(MatchDisk(read, disks), nullptr);

    StorageDisk image;
    image.device = std::make_unique<MemoryDevice>(99);
    image.devicePath = "/tmp/whole.img";
    image.displayName = "whole.img";
    const SavedDiskRecord imageRecord = DescribeImageDisk(image, 2);
    Save<CRSData>([&](IRSData& out) { return WriteDiskRecordSection(out, imageRecord); });
    ASSERT_TRUE(
        Load<CRSData>([&](IRSData& in) { return ReadDiskRecordSection(in, read); }, nullptr, &length));
    EXPECT_EQ(length, 548);
    EXPECT_TRUE(read.isImage);
    EXPECT_EQ(read.imagePath, "/tmp/whole.img");
    EXPECT_EQ(read.displayName, "whole.img");
    EXPECT_EQ(read.totalSectors, 99);
    EXPECT_EQ(read.imageNumber, 2);
    EXPECT_EQ(MatchDisk(read, disks), nullptr);
}

TEST_F(DeviceSectionsTest, LostPartitionsComeBackWithWindowsOnTheDiskAndTheChosenOne) {
    MemoryDevice disk(1 << 12);
    std::vector<FoundPartition> found(3);
    found[0] = Found(63, 1000, 1000, kFsFat16, "OLD");
    // 39 ASCII bytes and a two-byte character: cut before the character.
    found[1] = Found(2048, 1500, 9000, kFsNtfs, std::string(39, 'x') + "\xC3\xA9");
    found[1].device = std::make_shared<CBasicPartitionDevice>(&disk, 2048, 9000);
    const int64_t huge = (int64_t{3} << 40) / 512;
    found[2] = Found(huge, huge, huge, kFsExt3, {});

    struct Case {
        uint32_t chosen;
        uint32_t expected;
    };
    for (const Case& c :
         {Case{1, 1}, Case{kNoChosenPartition, kNoChosenPartition}, Case{3, kNoChosenPartition}}) {
        SCOPED_TRACE(c.chosen);
        Save<CRSData>([&](IRSData& out) { return WriteLostPartitionsSection(out, found, c.chosen); });
        std::vector<FoundPartition> read;
        uint32_t chosen = 0;
        int64_t length = 0;
        ASSERT_TRUE(
            Load<CRSData>([&](IRSData& in) { return ReadLostPartitionsSection(in, &disk, read, chosen); },
                          nullptr, &length));
        EXPECT_EQ(length, 4 + 3 * 76 + 4);
        EXPECT_EQ(chosen, c.expected);
        ASSERT_EQ(read.size(), 3u);
        EXPECT_EQ(read[0].label, "OLD");
        EXPECT_EQ(read[1].label, std::string(39, 'x'));
        EXPECT_EQ(read[2].startSector, huge);
        EXPECT_EQ(read[2].fileSystemType, kFsExt3);
        ASSERT_TRUE(read[1].device);
        EXPECT_EQ(read[1].device->GetParent(), &disk);
        EXPECT_EQ(read[1].device->GetFirstSector(), 2048);
        EXPECT_EQ(read[1].device->GetTotalSectors(), 9000);
        EXPECT_EQ(read[1].claimedSectors, 9000);
        EXPECT_EQ(read[0].device->GetTotalSectors(), 1000);
    }
}

TEST_F(DeviceSectionsTest, DamagedSectionsAreRefusedWithoutPartialResults) {
    auto disk = MakeDisk(9);
    VolumeList machine;
    machine.push_back(MakeVolume(disk.get(), 63, 1000, kFsFat32));
    MemoryDevice whole(8);
    struct Case {
        const char* name;
        std::function<bool(IRSData&)> write;
        std::function<bool(IRSData&)> read;
        int code;
    };
    SavedVolumeEntry volume;
    SavedDiskRecord diskRecord;
    std::vector<FoundPartition> partitions{FoundPartition{}};
    uint32_t chosen = 0;
    const auto record = [](const StateGuid& guid, std::vector<uint8_t> bytes) {
        return [guid, bytes](IRSData& out) {
            return out.BeginSection(guid) && out.Write(bytes.data(), bytes.size()) && out.EndSection();
        };
    };
    // A volume record claiming one member, without its identity.
    std::vector<uint8_t> volumeRecord(kVolumeRecordSize, 0);
    volumeRecord[125 + 16] = 1;
    const Case cases[] = {
        {"no volume section", record(kDiskRecordSection, {1}),
         [&](IRSData& in) { return ReadVolumeEntrySection(in, volume); }, kRSSectionNotFound},
        {"volume identity missing", record(kVolumeEntrySection, volumeRecord),
         [&](IRSData& in) { return ReadVolumeEntrySection(in, volume); }, kRSReadFailed},
        {"disk record cut", record(kDiskRecordSection, std::vector<uint8_t>(300, 0)),
         [&](IRSData& in) { return ReadDiskRecordSection(in, diskRecord); }, kRSReadFailed},
        {"a billion partitions", record(kLostPartitionsSection, {0x00, 0xCA, 0x9A, 0x3B}),
         [&](IRSData& in) { return ReadLostPartitionsSection(in, &whole, partitions, chosen); }, kRSOk},
        {"partition cut", record(kLostPartitionsSection, {2, 0, 0, 0, 1, 2, 3}),
         [&](IRSData& in) { return ReadLostPartitionsSection(in, &whole, partitions, chosen); },
         kRSReadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Save(c.write);
        int code = -1;
        EXPECT_FALSE(Load(c.read, &code));
        EXPECT_EQ(code, c.code);
    }
    EXPECT_TRUE(partitions.empty());
    EXPECT_EQ(chosen, kNoChosenPartition);
}

}  // namespace
}  // namespace keldrin
