#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/TimeText.h"
#include "cli/TreeListing.h"
#include "engine/model/FileTree.h"
#include "engine/model/MyFileProperties.h"

namespace keldrin::cli {
namespace {

CFileNode* Add(CFileNode* parent, const char* name, bool folder, uint64_t size = 0, uint8_t state = 0,
               uint64_t mtime = 0) {
    MyFileRecord r;
    r.SetName(name);
    r.attributes = folder ? kAttrFolder : 0;
    r.size = size;
    r.state = state;
    r.modificationTime = mtime;
    r.typeCode = kTypeCodeFileSystem;
    CFileNode* node = CreateFileNode();
    node->SetProperties(new CMyFileProperties(r));
    parent->AddChild(node);
    return node;
}

TEST(TreeListing, DepthFirstInByteOrderWithEscapedNames) {
    TreeOwner<CFileSystemNode> root(CreateRootNode());
    CFileNode* docs = Add(root.get(), "docs", true);
    Add(docs, "b.txt", false, 7, kStateDeleted, 133537608000000000);  // 2024-03-01T10:00:00Z
    Add(docs, "a.txt", false, 5);
    Add(root.get(), "Zeta", false, 1, kStateDeleted | kStateLost);
    Add(root.get(), "evil/..\nname", false, 2, kStateTemp);
    std::ostringstream out;
    EXPECT_EQ(PrintTree(root.get(), ListingFormat::kTsv, out), 5u);
    EXPECT_EQ(out.str(),
              "DL\t1\t-\tZeta\n"
              "-\t-\t-\tdocs/\n"
              "-\t5\t-\tdocs/a.txt\n"
              "D\t7\t2024-03-01T10:00:00Z\tdocs/b.txt\n"
              "T\t2\t-\tevil\\x2f..\\x0aname\n");
}

// Body rows for the timeline tools: "|" in a name cannot split a row, deleted names say so,
// folders carry no closing "/", read-only files lose their write bits, times in seconds.
TEST(TreeListing, BodyfileRows) {
    TreeOwner<CFileSystemNode> root(CreateRootNode());
    CFileNode* docs = Add(root.get(), "docs", true, 0, kStateDeleted);
    CFileNode* file = Add(docs, "a|b.txt", false, 7, kStateDeleted, 133537608000000000);
    (void)file;
    MyFileRecord r;
    r.SetName("ro\\n");
    r.attributes = kAttrReadOnly;
    r.size = 3;
    r.typeCode = kTypeCodeFileSystem;
    r.accessTime = 116444736000000000 + 10000000;  // one second past 1970
    CFileNode* node = CreateFileNode();
    node->SetProperties(new CMyFileProperties(r));
    root->AddChild(node);
    std::ostringstream out;
    EXPECT_EQ(PrintTree(root.get(), ListingFormat::kBodyfile, out), 3u);
    EXPECT_EQ(out.str(),
              "0|/docs (deleted)|0|-/drwxrwxrwx|0|0|0|0|0|0|0\n"
              "0|/docs/a\\x7cb.txt (deleted)|0|-/rrwxrwxrwx|0|0|7|0|1709287200|0|0\n"
              "0|/ro\\x5cn|0|r/rr-xr-xr-x|0|0|3|1|0|0|0\n");
}

TEST(TreeListing, PathsFollowTheDepthAcrossSubtreesAndDamage) {
    TreeOwner<CFileSystemNode> root(CreateRootNode());
    CFileNode* a = Add(root.get(), "a", true);
    CFileNode* b = Add(a, "b", true);
    Add(Add(b, "c", true), "deep.txt", false, 1);
    Add(a, "d.txt", false, 2);
    // A damaged tree: a file holding a node, and a node without properties hiding its subtree.
    Add(Add(root.get(), "file", false, 3), "inside", false, 4);
    CFileNode* bare = CreateFileNode();
    root->AddChild(bare);
    Add(bare, "unseen", false, 5);
    Add(root.get(), "z\\last", false, 6);
    std::ostringstream out;
    EXPECT_EQ(PrintTree(root.get(), ListingFormat::kTsv, out), 8u);
    EXPECT_EQ(out.str(),
              "-\t-\t-\ta/\n"
              "-\t-\t-\ta/b/\n"
              "-\t-\t-\ta/b/c/\n"
              "-\t1\t-\ta/b/c/deep.txt\n"
              "-\t2\t-\ta/d.txt\n"
              "-\t3\t-\tfile\n"
              "-\t4\t-\tfile/inside\n"
              "-\t6\t-\tz\\x5clast\n");
}

void ExpectTwoThreadsWriteWhatOneWrites(const CFileNode* root, uint64_t expectedLines, const char* tree) {
    for (ListingFormat format : {ListingFormat::kTsv, ListingFormat::kJson}) {
        std::ostringstream one, two;
        EXPECT_EQ(PrintTree(root, format, one, 1), expectedLines) << tree;
        EXPECT_EQ(PrintTree(root, format, two, 2), expectedLines) << tree;
        EXPECT_TRUE(two.str() == one.str()) << tree;
    }
}

// Pieces formatted on two threads come out as one thread writes them. Nesting opens the pieces
// several levels deep, around damage; a wide top leaves a big folder one piece, streamed while
// the pieces after it wait.
TEST(TreeListing, TwoThreadsWriteWhatOneWrites) {
    TreeOwner<CFileSystemNode> nested(CreateRootNode());
    for (int d = 0; d < 3; ++d) {
        CFileNode* top = Add(nested.get(), ("top" + std::to_string(d)).c_str(), true);
        for (int e = 0; e < 5; ++e) {
            CFileNode* mid = Add(top, ("mid" + std::to_string(e)).c_str(), true);
            for (int f = 0; f < 7; ++f) Add(mid, ("f" + std::to_string(f)).c_str(), false, 10 * f + e);
            Add(Add(mid, "file", false, 1), "under a file", false, 2);
            CFileNode* bare = CreateFileNode();
            mid->AddChild(bare);
            Add(bare, "unseen", false, 3);
        }
    }
    Add(nested.get(), "zz last", false, 9);
    ExpectTwoThreadsWriteWhatOneWrites(nested.get(), 3 + 3 * 5 * (1 + 7 + 2) + 1, "nested");

    TreeOwner<CFileSystemNode> wide(CreateRootNode());
    for (int i = 0; i < 70; ++i) Add(wide.get(), ("top file " + std::to_string(i)).c_str(), false, i);
    CFileNode* big = Add(wide.get(), "big", true);
    for (int i = 0; i < 30000; ++i)  // more than a megabyte of lines
        Add(big, ("a rather long name of a file, number " + std::to_string(i)).c_str(), false, i,
            kStateDeleted);
    Add(wide.get(), "zz last", false, 9);
    ExpectTwoThreadsWriteWhatOneWrites(wide.get(), 70 + 1 + 30000 + 1, "wide");
}

TEST(TreeListing, ByteOrderPastLongCommonStartsAndTiesInSiblingOrder) {
    TreeOwner<CFileSystemNode> root(CreateRootNode());
    for (const char* name : {"\xc3\xa9t\xc3\xa9", "abcdefgh2", "abcdefgh1", "abcdefgh", "abc", "B"})
        Add(root.get(), name, false, 1);
    Add(root.get(), "same", false, 2);
    Add(root.get(), "same", false, 3);  // listed first: AddChild puts it before its twin
    std::ostringstream out;
    PrintTree(root.get(), ListingFormat::kTsv, out);
    EXPECT_EQ(out.str(),
              "-\t1\t-\tB\n"
              "-\t1\t-\tabc\n"
              "-\t1\t-\tabcdefgh\n"
              "-\t1\t-\tabcdefgh1\n"
              "-\t1\t-\tabcdefgh2\n"
              "-\t3\t-\tsame\n"
              "-\t2\t-\tsame\n"
              "-\t1\t-\t\xc3\xa9t\xc3\xa9\n");
}

// Folders come from readers in name order, reversed, or mixed: each lists in byte order, twins
// in sibling order (the one added last first). The size tells twins apart.
TEST(TreeListing, SiblingsInOrderReversedOrMixed) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> added;
        const char* expected;  // name and size of each line
    };
    const Case cases[] = {
        {"added in order", {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}, "a1 b2 c3 d4"},
        {"added reversed", {{"d", 4}, {"c", 3}, {"b", 2}, {"a", 1}}, "a1 b2 c3 d4"},
        {"in order with twins", {{"a", 1}, {"b", 2}, {"b", 3}, {"c", 4}}, "a1 b3 b2 c4"},
        {"reversed with twins", {{"c", 4}, {"b", 3}, {"b", 2}, {"a", 1}}, "a1 b2 b3 c4"},
        {"mixed", {{"b", 2}, {"d", 4}, {"a", 1}, {"c", 3}}, "a1 b2 c3 d4"},
    };
    for (const Case& c : cases) {
        TreeOwner<CFileSystemNode> root(CreateRootNode());
        for (const auto& [name, size] : c.added) Add(root.get(), name, false, static_cast<uint64_t>(size));
        std::ostringstream out;
        PrintTree(root.get(), ListingFormat::kTsv, out, 1);
        std::string lines;
        std::istringstream in(out.str());
        for (std::string state, size, time, path; in >> state >> size >> time >> path;)
            lines += (lines.empty() ? "" : " ") + path + size;
        EXPECT_EQ(lines, c.expected) << c.what;
    }
}

