// keldrin-cli partitions over disks made by the image tools and by sfdisk and mkfs, whose partition
// tables were then destroyed: every partition of the intact disk's layout must come back with its
// start, size and file system, and ls --offset must then list its files.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/RunCli.h"
#include "tests/support/TestFiles.h"

namespace keldrin {
namespace {

namespace fs = std::filesystem;
using testing::Capture;
using testing::CliRun;
using testing::Quoted;
using testing::RunCli;
using testing::Shell;

std::vector<std::string> Split(const std::string& line, char by = '\t') {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, by);) fields.push_back(f);
    return fields;
}

struct Partition {
    int64_t start = 0;
    int64_t sectors = 0;
    std::string type;  // "FAT16", "NTFS", "EXT2", ...
    std::string how;
};

// The partitions keldrin-cli finds that the image's table does not list, by start sector.
std::map<int64_t, Partition> Search(const fs::path& image) {
    std::map<int64_t, Partition> found;
    const CliRun run = RunCli({"partitions", image.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "start\tsectors\ttype\tlabel\trecognised");
    while (std::getline(lines, line)) {
        const std::vector<std::string> f = Split(line);
        if (f.size() < 5) continue;
        found[std::stoll(f[0])] = {std::stoll(f[0]), std::stoll(f[1]), f[2], f[4]};
    }
    return found;
}

// The volumes of a layout.tsv written beside each disk by the image tools, without extended
// containers.
std::vector<Partition> ReadLayout(const fs::path& path) {
    std::vector<Partition> layout;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Split(line);
        if (f.size() < 5 || f[3] == "0x05" || f[3] == "0x0f") continue;
        std::string type = f[4].substr(0, f[4].find(' '));
        for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        layout.push_back({std::stoll(f[1]), std::stoll(f[2]), type, ""});
    }
    return layout;
}

// A formatter fills its partition only to its last whole cluster or block (FAT and Ext2/3), and the
// search can only tell the volume's size: it may fall short of the partition by less than that.
constexpr int64_t kFormatterSlack = 64;

void ExpectAllFound(const std::map<int64_t, Partition>& found, const std::vector<Partition>& layout,
                    const std::string& image) {
    ASSERT_FALSE(layout.empty()) << image;
    EXPECT_EQ(found.size(), layout.size()) << image;
    for (const Partition& want : layout) {
        const auto it = found.find(want.start);
        ASSERT_NE(it, found.end()) << image << ": nothing found at " << want.start;
        EXPECT_EQ(it->second.type, want.type) << image << " at " << want.start;
        EXPECT_LE(it->second.sectors, want.sectors) << image << " at " << want.start;
        EXPECT_LT(want.sectors - it->second.sectors, kFormatterSlack) << image << " at " << want.start;
    }
}

// ls --offset of each found partition lists the files the manifest names for it.
void ExpectListable(const fs::path& image, const fs::path& manifest, const std::vector<Partition>& layout) {
    std::ifstream in(manifest);
    std::map<std::string, std::string> fileOf;  // "p1" -> a file's name under that partition
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = Split(line);
        if (f.size() < 4 || f[0].find(':') == std::string::npos || f[1] == "-" || f[3] != "no") continue;
        const std::string part = f[0].substr(0, f[0].find(':'));
        if (!fileOf.count(part)) fileOf[part] = fs::path(f[0].substr(f[0].find(':') + 1)).filename().string();
    }
    ASSERT_EQ(fileOf.size(), layout.size()) << manifest;
    size_t i = 0;
    for (const auto& [part, name] : fileOf) {
        const Partition& p = layout[i++];
        const CliRun run = RunCli({"ls", image.string(), "--offset", std::to_string(p.start), "--all"});
        EXPECT_EQ(run.status, 0) << image << " --offset " << p.start << ": " << run.err;
        EXPECT_NE(run.out.find(name), std::string::npos)
            << image << " --offset " << p.start << " lacks " << name;
    }
}

class PartitionSearchCorpus : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        work_ = new testing::ScopedTempDir;
        made_ = testing::MakeToolImages(work_->path(), "disk-mbr,disk-lost,disk-gpt,disk-gpt-lost");
    }
    static void TearDownTestSuite() {
        delete work_;
        work_ = nullptr;
    }
    void SetUp() override {
        if (!made_) GTEST_SKIP() << "needs root and the image tools";
    }
    static fs::path Image(const std::string& name) { return work_->path() / name; }

    static inline testing::ScopedTempDir* work_ = nullptr;
    static inline bool made_ = false;
};

