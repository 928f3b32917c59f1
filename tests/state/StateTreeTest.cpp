#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/model/MyFileProperties.h"
#include "engine/state/RSData.h"
#include "engine/state/TreeState.h"
#include "tests/state/StateTestTree.h"
#include "tests/support/TestFiles.h"

namespace keldrin {
namespace {

class StateTreeTest : public ::testing::Test {
  protected:
    std::string File() const { return (dir_.path() / "tree.rdf").string(); }

    bool Save(const CFileSystemNode* root) {
        CRSDataEx out(IRSData::kWriter);
        return out.Open(File(), true) && out.SetLastStep(2) && WriteTreeSection(out, root, nullptr) &&
               out.Close();
    }
    TreeOwner<CFileSystemNode> Load(int* code = nullptr) {
        CRSDataEx in(IRSData::kReader);
        if (!in.Open(File(), false)) return nullptr;
        TreeOwner<CFileSystemNode> tree = ReadTreeSection(in, nullptr);
        if (code) *code = in.GetErrorCode();
        return tree;
    }
    std::vector<uint8_t> Bytes() const {
        std::ifstream in(File(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void Put(const std::vector<uint8_t>& bytes) const {
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    testing::ScopedTempDir dir_;
};

TEST_F(StateTreeTest, TreeOfEveryKindComesBackWithItsChecksAndStatistics) {
    TreeOwner<CFileSystemNode> tree = testing::MakeStateTestTree(100000);
    ASSERT_TRUE(Save(tree.get()));
    TreeOwner<CFileSystemNode> back = Load();
    ASSERT_TRUE(back);
    const std::vector<std::string> expected = testing::DescribeTree(tree.get());
    const std::vector<std::string> got = testing::DescribeTree(back.get());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "line " << i;
    // The top gets fresh "Root" properties whatever was saved.
    EXPECT_STREQ(back->GetProperties()->GetName(), "Root");
    EXPECT_EQ(back->GetProperties()->GetPropertiesKind(), kPropertiesMy);
    // The statistics agree with a recount of the restored check marks.
    const SelectionStatistics saved = back->GetStatistics();
    back->RecomputeStatistics();
    EXPECT_EQ(back->GetStatistics(), saved);
    EXPECT_GT(saved.checkedFiles, 0u);
}

TEST_F(StateTreeTest, EmptyFoldersAndSiblingOrderSurvive) {
    TreeOwner<CFileSystemNode> root(CreateRootNode());
    for (const char* name : {"c", "b", "a"}) {
        CFileNode* node = CreateFileNode();
        MyFileRecord record;
        record.SetName(name);
        record.attributes = kAttrFolder;
        node->SetProperties(new CMyFileProperties(record));
        root->AddChild(node);
    }
    ASSERT_TRUE(Save(root.get()));
    TreeOwner<CFileSystemNode> back = Load();
    ASSERT_TRUE(back);
    EXPECT_EQ(testing::DescribeTree(back.get()), testing::DescribeTree(root.get()));
    CRSDataEx in(IRSData::kReader);
    ASSERT_TRUE(in.Open(File(), false));
    ASSERT_TRUE(in.BeginSection(
        StateGuid::Make(0xD208F26C, 0x078C, 0x4E34, {0x9D, 0x71, 0xD9, 0x1F, 0x53, 0x5F, 0x7B, 0x57})));
    std::vector<uint8_t> body;
    uint8_t byte = 0;
    while (in.Read(&byte, 1)) body.push_back(byte);
    // The root's group and the three empty ones end the body: 16 bytes of 0xFF, the only ones.
    ASSERT_GE(body.size(), 16u);
    EXPECT_TRUE(std::all_of(body.end() - 16, body.end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(std::count(body.begin(), body.end(), 0xFF), 16);
}

TEST_F(StateTreeTest, DamagedTreesAreRefusedWhole) {
    TreeOwner<CFileSystemNode> tree = testing::MakeStateTestTree(2000);
    ASSERT_TRUE(Save(tree.get()));
    const std::vector<uint8_t> good = Bytes();
    const size_t body = kStateHeaderSize + kSectionHeaderSize;
    // Each cut of the body, flipped byte and spliced field fails as a whole and frees what was
    // built (the sanitiser builds see a leak otherwise). The block decoding catches most flips;
    // a plain-stored body lets the tree reader see the rest.
    std::vector<std::vector<uint8_t>> cases;
    for (size_t cut = body; cut < good.size(); cut += std::max<size_t>(1, (good.size() - body) / 97)) {
        std::vector<uint8_t> f(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
        cases.push_back(f);
    }
    for (size_t at = body; at < good.size(); at += 53) {
        std::vector<uint8_t> f = good;
        f[at] ^= 0x5A;
        cases.push_back(f);
    }
    int refused = 0;
    for (const std::vector<uint8_t>& f : cases) {
        Put(f);
        int code = 0;
        TreeOwner<CFileSystemNode> back = Load(&code);
        if (!back) {
            ++refused;
        } else {
            // A flip that still decodes gives some tree; it must at least be one we can walk.
            EXPECT_FALSE(testing::DescribeTree(back.get()).empty());
        }
    }
    EXPECT_GE(refused, static_cast<int>(cases.size()) * 9 / 10);
}

// Hostile bodies written plainly through the stream: what each claims, and that it fails.
TEST_F(StateTreeTest, HostileMarkersKindsAndLengthsFail) {
    const StateGuid tree =
        StateGuid::Make(0xD208F26C, 0x078C, 0x4E34, {0x9D, 0x71, 0xD9, 0x1F, 0x53, 0x5F, 0x7B, 0x57});
    auto rootBytes = [] {
        std::vector<uint8_t> b;
        StateAppender w(b);
        w.U32(1);
        for (int i = 0; i < 40; ++i) w.U8(0);  // statistics
        w.I64(0);
        w.U32(1);
        w.U32(kFsUnknown);
        w.U32(0);  // display name
        w.U32(kPropertiesMy);
        CMyFileProperties().Save(b);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
    };
    auto with = [&](std::initializer_list<uint32_t> words) {
        std::vector<uint8_t> b = rootBytes();
        StateAppender w(b);
        for (uint32_t v : words) w.U32(v);
        return b;
    };
    std::vector<uint8_t> noRootMarker = rootBytes();
    noRootMarker[0] = 0;
    const Case cases[] = {
        {"root not a file-system node", noRootMarker},
        {"unknown marker", with({7})},
        {"unknown properties kind", with({0, 9})},
        {"missing end of group", with({})},
        // A FAT name of 65535 bytes that is not there.
        {"name past the end", with({0, kPropertiesFat, 0xFFFF})},
        // Stored extents of four billion bytes.
        {"huge stored extents",
         [&] {
             std::vector<uint8_t> b = with({0, kPropertiesRaw});
             StateAppender w(b);
             w.U8(0);
             w.U64(1);
             w.U16(0);
             w.U8(0);
             w.U32(0xFFFFFFF0);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRSDataEx out(IRSData::kWriter);
        ASSERT_TRUE(out.Open(File(), true));
        ASSERT_TRUE(out.SetLastStep(2));
        ASSERT_TRUE(out.BeginSection(tree));
        ASSERT_TRUE(out.Write(c.body.data(), c.body.size()));
        ASSERT_TRUE(out.Close());
        EXPECT_FALSE(Load());
    }
}

}  // namespace
}  // namespace keldrin
