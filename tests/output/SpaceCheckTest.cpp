#include <gtest/gtest.h>

#include <vector>

#include "engine/output/SpaceCheck.h"
#include "tests/model/TestTree.h"

namespace keldrin::output {
namespace {

using test::AddFile;
using test::AddFolder;
using test::AddVolume;
using test::CheckOf;

// Only the checked files larger than all the free space are left out; the folders and the
// statistics follow, so the check after it sees what is still to be written.
TEST(SpaceCheck, FilesLargerThanTheFreeSpaceAreLeftOut) {
    TreeOwner<CFileSystemNode> volume(AddVolume(nullptr));
    CFileNode* folder = AddFolder(volume.get());
    CFileNode* huge = AddFile(folder, 5000);
    CFileNode* fits = AddFile(folder, 1000);
    CFileNode* exact = AddFile(volume.get(), 2000);
    CFileNode* unchecked = AddFile(volume.get(), 9000);
    volume->ToggleCheck(folder, false);
    volume->ToggleCheck(exact, false);
    volume->RecomputeStatistics();
    ASSERT_EQ(volume->GetStatistics().checkedSize, 8000u);

    const std::vector<FileFailure> skipped = UncheckFilesLargerThan(volume.get(), 2000);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].node, huge);
    EXPECT_EQ(skipped[0].reason, FailureReason::kNoSpace);
    EXPECT_EQ(FailureText(skipped[0]), "no space left");
    EXPECT_EQ(CheckOf(huge), kUnchecked);
    EXPECT_EQ(CheckOf(fits), kChecked);
    EXPECT_EQ(CheckOf(exact), kChecked);
    EXPECT_EQ(CheckOf(unchecked), kUnchecked);
    EXPECT_EQ(CheckOf(folder), kPartlyChecked);
    EXPECT_EQ(volume->GetStatistics().checkedFiles, 2u);
    EXPECT_EQ(volume->GetStatistics().checkedSize, 3000u);
    EXPECT_TRUE(UncheckFilesLargerThan(volume.get(), 2000).empty());
}

}  // namespace
}  // namespace keldrin::output
