// Sizes, counts and dates as the chosen language writes them, and whole volume names in the folder
// tree's tips.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/model/FileTime.h"
#include "engine/model/FileTree.h"
#include "engine/model/MyFileProperties.h"
#include "shared/ScanSettings.h"
#include "ui/controller/FileCells.h"
#include "ui/controller/Format.h"
#include "ui/pages/CFolderTreeModel.h"

namespace keldrin::ui {
namespace {

using platform::kEnglish;
using platform::kGerman;

// Checks how sizes, sector counts, plain counts and dates are written in English and in German,
// that list cells and counts without a language argument follow the language held in the shared
// scan settings, and that the folder tree model shows a volume's record name with its display name
// in parentheses. LanguageScope swaps that shared language for one block and puts the old value
// back when it is destroyed, so tests that change it leave the settings as they found them. The
// constants are byte multiples in steps of 1024.
constexpr int64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024, kTiB = kGiB * 1024;

// Sets the window's language for one test and puts the previous one back.
class LanguageScope {
  public:
    // The previous language is read in the initializer list, before the body overwrites it, so the
    // destructor has the old value to restore.
    explicit LanguageScope(int language) : saved_(GetScanSettings().language) {
        GetScanSettings().language = language;
    }
    ~LanguageScope() { GetScanSettings().language = saved_; }
    // Copying is deleted so that no second object can restore the saved language a second time or
    // out of order.
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

