// The saving step without windows: the destination checks, the same-drive question, the free
// space, and what the result page reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QListWidget>
#include <fstream>

#include "engine/devices/ImageFileDevice.h"
#include "engine/devices/VolumeEntry.h"
#include "engine/model/FileTree.h"
#include "engine/model/MyFileProperties.h"
#include "engine/raw/RAWFileProperties.h"
#include "tests/ui/UiFixtures.h"
#include "ui/controller/CFileSelectController.h"
#include "ui/controller/CSaveFileController.h"
#include "ui/controller/DestinationCheck.h"
#include "ui/controller/Messages.h"
#include "ui/controller/PageIndex.h"
#include "ui/pages/CSaveResultPage.h"

namespace keldrin::ui {
namespace {

TEST(DestinationCheck, CodesOfTypedPaths) {
    keldrin::testing::ScopedTempDir dir;
    const std::string base = dir.path().string() + "/";
    const std::string at245 = "/tmp/" + std::string(240, 'a');
    struct Case {
        std::string path;
        int code;
    };
    const Case cases[] = {
        {base + "out", kDestinationOk},
        {base + "new/deeper/folder", kDestinationOk},  // made by the writer
        {base, kDestinationOk},
        {at245, kDestinationOk},
        {at245 + "a", kDestinationTooLong},
        {"", kDestinationEmpty},
        {"/", kDestinationInvalidName},
        {base + ".cache/out", kDestinationInvalidName},
        {base + "out/..", kDestinationInvalidName},
        {"relative/out", kDestinationNotAbsolute},
        {base + "a*b", kDestinationInvalidSymbol},
        {base + "a:b", kDestinationInvalidSymbol},
        // Not a read-only file system, yet no one may write there.
        {"/proc/keldrin-out", kDestinationFolderNotWritable},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckDestination(c.path), c.code) << c.path;
    // Through a file: no folder can be made there.
    const std::string file = base + "plain";
    std::fclose(std::fopen(file.c_str(), "w"));
    EXPECT_EQ(CheckDestination(file + "/out"), kDestinationThroughFile);
    // The probe leaves nothing behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / kWriteProbeName));
    EXPECT_STREQ(MessageForDestination(kDestinationTooLong).text, "Path too long!");
    EXPECT_TRUE(MessageForDestination(99).warning);
}

// The image being read is never a destination, under any spelling, nor is a path below it; a
// sibling whose name begins the same is.
TEST(DestinationCheck, TheImageBeingReadIsNoDestination) {
    keldrin::testing::ScopedTempDir dir;
    const std::filesystem::path image = dir.path() / "disk.img";
    std::ofstream(image) << "x";
    std::filesystem::create_directory(dir.path() / "sub");
    std::filesystem::create_symlink(image, dir.path() / "link.img");
    const std::string base = dir.path().string();
    const std::vector<std::string> sources = {(dir.path() / "other.img").string(), image.string()};
    const std::pair<std::string, int> cases[] = {
        {image.string(), kDestinationIsSourceImage},
        {base + "/sub/../disk.img", kDestinationIsSourceImage},
        {base + "/./disk.img/", kDestinationIsSourceImage},
        {base + "/link.img", kDestinationIsSourceImage},
        {base + "/disk.img/recovered", kDestinationInsideSourceImage},
        {base + "/link.img/a/b", kDestinationInsideSourceImage},
        {base + "/disk.img2", kDestinationOk},
        {base + "/disk", kDestinationOk},
        {base, kDestinationOk},
        {base + "/sub/recovered", kDestinationOk},
    };
    for (const auto& [path, code] : cases)
        EXPECT_EQ(CheckDestinationAgainstSources(path, sources), code) << path;
    EXPECT_EQ(CheckDestinationAgainstSources(image.string(), {}), kDestinationOk);  // the machine's disks
    EXPECT_EQ(CheckDestinationAgainstSources(image.string(), {""}), kDestinationOk);
    for (int code : {kDestinationIsSourceImage, kDestinationInsideSourceImage, kDestinationThroughFile,
                     kDestinationFolderNotWritable})
        EXPECT_NE(std::string(MessageForDestination(code).text), MessageForDestination(99).text) << code;
}

// A folder the user may not write in is told apart from a read-only drive.
TEST(DestinationCheck, AFolderWithoutWriteAccessSaysSo) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes in any folder";
    keldrin::testing::ScopedTempDir dir;
    const std::filesystem::path locked = dir.path() / "locked";
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(locked,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(CheckDestination((locked / "out").string()), kDestinationFolderNotWritable);
    EXPECT_EQ(CheckDestination(locked.string()), kDestinationFolderNotWritable);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

// A source step that says whether a folder is on the source drive.
class SourceStep final : public CWizardPageControllerBase {
  public:
    explicit SourceStep(IWizardHost& host) : CWizardPageControllerBase(host, kPageDeleteDevice) {}
    bool IsSameDrive(const std::string&) const override { return sameDrive; }
    std::vector<std::string> SourceFiles() const override { return files; }
    int GetRecoveryMode() const override { return kModeDeletedFile; }
    DeviceSource GetDeviceSource() const override {
        return volume.device ? DeviceSource{1, &volume} : DeviceSource{};
    }
    bool sameDrive = false;
    std::vector<std::string> files;  // the images read
    VolumeEntry volume;              // with a device when one is given
};

class SaveControllerTest : public ::testing::Test {
  protected:
    SaveControllerTest() {
        fileSelect_.SetPrevious(&source_);
        result_.SetReturnTarget(&fileSelect_);
    }
    // A deleted file without data, of size bytes.
    static std::unique_ptr<IFileProperties> DeletedFile(const char* name, uint64_t size) {
        MyFileRecord record;
        record.SetName(name);
        record.size = size;
        record.state = kStateDeleted;
        record.typeCode = kTypeCodeFileSystem;
        return std::make_unique<CMyFileProperties>(record);
    }
    // A tree of one file of size bytes, ticked when checked.
    void GiveTree(uint64_t size, bool checked) {
        std::vector<std::unique_ptr<IFileProperties>> files;
        files.push_back(DeletedFile("big.bin", size));
        GiveFiles(std::move(files), checked);
    }
    // A volume of these files, all shown and ticked when checked.
    void GiveFiles(std::vector<std::unique_ptr<IFileProperties>> files, bool checked) {
        TreeOwner<CFileSystemNode> built(CreateFileSystemNode());
        MyFileRecord record;
        record.SetName("volume");
        record.attributes = kAttrFolder;
        record.typeCode = kTypeCodeFileSystem;
        built->SetProperties(new CMyFileProperties(record));
        built->SetVolumeLocation(0, 1);
        for (std::unique_ptr<IFileProperties>& properties : files) {
            CFileNode* file = CreateFileNode();
            file->SetProperties(properties.release());
            built->AddChild(file);
        }
        CFileStateFilter filter(-1);
        CFilteredTreeBuilder filtered(&filter);
        FilteredCopyOwner copy(filtered.Build(built.get()));
        auto tree = RecoveredTree::Make(std::move(built), std::move(copy));
        ASSERT_TRUE(tree);
        if (checked) tree->Root()->ToggleCheck(tree->Copy(), false);
        fileSelect_.SetTree(std::move(tree));
    }

    keldrin::testing::ScopedTempDir dir_;
    testing::RecordingHost host_;
    CSaveResultController result_{host_};
    CSaveFileController save_{host_, result_};
    CFileSelectController fileSelect_{host_, save_};
    SourceStep source_{host_};
};

TEST_F(SaveControllerTest, NothingTickedStaysOnTheFilePage) {
    GiveTree(10, false);
    EXPECT_FALSE(fileSelect_.GoNext());
    EXPECT_EQ(host_.messages, std::vector<std::string>{msg::kSelectFilesToSave});
}

TEST_F(SaveControllerTest, TheSameDriveIsAskedAndNoKeepsThePage) {
    GiveTree(10, true);
    ASSERT_TRUE(fileSelect_.GoNext());
    EXPECT_EQ(host_.Current(), kPageSaveFile);
    EXPECT_EQ(save_.RequiredSize(), 10u);
    save_.SetPath((dir_.path() / "out").string());
    source_.sameDrive = true;
    host_.answer = false;
    struct stat before {};
    ASSERT_EQ(::stat(dir_.path().c_str(), &before), 0);
    EXPECT_FALSE(save_.GoNext());
    EXPECT_EQ(host_.questions, std::vector<std::string>{msg::kSameDrive});
    EXPECT_EQ(host_.Current(), kPageSaveFile);
    // No was said before anything was written there, not even the write probe (which, made and
    // removed again, would still change the folder's times).
    struct stat after {};
    ASSERT_EQ(::stat(dir_.path().c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // Yes goes on to the copy and the result page (no device here: nothing is recovered).
    host_.answer = true;
    EXPECT_TRUE(save_.GoNext());
    EXPECT_EQ(host_.Current(), kPageSaveResult);
    EXPECT_EQ(save_.GetSelectedCount(), 1u);
    EXPECT_EQ(save_.GetRecoveredCount(), 0u);
    EXPECT_EQ(save_.GetTargetPath(), (dir_.path() / "out").string());

    // The result page says so; "Return" leads back to the file page.
    CSaveResultPage page(result_, save_, nullptr);
    page.OnShow();
    EXPECT_EQ(page.ResultLine()->text(), "Files are recovered unsuccessfully.");
    EXPECT_EQ(page.CountLine()->text(), "Files need to recover: 1, total recovered files: 0.");
    EXPECT_TRUE(page.FailuresLine()->isHidden());
    result_.Return();
    EXPECT_EQ(host_.Current(), kPageFileSelect);
}

// The image being read, typed as the destination or as a folder inside it, is refused with its
// reason, and the image is left as it was.
TEST_F(SaveControllerTest, TheImageBeingReadIsRefusedAsTheDestination) {
    GiveTree(10, true);
    ASSERT_TRUE(fileSelect_.GoNext());
    const std::filesystem::path image = dir_.path() / "sample.img";
    std::ofstream(image) << "the image";
    source_.files = {image.string()};
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {image, "This is the disk image being read."},
        {image / "recovered", "This path lies inside the disk image"}};
    for (const auto& [path, start] : cases) {
        host_.warnings.clear();
        save_.SetPath(path.string());
        EXPECT_FALSE(save_.GoNext()) << path;
        ASSERT_EQ(host_.warnings.size(), 1u) << path;
        EXPECT_EQ(host_.warnings[0].rfind(start, 0), 0u) << host_.warnings[0];
        EXPECT_EQ(host_.Current(), kPageSaveFile);
    }
    EXPECT_EQ(std::filesystem::file_size(image), 9u);
    EXPECT_TRUE(host_.questions.empty());
    // Through any other file the path is refused as such.
    const std::filesystem::path note = dir_.path() / "note.txt";
    std::ofstream(note) << "x";
    host_.warnings.clear();
    save_.SetPath((note / "out").string());
    EXPECT_FALSE(save_.GoNext());
    EXPECT_EQ(host_.warnings, std::vector<std::string>{MessageForDestination(kDestinationThroughFile).text});
}

// Files that each fit in the free space but not all together: the copy is refused, nothing made.
TEST_F(SaveControllerTest, ADestinationWithoutEnoughSpaceIsRefused) {
    const uint64_t free = platform::QueryDriveSpace(dir_.path().string()).available;
    ASSERT_GT(free, 4u);
    std::vector<std::unique_ptr<IFileProperties>> files;
    files.push_back(DeletedFile("a.bin", free / 4 * 3));
    files.push_back(DeletedFile("b.bin", free / 4 * 3));
    GiveFiles(std::move(files), true);
    ASSERT_TRUE(fileSelect_.GoNext());
    save_.SetPath((dir_.path() / "out").string());
    EXPECT_TRUE(save_.Space().known);
    EXPECT_FALSE(save_.GoNext());
    EXPECT_EQ(host_.warnings, std::vector<std::string>{msg::kFreeSpaceShort});
    EXPECT_EQ(host_.Current(), kPageSaveFile);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out"));
    EXPECT_EQ(fileSelect_.Statistics().checkedFiles, 2u);
}

// A file the copy could not write is named on the result page with its reason: here a deleted
// file whose data runs are gone, which the source cannot give.
TEST_F(SaveControllerTest, TheResultPageNamesEveryFileNotRecovered) {
    const std::filesystem::path image = dir_.path() / "blank.img";
    std::filesystem::create_directory(dir_.path() / "out");
    std::ofstream(image, std::ios::binary) << std::string(4096, '\0');
    source_.volume.device = std::make_unique<CImageFileDevice>(image.string());
    ASSERT_TRUE(source_.volume.device->Open());
    GiveTree(10, true);
    ASSERT_TRUE(fileSelect_.GoNext());
    save_.SetPath((dir_.path() / "out").string());
    ASSERT_TRUE(save_.GoNext());
    EXPECT_EQ(save_.GetRecoveredCount(), 0u);
    EXPECT_EQ(save_.GetFailures(), std::vector<std::string>{"volume/big.bin: read error"});

    CSaveResultPage page(result_, save_, nullptr);
    page.OnShow();
    EXPECT_EQ(page.ResultLine()->text(), "Files are recovered unsuccessfully.");
    EXPECT_FALSE(page.FailuresLine()->isHidden());
    EXPECT_EQ(page.FailuresLine()->text(), "Files not recovered: 1");
    ASSERT_EQ(page.Failures()->count(), 1);
    EXPECT_EQ(page.Failures()->item(0)->text(), "volume/big.bin: read error");
}

// One file larger than all the free space (here a size from damaged metadata) does not stop the
// copy: it is left out and named on the result page, the others are written, and the ticks stay
// as the user left them.
TEST_F(SaveControllerTest, AFileLargerThanAllTheFreeSpaceIsLeftOutAndNamed) {
    const std::filesystem::path image = dir_.path() / "blank.img";
    std::ofstream(image, std::ios::binary) << std::string(4096, 'k');
    source_.volume.device = std::make_unique<CImageFileDevice>(image.string());
    ASSERT_TRUE(source_.volume.device->Open());
    std::vector<std::unique_ptr<IFileProperties>> files;
    files.push_back(CRAWFileProperties::MakeFile("small.bin", 0, 10));
    files.push_back(DeletedFile("huge.bin", uint64_t{1} << 62));
    files.push_back(CRAWFileProperties::MakeFile("other.bin", 1, 20));
    GiveFiles(std::move(files), true);
    ASSERT_TRUE(fileSelect_.GoNext());
    const SelectionStatistics before = fileSelect_.Statistics();
    ASSERT_EQ(before.checkedFiles, 3u);
    save_.SetPath((dir_.path() / "out").string());
    ASSERT_TRUE(save_.GoNext());
    EXPECT_TRUE(host_.warnings.empty());
    EXPECT_EQ(host_.Current(), kPageSaveResult);
    EXPECT_EQ(save_.GetSelectedCount(), 3u);
    EXPECT_EQ(save_.GetRecoveredCount(), 2u);
    EXPECT_EQ(save_.GetFailures(), std::vector<std::string>{"volume/huge.bin: no space left"});
    ASSERT_EQ(save_.GetNameCount(), 1u);
    const std::filesystem::path made = save_.GetName(0);
    EXPECT_EQ(std::filesystem::file_size(made / "small.bin"), 10u);
    EXPECT_EQ(std::filesystem::file_size(made / "other.bin"), 20u);
    EXPECT_FALSE(std::filesystem::exists(made / "huge.bin"));
    const SelectionStatistics after = fileSelect_.Statistics();
    EXPECT_EQ(after.checkedFiles, before.checkedFiles);
    EXPECT_EQ(after.checkedSize, before.checkedSize);

    CSaveResultPage page(result_, save_, nullptr);
    page.OnShow();
    EXPECT_EQ(page.ResultLine()->text(), "Some files are recovered successfully.");
    EXPECT_EQ(page.CountLine()->text(), "Files need to recover: 3, total recovered files: 2.");
    EXPECT_EQ(page.FailuresLine()->text(), "Files not recovered: 1");
    ASSERT_EQ(page.Failures()->count(), 1);
    EXPECT_EQ(page.Failures()->item(0)->text(), "volume/huge.bin: no space left");
}

// When every checked file is too large alone, nothing is written and each one is named.
TEST_F(SaveControllerTest, OnlyFilesTooLargeAloneAreNamedAndNothingIsWritten) {
    std::vector<std::unique_ptr<IFileProperties>> files;
    files.push_back(DeletedFile("a.bin", uint64_t{1} << 62));
    files.push_back(DeletedFile("b.bin", uint64_t{1} << 61));
    GiveFiles(std::move(files), true);
    ASSERT_TRUE(fileSelect_.GoNext());
    save_.SetPath((dir_.path() / "out").string());
    ASSERT_TRUE(save_.GoNext());
    EXPECT_EQ(save_.GetSelectedCount(), 2u);
    EXPECT_EQ(save_.GetRecoveredCount(), 0u);
    EXPECT_EQ(save_.GetFailures().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out"));
    EXPECT_EQ(fileSelect_.Statistics().checkedFiles, 2u);
}

// A copy the user stops is reported as stopped, not as saved: how many files were written, and
// the one cut short, which stays as far as it was written.
TEST_F(SaveControllerTest, ACancelledCopySaysSoAndNamesTheIncompleteFile) {
    const std::filesystem::path image = dir_.path() / "blank.img";
    std::ofstream(image, std::ios::binary) << std::string(4096, 'k');
    source_.volume.device = std::make_unique<CImageFileDevice>(image.string());
    ASSERT_TRUE(source_.volume.device->Open());
    std::vector<std::unique_ptr<IFileProperties>> files;
    files.push_back(CRAWFileProperties::MakeFile("one.bin", 0, 10));
    files.push_back(CRAWFileProperties::MakeFile("two.bin", 1, 10));
    GiveFiles(std::move(files), true);
    ASSERT_TRUE(fileSelect_.GoNext());
    host_.recoverCallback.cancelAtBytes = 20;  // while the second file is written
    save_.SetPath((dir_.path() / "out").string());
    ASSERT_TRUE(save_.GoNext());
    EXPECT_TRUE(save_.WasCancelled());
    EXPECT_EQ(save_.GetRecoveredCount(), 1u);
    ASSERT_EQ(save_.GetNameCount(), 1u);
    const std::filesystem::path incomplete = save_.GetCancelledFile();
    EXPECT_EQ(incomplete.parent_path(), std::filesystem::path(save_.GetName(0)));
    EXPECT_TRUE(std::filesystem::exists(incomplete));

    CSaveResultPage page(result_, save_, nullptr);
    page.OnShow();
    EXPECT_EQ(page.SubtitleLine()->text(), "Saving was cancelled");
    EXPECT_EQ(page.ResultLine()->text(), "The recovery was cancelled. Files copied before it stopped: 1");
    EXPECT_FALSE(page.IncompleteLine()->isHidden());
    EXPECT_EQ(page.IncompleteLine()->text(), "Stopped while writing this file, kept incomplete: " +
                                                 QString::fromStdString(incomplete.string()));

    // The next copy, run to its end, is reported as saved again.
    host_.recoverCallback = {};
    ASSERT_TRUE(save_.GoNext());
    EXPECT_FALSE(save_.WasCancelled());
    page.OnShow();
    EXPECT_EQ(page.SubtitleLine()->text(), "Saving is completed");
    EXPECT_EQ(page.ResultLine()->text(), "All files are recovered successfully.");
    EXPECT_TRUE(page.IncompleteLine()->isHidden());
}

}  // namespace
}  // namespace keldrin::ui