TEST_F(PartitionSearchCorpus, DisksWithoutTheirTablesGiveEveryPartition) {
    for (const auto& [lost, intact] :
         {std::pair{"disk-lost.img", "disk-mbr.img"}, {"disk-gpt-lost.img", "disk-gpt.img"}}) {
        const std::vector<Partition> layout = ReadLayout(Image(std::string(intact) + ".layout.tsv"));
        ExpectAllFound(Search(Image(lost)), layout, lost);
        ExpectListable(Image(lost), Image(std::string(intact) + ".manifest.tsv"), layout);
        // The intact disk lists them all in its table: found, and marked so with --all.
        EXPECT_TRUE(Search(Image(intact)).empty()) << intact;
        const CliRun all = RunCli({"partitions", Image(intact).string(), "--all", "--format", "json"});
        EXPECT_EQ(all.status, 0) << all.err;
        size_t lines = 0, marked = 0;
        std::istringstream json(all.out);
        for (std::string line; std::getline(json, line); ++lines)
            marked += line.find("\"in_table\":true}") != std::string::npos;
        EXPECT_EQ(lines, layout.size()) << all.out;
        EXPECT_EQ(marked, layout.size()) << all.out;
    }
}

TEST_F(PartitionSearchCorpus, GptDiskWithoutItsPrimaryTableIsReadFromItsBackup) {
    const fs::path image = Image("disk-gpt-primary-lost.img");
    fs::copy_file(Image("disk-gpt.img"), image);
    ASSERT_TRUE(Shell("dd if=/dev/zero of=" + Quoted(image) + " bs=512 count=34 conv=notrunc status=none"));
    const std::vector<Partition> layout = ReadLayout(Image("disk-gpt.img.layout.tsv"));
    const std::map<int64_t, Partition> found = Search(image);
    ASSERT_EQ(found.size(), layout.size());
    for (const Partition& want : layout) {
        ASSERT_TRUE(found.count(want.start)) << want.start;
        // The backup table gives the partition's own extent.
        EXPECT_EQ(found.at(want.start).sectors, want.sectors);
        EXPECT_EQ(found.at(want.start).type, want.type);
        EXPECT_EQ(found.at(want.start).how.rfind("backup GPT entry", 0), 0u) << found.at(want.start).how;
    }
}

TEST(PartitionSearchSfdisk, AlignedDiskWithItsTableZeroedGivesAllPartitions) {
    for (const char* tool : {"sfdisk", "mkfs.fat", "mke2fs"})
        if (!testing::HaveTool(tool)) GTEST_SKIP() << "needs " << tool;
    testing::ScopedTempDir work;
    const fs::path image = work.path() / "aligned.img";
    const std::string img = Quoted(image);
    // 1 MiB-aligned as sfdisk places them: a FAT16 partition of 16 MiB, then an ext2 one to the end.
    ASSERT_TRUE(Shell("truncate -s 48M " + img));
    ASSERT_TRUE(
        Shell("printf 'label: dos\\nstart=2048, size=32768, type=6\\nstart=34816, type=83\\n' | sfdisk -q " +
              img + " >/dev/null 2>&1"));
    const std::string sectors =
        Capture("sfdisk -l -o Start,Sectors " + img + " | tail -n 1 | awk '{print $2}'");
    ASSERT_FALSE(sectors.empty());
    const int64_t ext2Sectors = std::stoll(sectors);
    ASSERT_TRUE(Shell("mkfs.fat -F 16 -n ALIGNED --offset 2048 " + img + " 16384 >/dev/null 2>&1"));
    ASSERT_TRUE(Shell("mke2fs -q -F -t ext2 -b 1024 -L aligned_e2 -E offset=" + std::to_string(34816 * 512) +
                      " " + img + " " + std::to_string(ext2Sectors / 2) + " >/dev/null 2>&1"));
    ASSERT_TRUE(Shell("dd if=/dev/zero of=" + img + " bs=512 count=1 conv=notrunc status=none"));

    const std::map<int64_t, Partition> found = Search(image);
    ExpectAllFound(found, {{2048, 32768, "FAT16", ""}, {34816, ext2Sectors, "EXT2", ""}}, "aligned.img");
}

}  // namespace
}  // namespace keldrin