TEST(TreeListing, JsonLinesCarryTheSameFields) {
    TreeOwner<CFileSystemNode> root(CreateRootNode());
    Add(root.get(), "q\"uote\x01", false, 3, kStateDeleted, 116444736000000001);
    std::ostringstream out;
    PrintTree(root.get(), ListingFormat::kJson, out);
    EXPECT_EQ(out.str(),
              "{\"state\":\"D\",\"size\":3,\"mtime\":\"1970-01-01T00:00:00.0000001Z\","
              "\"path\":\"q\\\"uote\\\\x01\",\"folder\":false,\"attributes\":0,\"created\":null,"
              "\"modified\":\"1970-01-01T00:00:00.0000001Z\",\"accessed\":null,\"extents\":[]}\n");
}

// C1 controls (U+0080..U+009F, C2 80..C2 9F in UTF-8) act on a terminal as C0 ones do; the
// characters around them, U+00A0 and other two-byte ones, pass.
TEST(TreeListing, C1ControlsAreEscapedLikeC0Ones) {
    struct Case {
        const char* name;
        const char* tsvPath;
        const char* json;  // JsonString of the name itself
    } cases[] = {
        {"a\u0085b", "a\\xc2\\x85b", "\"a\\u0085b\""},
        {"\u0080\u009f", "\\xc2\\x80\\xc2\\x9f", "\"\\u0080\\u009f\""},
        {"csi\u009b31m", "csi\\xc2\\x9b31m", "\"csi\\u009b31m\""},
        {"\u00a0\u00e9\u0100", "\u00a0\u00e9\u0100", "\"\u00a0\u00e9\u0100\""},
        {"\x01\u0085", "\\x01\\xc2\\x85", "\"\\u0001\\u0085\""},
        {"cut\xc2", "cut\xc2", "\"cut\xc2\""},  // a lone lead byte at the end is no control
    };
    for (const Case& c : cases) {
        TreeOwner<CFileSystemNode> root(CreateRootNode());
        Add(root.get(), c.name, false, 1);
        std::ostringstream tsv, json;
        PrintTree(root.get(), ListingFormat::kTsv, tsv);
        PrintTree(root.get(), ListingFormat::kJson, json);
        EXPECT_EQ(tsv.str(), std::string("-\t1\t-\t") + c.tsvPath + "\n") << c.tsvPath;
        EXPECT_EQ(EscapeName(c.name), c.tsvPath);
        // The JSON path holds the same escapes, their backslashes doubled.
        EXPECT_NE(json.str().find("\"path\":" + JsonString(c.tsvPath)), std::string::npos) << json.str();
        EXPECT_EQ(JsonString(c.name), c.json) << c.tsvPath;
    }
}

TEST(TreeListing, StatesAndTimes) {
    struct Case {
        uint8_t state;
        const char* letters;
    } states[] = {{0, "-"},
                  {kStateDeleted, "D"},
                  {kStateCrossLink | kStateDeleted, "DX"},
                  {kStateTemp | kStateLost, "LT"},
                  {kStateSizeCapped, "S"},
                  {kStateSizeCapped | kStateDeleted, "DS"},
                  {kStateRawFolder, "-"}};
    for (const Case& c : states) EXPECT_EQ(StateLetters(c.state), c.letters);
    EXPECT_EQ(FileTimeToIso(0), "-");
    EXPECT_EQ(FileTimeToIso(116444736000000000), "1970-01-01T00:00:00Z");
    EXPECT_EQ(FileTimeToIso(116444736000000001), "1970-01-01T00:00:00.0000001Z");
    EXPECT_EQ(FileTimeToIso(1), "1601-01-01T00:00:00.0000001Z");
    EXPECT_EQ(FileTimeToIso(~uint64_t{0}).front(), '@');
}

}  // namespace
}  // namespace keldrin::cli
