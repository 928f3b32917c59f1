// keldrin-cli over the corpus's ten dynamic disks given with --disk: info numbers the six volumes
// with kind, size, file system and label, ls --all lists each volume's test.txt and recover writes
// it byte for byte; the same with a disk of the RAID-5 set or a mirror half left out, and with a
// member image cut in the middle (marked as such).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/RunCli.h"
#include "tests/dynamic/DynamicCorpusSet.h"
#include "tests/support/TestFiles.h"

namespace keldrin {
namespace {

using testing::DynamicSetDir;
using testing::ExpectedVolumes;
using testing::RunCli;

// A folder of the set's images: links to the originals, without some, with one cut to 25 MiB.
struct SetFolder {
    testing::ScopedTempDir dir;

    SetFolder(const std::vector<std::string>& without, const std::string& cut = {}) {
        for (const std::string& name : testing::DynamicSetImages()) {
            if (std::find(without.begin(), without.end(), name) != without.end()) continue;
            if (name == cut) {
                std::filesystem::copy_file(DynamicSetDir() / name, dir.path() / name);
                std::filesystem::resize_file(dir.path() / name, 25 << 20);
            } else {
                std::filesystem::create_symlink(DynamicSetDir() / name, dir.path() / name);
            }
        }
    }

    std::vector<std::string> DiskArguments() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            out.push_back("--disk");
            out.push_back(entry.path().string());
        }
        return out;
    }
};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The number info gives the volume named name, and its line; 0 when it is not listed.
int VolumeNumber(const std::string& info, const std::string& name, std::string& line) {
    std::istringstream in(info);
    while (std::getline(in, line)) {
        const size_t end = line.find_last_not_of(' ');
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
        if (line.size() > name.size() && line.compare(end + 1 - name.size(), name.size(), name) == 0 &&
            line[end - name.size()] == ' ')
            return std::stoi(line);
    }
    return 0;
}

// ls --all lists test.txt, and recover --all writes "Filesystem test" for it.
void ExpectTestFile(const std::vector<std::string>& disks, int volume) {
    const std::string number = std::to_string(volume);
    const testing::CliRun ls = RunCli(Join({"ls", "--all", "--volume", number}, disks));
    EXPECT_EQ(ls.status, 0) << ls.err;
    EXPECT_NE(ls.out.find("\ttest.txt\n"), std::string::npos) << ls.out;
    testing::ScopedTempDir out;
    const testing::CliRun recover =
        RunCli(Join({"recover", "--all", "--volume", number, "--out", out.path().string()}, disks));
    EXPECT_EQ(recover.status, 0) << recover.err;
    std::string content;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path())) {
        if (entry.path().filename() != "test.txt") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(content, "Filesystem test");
}

class DynamicCommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        if (DynamicSetDir().empty()) GTEST_SKIP() << "the corpus's dynamic-disk set is not there";
    }
};

TEST_F(DynamicCommandLine, InfoListsEveryVolumeAndEachGivesItsFile) {
    const SetFolder folder({});
    const std::vector<std::string> disks = folder.DiskArguments();
    const testing::CliRun info = RunCli(Join({"info"}, disks));
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("dynamic volumes: 6\n"), std::string::npos) << info.out;
    for (const testing::ExpectedVolume& v : ExpectedVolumes()) {
        SCOPED_TRACE(v.name);
        std::string line;
        const int number = VolumeNumber(info.out, v.name, line);
        ASSERT_GT(number, 0) << info.out;
        std::istringstream words(line);
        std::string n, kind, size, unit, sectors, fs, label;
        words >> n >> kind >> size >> unit >> sectors >> fs >> label;
        EXPECT_EQ(kind, v.kind);
        EXPECT_EQ(sectors, std::to_string(v.sectors));
        EXPECT_EQ(fs, "NTFS");
        EXPECT_EQ(label, v.label);
        ExpectTestFile(disks, number);
    }
    // The volumes are listed by devices too, with their kind.
    const testing::CliRun devices = RunCli(Join({"devices"}, disks));
    EXPECT_EQ(devices.status, 0) << devices.err;
    for (const char* kind : {"Simple", "Spanned", "Striped", "Mirror", "RAID-5"})
        EXPECT_NE(devices.out.find(kind), std::string::npos) << kind;
}

TEST_F(DynamicCommandLine, AMissingOrCutMemberOfARedundantVolume) {
    struct Case {
        const char* volume;
        const char* image;
        bool cut;
    } cases[] = {
        {"Raid1", "ldm-2003r2-raid5-1.img", false},      {"Raid1", "ldm-2003r2-raid5-2.img", false},
        {"Raid1", "ldm-2003r2-raid5-3.img", false},      {"Volume3", "ldm-2003r2-mirrored-1.img", false},
        {"Volume3", "ldm-2003r2-mirrored-2.img", false}, {"Raid1", "ldm-2003r2-raid5-3.img", true},
        {"Volume3", "ldm-2003r2-mirrored-2.img", true},  {"Volume2", "ldm-2003r2-spanned-1.img", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.volume) + (c.cut ? " cut " : " without ") + c.image);
        const SetFolder folder(c.cut ? std::vector<std::string>{} : std::vector<std::string>{c.image},
                               c.cut ? c.image : "");
        const std::vector<std::string> disks = folder.DiskArguments();
        const testing::CliRun info = RunCli(Join({"info"}, disks));
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find("dynamic volumes: 6\n"), std::string::npos) << info.out;
        std::string line;
        const int number = VolumeNumber(info.out, c.volume, line);
        ASSERT_GT(number, 0) << info.out;
        EXPECT_EQ(line.find("(a member missing)") != std::string::npos, !c.cut) << line;
        // A member image shorter than the extents its disk carries is told apart from a whole one.
        EXPECT_EQ(line.find("(a member cut short)") != std::string::npos, c.cut) << line;
        if (!c.cut) {
            EXPECT_NE(info.out.find("member: missing disk "), std::string::npos);
        }
        // devices' JSON carries both marks for scripts; --json and --format json give the same.
        const testing::CliRun json = RunCli(Join({"devices", "--format", "json"}, disks));
        EXPECT_EQ(json.out, RunCli(Join({"devices", "--json"}, disks)).out);
        EXPECT_NE(json.out.find(std::string("\"member_cut_short\": ") + (c.cut ? "true" : "false")),
                  std::string::npos);
        EXPECT_NE(json.out.find(std::string("\"member_missing\": ") + (c.cut ? "false" : "true")),
                  std::string::npos);
        ExpectTestFile(disks, number);
    }
}

TEST_F(DynamicCommandLine, UsageErrors) {
    const SetFolder folder({});
    const std::vector<std::string> disks = folder.DiskArguments();
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    } cases[] = {
        {{"ls"}, 1, "SOURCE or --disk is required"},
        {Join({"ls"}, disks), 1, "--disk needs --volume N"},
        {Join({"ls", "--volume", "7"}, disks), 2, "no volume 7"},
        {{"ls", "--disk", "/nonexistent.img", "--volume", "1"}, 2, "/nonexistent.img"},
        {{"ls", "x.img", "--volume", "1"}, 1, "--volume requires --disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const testing::CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace keldrin
