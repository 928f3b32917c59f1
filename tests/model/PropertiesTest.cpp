#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/model/MyFileProperties.h"

namespace keldrin {
namespace {

TEST(MyFileProperties, RecordIsCopiedWhole) {
    MyFileRecord record;
    record.SetName("Lost Folders");
    record.size = 5;
    record.attributes = kAttrFolder;
    record.creationTime = 7;
    record.state = kStateTemp;
    record.checkState = kPartlyChecked;
    record.mark = 0x12345678;
    record.typeCode = 0x1C7;
    CMyFileProperties p(record);
    EXPECT_STREQ(p.GetName(), "Lost Folders");
    EXPECT_EQ(p.GetNameLength(), 12u);
    EXPECT_EQ(p.GetFileSize(), 5u);
    EXPECT_EQ(p.GetCreationTime(), 7u);
    EXPECT_EQ(p.GetState(), kStateTemp);
    EXPECT_EQ(p.GetCheckState(), kPartlyChecked);
    EXPECT_EQ(p.GetTypeCode(), 0x1C7u);
    EXPECT_EQ(p.GetPropertiesKind(), kPropertiesMy);
    EXPECT_EQ(p.GetDataRunList(), nullptr);
    EXPECT_EQ(p.SetMark(9), 0x12345678u);
    EXPECT_EQ(p.GetMark(), 9u);
}

TEST(MyFileProperties, NamesAreCutToTheBufferOnACharacterBoundary) {
    MyFileRecord record;
    // 129 two-byte characters: 258 bytes fit, the 259th would split a character.
    std::string umlauts;
    for (int i = 0; i < 130; ++i) umlauts += "ä";
    record.SetName(umlauts);
    EXPECT_EQ(record.nameLength, 258u);
    EXPECT_EQ(std::string(record.name), umlauts.substr(0, 258));

    // A record filled without a terminating zero and a wrong length is made consistent.
    std::memset(record.name, 'a', sizeof(record.name));
    record.nameLength = 1000;
    CMyFileProperties p(record);
    EXPECT_EQ(p.GetNameLength(), 259u);
    EXPECT_EQ(std::string(p.GetName()), std::string(259, 'a'));
}

}  // namespace
}  // namespace keldrin
