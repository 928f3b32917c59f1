// An image made by "image create" of the tools' partitioned disk answers info, ls --all and
// recover --all of every partition as the raw disk does.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/RunCli.h"
#include "tests/support/ImageTools.h"
#include "tests/support/TestFiles.h"

namespace keldrin::testing {
namespace {

namespace fs = std::filesystem;

// Returns the text from the first occurrence of from to its end, or an empty string when from is
// absent, so the two info outputs are compared only from their "sectors:" line onward and whatever
// comes before it may differ between the disk and the image.
std::string From(const std::string& text, const std::string& from) {
    const size_t at = text.find(from);
    return at == std::string::npos ? std::string() : text.substr(at);
}

TEST(ImageCorpus, AnImageOfThePartitionedDiskReadsAsTheDisk) {
    ScopedTempDir dir;
    if (!MakeToolImages(dir.path(), "disk-mbr")) GTEST_SKIP() << "the image tools cannot run here";
    const std::string disk = (dir.path() / "disk-mbr.img").string();
    const std::string image = (dir.path() / "disk-mbr.kdi").string();
    // The disk's image is made once, and every later command is run against both the raw disk and
    // this image so that their outputs can be set side by side.
    const CliRun made = RunCli({"image", "create", disk, image, "--slice-size", "2M"});
    ASSERT_EQ(made.status, 0) << made.err;

    const CliRun rawInfo = RunCli({"info", disk});
    const CliRun kdiInfo = RunCli({"info", image});
    ASSERT_EQ(kdiInfo.status, 0) << kdiInfo.err;
    EXPECT_EQ(From(kdiInfo.out, "sectors:"), From(rawInfo.out, "sectors:"));
    // Partitions 1, 2 and 5 of the disk-mbr image are each compared: first the full listing, then
    // the set of files recovered from them.
    for (const std::string partition : {"1", "2", "5"}) {
        SCOPED_TRACE(partition);
        const CliRun rawLs = RunCli({"ls", disk, "--partition", partition, "--all"});
        const CliRun kdiLs = RunCli({"ls", image, "--partition", partition, "--all"});
        // The raw disk has to list successfully, so that any failure here counts against the image
        // and not the disk.
        ASSERT_EQ(rawLs.status, 0) << rawLs.err;
        EXPECT_EQ(kdiLs.status, 0) << kdiLs.err;
        EXPECT_EQ(kdiLs.out, rawLs.out);
        const fs::path rawOut = dir.path() / ("raw" + partition);
        const fs::path kdiOut = dir.path() / ("kdi" + partition);
        const CliRun rawRecover =
            RunCli({"recover", disk, "--partition", partition, "--all", "--out", rawOut.string()});
        const CliRun kdiRecover =
            RunCli({"recover", image, "--partition", partition, "--all", "--out", kdiOut.string()});
        // The image's recover status only has to match the raw disk's, so a nonzero raw status is
        // accepted as long as the image gives the same one.
        EXPECT_EQ(kdiRecover.status, rawRecover.status) << kdiRecover.err;
        EXPECT_EQ(WrittenFiles(kdiOut), WrittenFiles(rawOut));
        // If both sides recovered nothing, the equality check above would pass trivially; this
        // check rules that out.
        EXPECT_FALSE(WrittenFiles(kdiOut).empty());
    }
}

}  // namespace
}  // namespace keldrin::testing
