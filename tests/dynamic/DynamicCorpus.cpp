// The corpus's set of ten dynamic disks through the engine: every volume found with its kind, size,
// file system and label, and its sectors equal, byte for byte, to the volume the oracle assembled
// from the images, also with a member of a RAID-5 set or a mirror missing or cut short.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/devices/ImageFileDevice.h"
#include "engine/devices/LDMDataBase.h"
#include "engine/identify/IdentifyVolume.h"
#include "tests/dynamic/DynamicCorpusSet.h"
#include "tests/support/TestFiles.h"

namespace keldrin {
namespace {

using testing::DynamicSetDir;
using testing::ExpectedVolumes;

// The sha256 of each volume the oracle assembled, by volume name.
std::map<std::string, std::string> OracleDigests() {
    std::ifstream in(testing::CorpusDir() / "libldm" / "ldm-2003r2.volumes.fls.txt");
    std::map<std::string, std::string> out;
    std::string line;
    std::string volume;
    while (std::getline(in, line)) {
        if (line.rfind("############ volume ", 0) == 0) volume = line.substr(20);
        const size_t at = line.find("sha256: ");
        if (line.rfind("## raw image bytes:", 0) == 0 && at != std::string::npos && !volume.empty())
            out[volume] = line.substr(at + 8, 64);
    }
    return out;
}

// The sha256 of every sector of the device, and how many it gave as zeros meanwhile.
std::string Digest(IStorageDevice& device, int64_t& zeros) {
    const int64_t before = device.SectorsGivenAsZeros();
    std::string digest;
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("dynamic-digest-" + std::to_string(::getpid()));
    FILE* pipe = ::popen(("sha256sum > '" + out.string() + "'").c_str(), "w");
    if (!pipe) return digest;
    std::vector<uint8_t> buffer(2048 * kSectorSize);
    const int64_t total = device.GetTotalSectors();
    for (int64_t at = 0; at < total; at += 2048) {
        const int64_t count = std::min<int64_t>(2048, total - at);
        if (!device.ReadSectors(buffer.data(), at, count)) break;
        std::fwrite(buffer.data(), kSectorSize, static_cast<size_t>(count), pipe);
    }
    ::pclose(pipe);
    std::ifstream in(out);
    in >> digest;
    std::filesystem::remove(out);
    zeros = device.SectorsGivenAsZeros() - before;
    return digest;
}

struct OpenedSet {
    std::vector<std::unique_ptr<IStorageDevice>> disks;
    std::vector<DynamicVolumeRecord> volumes;

