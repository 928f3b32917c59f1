// keldrin-cli image create|info|check, and .kdi images as the SOURCE of the other commands: the
// real binary over the bundled sample volume.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/cli/RunCli.h"
#include "tests/image/ImageTestSupport.h"
#include "tests/support/ImageTools.h"
#include "tests/support/TestFiles.h"

namespace keldrin::testing {
namespace {

namespace fs = std::filesystem;

// What follows the first line starting with from: the lines that do not name the source.
std::string From(const std::string& text, const std::string& from) {
    const size_t at = text.find(from);
    return at == std::string::npos ? std::string() : text.substr(at);
}

std::vector<std::string> Args(std::initializer_list<std::string> words) {
    return words;
}

class ImageCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        sample_ = UnpackSample(dir_.path()).string();
        ASSERT_FALSE(sample_.empty());
    }
    ScopedTempDir dir_;
    std::string sample_;
};

TEST_F(ImageCommand, AnImageOfTheSampleListsAndRecoversAsTheSampleDoes) {
    for (const std::string compress : {"none", "zlib", "bzip2", "lzma"}) {
        SCOPED_TRACE(compress);
        const std::string image = (dir_.path() / ("sample-" + compress)).string();
        const CliRun made =
            RunCli({"image", "create", sample_, image, "--compress", compress, "--slice-size", "1M"});
        ASSERT_EQ(made.status, 0) << made.err;
        const std::string kdi = image + ".kdi";
        ASSERT_TRUE(fs::exists(kdi));
        if (compress == "none") EXPECT_TRUE(fs::exists(image + ".part1.kdf"));  // more than a MiB: sliced

        const CliRun rawInfo = RunCli({"info", sample_});
        const CliRun kdiInfo = RunCli({"info", kdi});
        ASSERT_EQ(kdiInfo.status, 0) << kdiInfo.err;
        EXPECT_NE(kdiInfo.out.find("kind:    disk image (.kdi)"), std::string::npos);
        EXPECT_EQ(From(kdiInfo.out, "sectors:"), From(rawInfo.out, "sectors:"));

        const CliRun rawLs = RunCli({"ls", sample_, "--all"});
        const CliRun kdiLs = RunCli({"ls", kdi, "--all"});
        EXPECT_EQ(kdiLs.status, 0) << kdiLs.err;
        EXPECT_EQ(kdiLs.out, rawLs.out);

        const fs::path rawOut = dir_.path() / ("raw-out-" + compress);
        const fs::path kdiOut = dir_.path() / ("kdi-out-" + compress);
        EXPECT_EQ(RunCli({"recover", sample_, "--all", "--out", rawOut.string()}).status, 0);
        const CliRun kdiRecover = RunCli({"recover", kdi, "--all", "--out", kdiOut.string()});
        EXPECT_EQ(kdiRecover.status, 0) << kdiRecover.err;
        EXPECT_EQ(WrittenFiles(kdiOut), WrittenFiles(rawOut));
        EXPECT_FALSE(WrittenFiles(kdiOut).empty());
    }
}

TEST_F(ImageCommand, InfoAndCheckReportTheSlicesAndTheDamage) {
    const std::string image = (dir_.path() / "s.kdi").string();
    ASSERT_EQ(
        RunCli({"image", "create", sample_, image, "--slice-size", "1M", "--first", "10", "--last", "2009"})
            .status,
        0);
    const CliRun info = RunCli({"image", "info", image});
    EXPECT_EQ(info.status, 0) << info.err;
    for (const std::string line :
         {"compression: zlib", "blocks:      8", "sectors:     2048", "complete:    yes", "disk number: 255"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
    EXPECT_NE(info.out.find("source:      " + sample_), std::string::npos) << info.out;
    const CliRun good = RunCli({"image", "check", image});
    EXPECT_EQ(good.status, 0) << good.out;
    EXPECT_NE(good.out.find("check:       ok"), std::string::npos);

    // Cut the first slice short: its last blocks are damaged, and the image is no SOURCE then
    // only when a slice goes missing.
    const std::string slice0 = (dir_.path() / "s.part0.kdf").string();
    fs::resize_file(slice0, fs::file_size(slice0) - 1000);
    const CliRun damaged = RunCli({"image", "check", image});
    EXPECT_EQ(damaged.status, 3);
    EXPECT_NE(damaged.out.find("PROBLEMS FOUND"), std::string::npos) << damaged.out;
    EXPECT_EQ(damaged.out.find(" 0 damaged"), std::string::npos) << damaged.out;

    fs::rename(slice0, dir_.path() / "elsewhere.kdf");
    const CliRun missing = RunCli({"image", "info", image});
    EXPECT_EQ(missing.status, 3);
    EXPECT_NE(missing.out.find("MISSING"), std::string::npos) << missing.out;
    const CliRun ls = RunCli({"ls", image});
    EXPECT_EQ(ls.status, 2);
    EXPECT_NE(ls.err.find("some slices are missing"), std::string::npos) << ls.err;
}

TEST_F(ImageCommand, NamesSizesAndRangesOfTheCreateCommand) {
    // A folder gets the default name; a name without .kdi gets it appended.
    const fs::path folder = dir_.path() / "folder";
    fs::create_directory(folder);
    EXPECT_EQ(RunCli({"image", "create", sample_, folder.string(), "--compress", "none"}).status, 0);
    EXPECT_TRUE(fs::exists(folder / "Keldrin_DiskImageFile.kdi"));
    EXPECT_TRUE(fs::exists(folder / "Keldrin_DiskImageFile.part0.kdf"));

    struct Case {
        std::vector<std::string> extra;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"--slice-size", "512K"}, 1, "--slice-size"},
        {{"--slice-size", "lots"}, 1, "--slice-size"},
        {{"--level", "10"}, 1, "--level"},
        {{"--compress", "zip"}, 1, "--compress"},
        {{"--first", "5"}, 1, "--first and --last"},
        {{"--first", "9", "--last", "8"}, 1, "--first and --last"},
        {{"--first", "0", "--last", "99999999"}, 2, "not inside the source"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"image", "create", sample_, (dir_.path() / "x").string()};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, c.status) << c.says << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(dir_.path() / "x.kdi"));
}

TEST_F(ImageCommand, AnImageOfAnImageKeepsTheFirstSource) {
    const std::string first = (dir_.path() / "first.kdi").string();
    const std::string second = (dir_.path() / "second.kdi").string();
    ASSERT_EQ(RunCli({"image", "create", sample_, first}).status, 0);
    ASSERT_EQ(RunCli({"image", "create", first, second, "--compress", "bzip2"}).status, 0);
    const CliRun info = RunCli({"image", "info", second});
    EXPECT_NE(info.out.find("source:      " + sample_), std::string::npos) << info.out;
    EXPECT_EQ(RunCli({"ls", second, "--all"}).out, RunCli({"ls", sample_, "--all"}).out);
}

}  // namespace
}  // namespace keldrin::testing