  private:
    int saved_;
};

TEST(LocaleFormat, SizesAndCountsInEnglishAndGerman) {
    struct Case {
        int64_t bytes;
        const char* englishSize;
        const char* germanSize;
        const char* germanRunning;
    };
    const Case cases[] = {
        {0, "0.00 KB", "0,00 KB", "0 Byte"},
        {-5, "0.00 KB", "0,00 KB", "-5 Byte"},
        {1023, "1.00 KB", "1,00 KB", "1.023 Byte"},
        {kMiB - 1, "1024.00 KB", "1.024,00 KB", "1.024,00 KB"},
        {238300000000, "221.93 GB", "221,93 GB", "221,93 GB"},
        {kTiB * 1500, "1500.00 TB", "1.500,00 TB", "1.536.000,00 GB"},
        {std::numeric_limits<int64_t>::max(), "8388608.00 TB", "8.388.608,00 TB", "8.589.934.592,00 GB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatSize(c.bytes, kEnglish), c.englishSize) << c.bytes;
        EXPECT_EQ(FormatSize(c.bytes, kGerman), c.germanSize) << c.bytes;
        EXPECT_EQ(FormatRunningTotal(c.bytes, kGerman), c.germanRunning) << c.bytes;
    }
    // At 512 bytes a sector, 465149168 sectors are 238,156,374,016 bytes, and 238,156,374,016 /
    // 2^30 is 221.80 GB.
    EXPECT_EQ(FormatSectors(465149168, kGerman), "221,80 GB");
    // The largest sector count gives the same text as the largest byte count, so the
    // sector-to-byte step neither wraps nor turns negative.
    EXPECT_EQ(FormatSectors(std::numeric_limits<int64_t>::max(), kGerman), "8.388.608,00 TB");

    struct Count {
        int64_t value;
        const char* english;
        const char* german;
    };
    // English writes counts with no grouping. German groups thousands with dots, and this holds
    // after a minus sign and up to the 32-bit maximum.
    const Count counts[] = {{0, "0", "0"},
                            {999, "999", "999"},
                            {1000, "1000", "1.000"},
                            {-1234, "-1234", "-1.234"},
                            {123456, "123456", "123.456"},
                            {4294967295, "4294967295", "4.294.967.295"}};
    for (const Count& c : counts) {
        EXPECT_EQ(FormatCount(c.value, kEnglish), c.english);
        EXPECT_EQ(FormatCount(c.value, kGerman), c.german);
    }
}

TEST(LocaleFormat, DatesInEnglishAndGerman) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char* english;
        const char* german;
    };
    // English leaves month, day and time fields unpadded. German puts the day first and pads every
    // field to two digits.
    const Case cases[] = {
        {2024, 3, 1, 10, 0, 0, "2024-3-1 10:0:0", "01.03.2024 10:00:00"},
        {1999, 12, 31, 23, 59, 59, "1999-12-31 23:59:59", "31.12.1999 23:59:59"},
        {1601, 1, 1, 0, 0, 0, "1601-1-1 0:0:0", "01.01.1601 00:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, kEnglish), c.english);
        EXPECT_EQ(FormatDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, kGerman), c.german);
    }
}

// The list's cells and the running texts take the language of the settings.
TEST(LocaleFormat, TheWindowFollowsTheChosenLanguage) {
    uint64_t march = 0;
    // The converted time comes back through the out parameter. The assertion stops the test before
    // a failed conversion could leave march at zero.
    ASSERT_TRUE(CivilToFileTime(2024, 3, 1, 9, 5, 7, march));
    MyFileRecord record;
    record.SetName("Bericht.docx");
    // 5 MiB / 2 is 2,621,440 bytes, which the size column shows as 2.50 or 2,50 MB.
    record.size = 5 * kMiB / 2;
    record.modificationTime = march;
    record.typeCode = kTypeCodeFileSystem;
    const CMyFileProperties file(record);
    {
        // Language 1 is shown to map to kGerman. The inner block ends this scope before the
        // English checks begin.
        LanguageScope german(1);
        EXPECT_EQ(DisplayLanguage(), kGerman);
        EXPECT_EQ(CellText(&file, kColumnSize), "2,50 MB");
        EXPECT_EQ(CellText(&file, kColumnModified), "01.03.2024 09:05:07");
        // With no language argument, FormatCount takes the language from the settings.
        EXPECT_EQ(FormatCount(12345), "12.345");
    }
    // This scope lasts to the end of the test, and its destructor then restores the language saved
    // before the test.
    LanguageScope english(0);
    EXPECT_EQ(DisplayLanguage(), kEnglish);
    EXPECT_EQ(CellText(&file, kColumnSize), "2.50 MB");
    EXPECT_EQ(CellText(&file, kColumnModified), "2024-3-1 9:5:7");
    EXPECT_EQ(FormatCount(12345), "12345");
}

TEST(LocaleFormat, AVolumesTipInTheFolderTreeGivesItsWholeName) {
    // Only top is held by a TreeOwner. The volume is attached beneath it with AddChild.
    TreeOwner<CFileSystemNode> top(CreateFileSystemNode());
    MyFileRecord record;
    record.SetName("Root");
    record.attributes = kAttrFolder;
    record.typeCode = kTypeCodeFileSystem;
    top->SetProperties(new CMyFileProperties(record));
    CFileSystemNode* volume = CreateFileSystemNode();
    // The record name already holds a German-style size, and the display name is long, so the
    // expected text checks that both appear whole.
    record.SetName("1 NTFS 931,51 GB Seagate Expansion Desk Partition 2");
    volume->SetProperties(new CMyFileProperties(record));
    volume->SetDisplayName("Fotos und Dokumente aus dem Urlaub");
    top->AddChild(volume);

    // With top as the root, the model's top-level rows are top's children, so the single volume
    // gives exactly one row.
    CFolderTreeModel model(nullptr);
    model.SetRoot(top.get());
    ASSERT_EQ(model.rowCount({}), 1);
    const QModelIndex index = model.index(0, 0, {});
    const QString whole = QString::fromUtf8(
        "1 NTFS 931,51 GB Seagate Expansion Desk Partition 2 (Fotos und Dokumente aus dem Urlaub)");
    // The display text and the tooltip are the same full string: the record name, then the display
    // name in parentheses.
    EXPECT_EQ(model.data(index, Qt::DisplayRole).toString(), whole);
    EXPECT_EQ(model.data(index, Qt::ToolTipRole).toString(), whole);
}

}  // namespace
}  // namespace keldrin::ui