    const DynamicVolumeRecord* Find(const std::string& name) const {
        for (const DynamicVolumeRecord& v : volumes)
            if (v.volumeName == name) return &v;
        return nullptr;
    }
};

// The set's images from folder, leaving out those named in without.
OpenedSet Open(const std::filesystem::path& folder, const std::vector<std::string>& without = {}) {
    OpenedSet set;
    std::vector<IStorageDevice*> devices;
    for (const std::string& name : testing::DynamicSetImages()) {
        if (std::find(without.begin(), without.end(), name) != without.end()) continue;
        auto device = std::make_unique<CImageFileDevice>((folder / name).string());
        if (!device->Open()) continue;
        devices.push_back(device.get());
        set.disks.push_back(std::move(device));
    }
    CLDMDataBase database(IdentifyVolume);
    database.ReadDynamicVolumes(devices, set.volumes);
    return set;
}

class DynamicCorpus : public ::testing::Test {
  protected:
    void SetUp() override {
        if (DynamicSetDir().empty()) GTEST_SKIP() << "the corpus's dynamic-disk set is not there";
    }
};

TEST_F(DynamicCorpus, EveryVolumeWithItsKindSizeAndSectors) {
    const OpenedSet set = Open(DynamicSetDir());
    ASSERT_EQ(set.volumes.size(), ExpectedVolumes().size());
    const auto digests = OracleDigests();
    for (const testing::ExpectedVolume& expected : ExpectedVolumes()) {
        SCOPED_TRACE(expected.name);
        const DynamicVolumeRecord* v = set.Find(expected.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->kindName, expected.kind);
        EXPECT_EQ(v->size, expected.sectors);
        EXPECT_EQ(v->fileSystemType, kFsNtfs);
        EXPECT_EQ(v->label, expected.label);
        EXPECT_EQ(v->diskGroupName, "Red-nzv8x6obywgDg0");
        EXPECT_FALSE(v->memberMissing);
        EXPECT_FALSE(v->memberNotDynamic);
        int64_t zeros = -1;
        EXPECT_EQ(Digest(*v->device, zeros), digests.at(expected.name));
        EXPECT_EQ(zeros, 0);
    }
}

TEST_F(DynamicCorpus, RedundantVolumesReadWholeWithAMemberMissingOrCut) {
    const auto digests = OracleDigests();
    struct Case {
        const char* volume;
        const char* image;
        bool truncate;  // cut the image in the middle instead of leaving it out
    } cases[] = {
        {"Raid1", "ldm-2003r2-raid5-1.img", false},      {"Raid1", "ldm-2003r2-raid5-2.img", false},
        {"Raid1", "ldm-2003r2-raid5-3.img", false},      {"Volume3", "ldm-2003r2-mirrored-1.img", false},
        {"Volume3", "ldm-2003r2-mirrored-2.img", false}, {"Raid1", "ldm-2003r2-raid5-2.img", true},
        {"Volume3", "ldm-2003r2-mirrored-1.img", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.volume) + (c.truncate ? " cut " : " without ") + c.image);
        testing::ScopedTempDir copy;
        std::filesystem::path folder = DynamicSetDir();
        std::vector<std::string> without;
        if (c.truncate) {
            // Links to the others, a shortened copy of the one.
            for (const std::string& name : testing::DynamicSetImages()) {
                if (name == c.image) {
                    std::filesystem::copy_file(folder / name, copy.path() / name);
                    std::filesystem::resize_file(copy.path() / name, 25 << 20);
                } else {
                    std::filesystem::create_symlink(folder / name, copy.path() / name);
                }
            }
            folder = copy.path();
        } else {
            without.push_back(c.image);
        }
        const OpenedSet set = Open(folder, without);
        // The other volumes are all still found.
        EXPECT_EQ(set.volumes.size(), ExpectedVolumes().size());
        const DynamicVolumeRecord* v = set.Find(c.volume);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->memberMissing, !c.truncate);
        EXPECT_EQ(v->fileSystemType, kFsNtfs);
        int64_t zeros = -1;
        EXPECT_EQ(Digest(*v->device, zeros), digests.at(c.volume));
        EXPECT_EQ(zeros, 0);
    }
}

TEST_F(DynamicCorpus, TwoMissingDisksOfTheRaid5SetLeaveItOut) {
    const OpenedSet set = Open(DynamicSetDir(), {"ldm-2003r2-raid5-1.img", "ldm-2003r2-raid5-3.img"});
    EXPECT_EQ(set.Find("Raid1"), nullptr);
    EXPECT_EQ(set.volumes.size(), ExpectedVolumes().size() - 1);
}

TEST_F(DynamicCorpus, ACutSpannedMemberGivesCountedZerosWhereItEnds) {
    testing::ScopedTempDir copy;
    for (const std::string& name : testing::DynamicSetImages()) {
        if (name == "ldm-2003r2-spanned-1.img") {
            std::filesystem::copy_file(DynamicSetDir() / name, copy.path() / name);
            std::filesystem::resize_file(copy.path() / name, 25 << 20);
        } else {
            std::filesystem::create_symlink(DynamicSetDir() / name, copy.path() / name);
        }
    }
    const OpenedSet set = Open(copy.path());
    const DynamicVolumeRecord* v = set.Find("Volume2");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->size, 192512);
    // spanned-1 holds the volume's second half from its sector 63; 51200 sectors are left of it.
    const int64_t lost = 96256 - (51200 - 63);
    int64_t zeros = 0;
    Digest(*v->device, zeros);
    EXPECT_EQ(zeros, lost);
    // The map holds the lost sectors, in the runs the reads met them.
    const std::vector<BadSectorRange> bad = v->device->GetBadSectorMap().GetRanges();
    ASSERT_FALSE(bad.empty());
    int64_t mapped = 0;
    for (const BadSectorRange& r : bad) mapped += r.end - r.first + 1;
    EXPECT_EQ(mapped, lost);
    EXPECT_EQ(bad.front().first, 192512 - lost);
    EXPECT_EQ(bad.back().end, 192512 - 1);
}

}  // namespace
}  // namespace keldrin
