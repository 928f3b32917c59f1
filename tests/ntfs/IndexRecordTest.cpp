#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/ntfs/IndexRecord.h"
#include "engine/ntfs/NtfsLayout.h"
#include "tests/ntfs/NtfsBuilders.h"

namespace keldrin::ntfs {
namespace {

using test::Bytes;
using test::FileNameSpec;

constexpr uint64_t kParent = 0x0004000000000023ull;  // folder 35, sequence 4

Bytes Entry(const FileNameSpec& key, uint16_t flags = 0) {
    const Bytes k = test::FileNameValue(key);
    Bytes e((index_entry::kKey + k.size() + 7) & ~size_t{7});
    test::Put64(e, index_entry::kFileReference, 0x0001000000000040ull);
    test::Put16(e, index_entry::kLength, static_cast<uint16_t>(e.size()));
    test::Put16(e, index_entry::kKeyLength, static_cast<uint16_t>(k.size()));
    test::Put16(e, index_entry::kFlags, flags);
    std::copy(k.begin(), k.end(), e.begin() + index_entry::kKey);
    return e;
}

Bytes LastEntry() {
    Bytes e(index_entry::kHeaderSize);
    test::Put16(e, index_entry::kLength, index_entry::kHeaderSize);
    test::Put16(e, index_entry::kFlags, kIndexEntryLast);
    return e;
}

Bytes Node(const std::vector<Bytes>& entries) {
    Bytes n;
    for (const Bytes& e : entries) n.insert(n.end(), e.begin(), e.end());
    const Bytes last = LastEntry();
    n.insert(n.end(), last.begin(), last.end());
    return n;
}

// Where the node header and the first entry of the INDX records below lie.
constexpr size_t kNode = index_record::kNodeHeader;
constexpr size_t kEntriesOffset = 40;  // from the node header, after the array
constexpr size_t kFirstEntry = kNode + kEntriesOffset;

// A 4096-byte INDX record in its on-disk form.
Bytes Indx(const std::vector<Bytes>& entries) {
    Bytes r(4096);
    test::Put32(r, multi_sector::kSignature, index_record::kIndxSignature);
    test::Put16(r, multi_sector::kArrayOffset, index_record::kArrayOffset);
    test::Put16(r, multi_sector::kArrayCount, 9);
    test::Put64(r, index_record::kVcn, 7);
    const Bytes node = Node(entries);
    std::copy(node.begin(), node.end(), r.begin() + kFirstEntry);
    test::Put32(r, kNode + index_node::kEntriesOffset, kEntriesOffset);
    test::Put32(r, kNode + index_node::kIndexLength, static_cast<uint32_t>(kEntriesOffset + node.size()));
    test::Put32(r, kNode + index_node::kAllocatedSize, 4096 - kNode);
    test::ProtectStrides(r, index_record::kArrayOffset, 8, 0x0707);
    return r;
}

const std::vector<Bytes> kTwoFiles = {
    Entry({.parent = kParent, .name = u"a.txt", .allocatedSize = 8, .dataSize = 8}),
    Entry({.parent = kParent, .name = u"b.txt"})};

TEST(IndexRecord, EntriesOfOneFolderNameItsParent) {
    Bytes r = Indx(kTwoFiles);
    const Bytes disk = r;
    EXPECT_TRUE(IsValidIndexRecord(r));
    EXPECT_EQ(IndexRecordParent(r), 35);
    EXPECT_EQ(r, disk);

    Bytes empty = Indx({});
    EXPECT_TRUE(IsValidIndexRecord(empty));
    EXPECT_EQ(IndexRecordParent(empty), -1);
}

TEST(IndexRecord, RulesRejectTheRecord) {
    struct Case {
        const char* what;
        std::vector<Bytes> entries;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"two parents", {Entry({.parent = kParent}), Entry({.parent = 36})}, [](Bytes&) {}},
        {"same folder, other sequence",
         {Entry({.parent = kParent}), Entry({.parent = 0x0005000000000023ull})},
         [](Bytes&) {}},
        {"allocated size below data size",
         {Entry({.parent = kParent, .allocatedSize = 4, .dataSize = 5})},
         [](Bytes&) {}},
        {"magic", kTwoFiles, [](Bytes& r) { r[0] = 'X'; }},
        {"fix-up mismatch", kTwoFiles, [](Bytes& r) { r[2046] ^= 1; }},
        {"count disagrees with the allocated size", kTwoFiles,
         [](Bytes& r) { test::Put32(r, kNode + index_node::kAllocatedSize, 2048 - kNode); }},
        {"allocated past the buffer", kTwoFiles,
         [](Bytes& r) { test::Put32(r, kNode + index_node::kAllocatedSize, 4096); }},
        {"in use past allocated", kTwoFiles,
         [](Bytes& r) { test::Put32(r, kNode + index_node::kIndexLength, 4073); }},
        {"array offset below 40", kTwoFiles,
         [](Bytes& r) { test::Put16(r, multi_sector::kArrayOffset, 38); }},
        {"entry longer than the index", kTwoFiles,
         [](Bytes& r) { test::Put16(r, kFirstEntry + index_entry::kLength, 2000); }},
        {"key too short for a file name", kTwoFiles,
         [](Bytes& r) { test::Put16(r, kFirstEntry + index_entry::kKeyLength, 40); }},
        {"short buffer", kTwoFiles, [](Bytes& r) { r.resize(2048); }},
    };
    for (const Case& c : cases) {
        Bytes r = Indx(c.entries);
        c.spoil(r);
        const Bytes before = r;
        EXPECT_FALSE(IsValidIndexRecord(r)) << c.what;
        EXPECT_EQ(IndexRecordParent(r), -1) << c.what;
        EXPECT_EQ(r, before) << c.what;
    }
}

TEST(IndexRecord, IndexRootParentFromAResidentRoot) {
    auto root = [](const Bytes& node, uint32_t indexLengthSlack) {
        constexpr size_t kRootNode = index_root::kNodeHeader;
        Bytes value(kRootNode + index_node::kSize + node.size());
        test::Put32(value, index_root::kIndexedType, 0x30);
        test::Put32(value, index_root::kIndexRecordSize, 4096);
        test::Put32(value, kRootNode + index_node::kEntriesOffset, index_node::kSize);
        test::Put32(value, kRootNode + index_node::kIndexLength,
                    static_cast<uint32_t>(index_node::kSize + node.size() + indexLengthSlack));
        test::Put32(value, kRootNode + index_node::kAllocatedSize,
                    static_cast<uint32_t>(index_node::kSize + node.size()));
        std::copy(node.begin(), node.end(), value.begin() + kRootNode + index_node::kSize);
        return test::ResidentAttribute(0x90, value, u"$I30");
    };
    const Bytes agree = root(Node(kTwoFiles), 0);
    EXPECT_EQ(IndexRootParent(Attribute(agree, 0)), 35);
    const Bytes disagree = root(Node({Entry({.parent = kParent}), Entry({.parent = 5})}), 0);
    EXPECT_EQ(IndexRootParent(Attribute(disagree, 0)), -1);
    const Bytes pastValue = root(Node(kTwoFiles), 8);
    EXPECT_EQ(IndexRootParent(Attribute(pastValue, 0)), -1);
    const Bytes none = root(Node({}), 0);
    EXPECT_EQ(IndexRootParent(Attribute(none, 0)), -1);
}

TEST(IndexRecord, WalkerGivesTheLastEntryAndStopsAtDamage) {
    const Bytes node = Node(kTwoFiles);
    IndexEntryWalker walker(node);
    IndexEntry e;
    std::vector<uint16_t> flags;
    while (walker.Next(e)) flags.push_back(e.flags);
    EXPECT_FALSE(walker.Failed());
    EXPECT_EQ(flags, (std::vector<uint16_t>{0, 0, kIndexEntryLast}));

    Bytes cut = node;
    cut.resize(kTwoFiles[0].size() + 8);
    IndexEntryWalker damaged(cut);
    ASSERT_TRUE(damaged.Next(e));
    EXPECT_EQ(e.fileReference, 0x0001000000000040ull);
    FileName key;
    ASSERT_TRUE(ReadFileNameValue(e.key, key));
    EXPECT_EQ(key.name, "a.txt");
    EXPECT_FALSE(damaged.Next(e));
    EXPECT_TRUE(damaged.Failed());
}

}  // namespace
}  // namespace keldrin::ntfs
