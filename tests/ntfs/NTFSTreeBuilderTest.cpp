#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/devices/Volume.h"
#include "engine/model/FileProperties.h"
#include "engine/model/FileTree.h"
#include "engine/model/SmallBlockPool.h"
#include "engine/model/TreeWalk.h"
#include "engine/ntfs/NTFSFileProperties.h"
#include "engine/ntfs/NTFSTreeBuilder.h"
#include "shared/TypeFilter.h"
#include "tests/ntfs/NtfsBuilders.h"

namespace keldrin::ntfs {
namespace {

using test::Bytes;
using test::FakeLayout;
using test::FakeVolume;
using test::FileSpec;
using test::RecordBuilder;
using test::Ref;
using test::UserRecord;

// Records the phases and cancels once a given phase has seen enough progress.
class ScriptedCallback : public IDIRBuildCallback {
  public:
    struct Phase {
        std::string text;
        int64_t total;
    };
    std::vector<Phase> phases;
    std::string cancelIn;
    int64_t cancelAfter = 0;  // steps or positions in that phase

    int BeginPhase(const char* text, int64_t total) override {
        phases.push_back({text, total});
        progress_ = 0;
        return IsCancelled();
    }
    int Step(int64_t count) override {
        progress_ += count;
        return IsCancelled();
    }
    int SetPosition(int64_t position) override {
        progress_ = position;
        return IsCancelled();
    }
    int Finish() override { return IsCancelled(); }
    int IsCancelled() override {
        const bool now = !phases.empty() && phases.back().text == cancelIn && progress_ >= cancelAfter;
        return now ? kCancelled : kGoOn;
    }

  private:
    int64_t progress_ = 0;
};

TreeOwner<CFileSystemNode> Build(FakeVolume& volume, IDIRBuildCallback* callback = nullptr,
                                 int language = 0) {
    CNTFSTreeBuilder builder(language);
    return builder.BuildTree(volume.layout().firstSector, &volume.device(), callback);
}

CFileNode* Child(const CFileNode* folder, std::string_view name) {
    for (CFileNode* c = folder ? folder->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
        if (c->GetProperties()->GetName() == name) return c;
    return nullptr;
}

std::vector<std::string> Names(const CFileNode* folder) {
    std::vector<std::string> names;
    for (CFileNode* c = folder->GetFirstChild(); c; c = c->GetNextSibling())
        names.emplace_back(c->GetProperties()->GetName());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(NTFSTreeBuilder, BuildsTheVolumeUnderItsFileSystemNode) {
    FakeVolume v({.firstSector = 64, .deviceSectors = 8192});
    v.Put(64, UserRecord(64, {.name = u"Docs", .folder = true}));
    v.Put(65, UserRecord(65, {.name = u"a.txt", .parent = 64, .residentBytes = 10}));
    v.Put(66, UserRecord(66, {.name = u"top.txt", .residentBytes = 0}));
    ScriptedCallback callback;
    TreeOwner<CFileSystemNode> root = Build(v, &callback);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetFileSystemType(), kFsNtfs);
    EXPECT_EQ(root->GetVolumeLocation(), (VolumeLocation{64, 8}));
    EXPECT_STREQ(root->GetProperties()->GetName(), "1 NTFS");
    EXPECT_EQ(root->GetProperties()->GetAttributes(), kAttrFolder);
    EXPECT_STREQ(root->GetDisplayName(), "Fake Volume");
    EXPECT_EQ(Names(root.get()), (std::vector<std::string>{"Docs", "top.txt"}))
        << "metadata files are left out";
    CFileNode* a = Child(Child(root.get(), "Docs"), "a.txt");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetProperties()->GetFileSize(), 10u);
    EXPECT_EQ(a->GetBuilderRecord(), nullptr) << "the build records are gone";

    ASSERT_EQ(callback.phases.size(), 2u);
    EXPECT_EQ(callback.phases[0].text, "NTFS:Reading files");
    EXPECT_EQ(callback.phases[0].total, 2) << "128 records of 2 sectors: two 64 KiB chunks";
    EXPECT_EQ(callback.phases[1].text, "NTFS:Building directory tree");
    EXPECT_EQ(callback.phases[1].total, 3);

    ScriptedCallback german;
    EXPECT_TRUE(Build(v, &german, 1));
    ASSERT_EQ(german.phases.size(), 2u);
    EXPECT_EQ(german.phases[0].text, "NTFS: Lese Daten");
    EXPECT_EQ(german.phases[1].text, "NTFS: Erstelle Verzeichnissbaum");
}

TEST(NTFSTreeBuilder, DeletedFilesStayInTheirFolders) {
    FakeVolume v;
    v.Put(64, UserRecord(64, {.name = u"Docs", .folder = true}));
    v.Put(65, UserRecord(65, {.name = u"gone.txt", .parent = 64, .inUse = false}));
    v.Put(66, UserRecord(66, {.name = u"Old", .inUse = false, .folder = true}));
    v.Put(67, UserRecord(67, {.name = u"older.txt", .parent = 66, .inUse = false}));
    v.Put(68, UserRecord(68, {.name = u"kept.txt", .parent = 64}));
    TreeOwner<CFileSystemNode> root = Build(v);
    ASSERT_TRUE(root);
    CFileNode* docs = Child(root.get(), "Docs");
    ASSERT_TRUE(Child(docs, "gone.txt"));
    EXPECT_EQ(Child(docs, "gone.txt")->GetProperties()->GetState(), kStateDeleted);
    EXPECT_EQ(Child(docs, "kept.txt")->GetProperties()->GetState(), 0);
    CFileNode* old = Child(root.get(), "Old");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->GetProperties()->GetState(), kStateDeleted);
    ASSERT_TRUE(Child(old, "older.txt"));
    EXPECT_EQ(Child(old, "older.txt")->GetProperties()->GetState(), kStateDeleted);
}

TEST(NTFSTreeBuilder, ListsNamesWindowsForbids) {
    // ntfs-3g stores what Linux allows in POSIX names; "/" comes only from other writers. Every
    // one is a file to list, live or deleted, under the name as stored.
    const std::u16string_view names[] = {u"a:b.txt", u"q?.txt",        u"star*.txt",   u"lt<gt>.txt",
                                         u"quo\"te", u"pi|pe",         u"back\\slash", u"a/b",
                                         u"x:y:z",   u"plain name.txt"};
    const std::string expected[] = {"a:b.txt", "q?.txt",      "star*.txt", "lt<gt>.txt", "quo\"te",
                                    "pi|pe",   "back\\slash", "a/b",       "x:y:z",      "plain name.txt"};
    for (const bool inUse : {true, false}) {
        FakeVolume v;
        uint32_t number = 64;
        for (std::u16string_view name : names) {
            v.Put(number,
                  UserRecord(number, {.name = name, .inUse = inUse, .residentBytes = 4, .nameSpace = 0}));
            ++number;
        }
        TreeOwner<CFileSystemNode> root = Build(v);
        ASSERT_TRUE(root);
        std::vector<std::string> sorted(std::begin(expected), std::end(expected));
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Names(root.get()), sorted) << (inUse ? "live" : "deleted");
        for (const std::string& name : expected) {
            const CFileNode* file = Child(root.get(), name);
            ASSERT_TRUE(file) << name;
            EXPECT_EQ(file->GetProperties()->GetFileSize(), 4u) << name;
            EXPECT_EQ(file->GetProperties()->GetState(), inUse ? 0 : kStateDeleted) << name;
        }
    }
}

TEST(NTFSTreeBuilder, DeletedFileWithItsNameAndRunsInExtensionRecords) {
    // A sparse file of many runs: record 64 lists its name in record 65 and the rest of its
    // runs in record 66. Deleting it clears the in-use flags and counts the sequence numbers up;
    // ntfs-3g also takes the name out of record 65, leaving its bytes past the end marker.
    enum class Name { kKept, kTakenOut, kReusedByAnother, kOfAnEarlierLife };
    struct Case {
        const char* what;
        Name name;
        bool listed;
    } cases[] = {
        {"names left in place", Name::kKept, true},
        {"name taken out of the extension record", Name::kTakenOut, true},
        {"extension record reused by another file", Name::kReusedByAnother, false},
        {"extension record of the base record's earlier life", Name::kOfAnEarlierLife, false},
    };
    for (const Case& c : cases) {
        FakeVolume v;
        RecordBuilder base;
        base.Number(64).Sequence(2).Flags(0).AddStandardInformation(0x20).Add(test::ResidentAttribute(
            0x20,
            test::AttributeListValue({{0x10, Ref(64)}, {0x30, Ref(65)}, {0x80, Ref(64)}, {0x80, Ref(66)}})));
        base.Add(test::DataAttribute({{200, 2}, {-1, 2}}, 8 * 4096));
        v.Put(64, base);
        uint64_t owner = Ref(64, 1);
        uint16_t flags = 0;
        if (c.name == Name::kReusedByAnother) {
            owner = Ref(70, 1);
            flags = 1;
        } else if (c.name == Name::kOfAnEarlierLife) {
            owner = Ref(64, 7);
        }
        RecordBuilder names;
        names.Number(65).Sequence(2).Base(owner).Flags(flags).AddFileName(
            {.name = u"sparse.bin", .nameSpace = 0, .dataSize = 100});
        Bytes namesBytes = names.Build();
        if (c.name == Name::kTakenOut) test::RemoveAttributesKeepingSlack(namesBytes);
        v.Put(65, namesBytes);
        RecordBuilder runs;
        runs.Number(66)
            .Sequence(2)
            .Base(Ref(64, 1))
            .Flags(0)
            .Add(test::DataAttribute({{300, 1}, {-1, 2}, {310, 1}}, 0, 4));
        v.Put(66, runs);

        TreeOwner<CFileSystemNode> root = Build(v);
        const CFileNode* file = root ? Child(root.get(), "sparse.bin") : nullptr;
        ASSERT_EQ(file != nullptr, c.listed) << c.what;
        if (!file) continue;
        const IFileProperties* p = file->GetProperties();
        EXPECT_EQ(p->GetState(), kStateDeleted) << c.what;
        EXPECT_EQ(p->GetFileSize(), 8u * 4096) << c.what << ": the size of the piece at VCN 0";
        const auto list = p->GetDataRunList();
        ASSERT_TRUE(list) << c.what;
        const std::vector<Extent> expected = {
            {200, 2}, {kSparseStart, 2}, {300, 1}, {kSparseStart, 2}, {310, 1}};
        EXPECT_EQ(list->GetExtents(), expected) << c.what;
    }
}

TEST(NTFSTreeBuilder, NamedStreamsAreEntriesBesideTheirFiles) {
    FakeVolume v;
    const auto named = [](std::u16string_view name, size_t bytes) {
        return test::ResidentAttribute(0x80, Bytes(bytes, 0x33), name);
    };
    v.Put(64, UserRecord(64, {.name = u"ads.txt", .residentBytes = 5})
                  .Add(named(u"secret", 19))
                  .Add(test::NonResidentAttribute(0x80, {.pairs = {0x11, 0x03, 0x64, 0x00},
                                                         .lastVcn = 2,
                                                         .allocatedSize = 3 * 4096,
                                                         .dataSize = 10000,
                                                         .initializedSize = 10000,
                                                         .name = u"big"})));
    v.Put(65,
          UserRecord(65, {.name = u"gone.txt", .inUse = false, .residentBytes = 4}).Add(named(u"zone", 15)));
    v.Put(66, UserRecord(66, {.name = u"dir", .folder = true}).Add(named(u"fs", 14)));
    v.Put(67,
          UserRecord(67, {.name = u"a:b", .residentBytes = 1, .nameSpace = 0}).Add(named(u"str\u00F6m", 2)));
    v.Put(68, UserRecord(68, {.name = u"plain.txt", .residentBytes = 3}));
    TreeOwner<CFileSystemNode> root = Build(v);
    ASSERT_TRUE(root);
    EXPECT_EQ(Names(root.get()),
              (std::vector<std::string>{"a:b", "a:b:str\xC3\xB6m", "ads.txt", "ads.txt:big", "ads.txt:secret",
                                        "dir", "dir:fs", "gone.txt", "gone.txt:zone", "plain.txt"}));

    struct Case {
        std::string name;
        uint64_t size;
        uint8_t state;
        size_t streamAt;  // StreamNameOffset
    } cases[] = {
        {"ads.txt", 5, 0, 0},         {"ads.txt:secret", 19, 0, 8},
        {"ads.txt:big", 10000, 0, 8}, {"gone.txt:zone", 15, kStateDeleted, 9},
        {"dir:fs", 14, 0, 4},         {"a:b:str\xC3\xB6m", 2, 0, 4},
    };
    for (const Case& c : cases) {
        const CFileNode* node = Child(root.get(), c.name);
        ASSERT_TRUE(node) << c.name;
        const auto* p = static_cast<const CNTFSFileProperties*>(node->GetProperties());
        EXPECT_EQ(p->GetFileSize(), c.size) << c.name;
        EXPECT_EQ(p->GetState(), c.state) << c.name;
        EXPECT_EQ(p->IsStream(), c.streamAt != 0) << c.name;
        EXPECT_EQ(p->StreamNameOffset(), c.streamAt) << c.name;
        EXPECT_FALSE(IsFolder(p)) << c.name << ": a folder's stream is a file";
        EXPECT_EQ(p->GetRecordSector(),
                  static_cast<const CNTFSFileProperties*>(
                      Child(root.get(), c.name.substr(0, c.streamAt ? c.streamAt - 1 : c.name.size()))
                          ->GetProperties())
                      ->GetRecordSector())
            << c.name << ": the stream is read from its file's record";
    }
    const auto big = Child(root.get(), "ads.txt:big")->GetProperties()->GetDataRunList();
    ASSERT_TRUE(big);
    EXPECT_EQ(big->GetExtents(), (std::vector<Extent>{{100, 3}}));
    const auto secret = Child(root.get(), "ads.txt:secret")->GetProperties()->GetDataRunList();
    ASSERT_TRUE(secret && secret->IsResident());
    EXPECT_NE(secret->GetResidentOffset(),
              Child(root.get(), "ads.txt")->GetProperties()->GetDataRunList()->GetResidentOffset())
        << "each value where it lies in the record";
}

// Every Win32 or POSIX name of a record is an entry of its own in its folder, each with its own
// properties of the same record; DOS names are spellings of a Win32 one.
TEST(NTFSTreeBuilder, EveryNameOfARecordIsListed) {
    FakeVolume v;
    v.Put(80, UserRecord(80, {.name = u"many", .folder = true}));
    v.Put(81, UserRecord(81, {.name = u"Docs", .folder = true}));
    // Names in one record: Win32 with its DOS spelling in the root, a POSIX link in Docs.
    v.Put(90, UserRecord(90, {.name = u"a.txt", .residentBytes = 4})
                  .AddFileName({.name = u"A~1.TXT", .nameSpace = 2})
                  .AddFileName({.parent = Ref(81), .name = u"b.txt", .nameSpace = 0}));
    // Two POSIX names: each goes into the folder of its own $FILE_NAME.
    v.Put(91, UserRecord(91, {.name = u"c.txt", .residentBytes = 4, .nameSpace = 0})
                  .AddFileName({.parent = Ref(81), .name = u"d.txt", .nameSpace = 0}));
    v.Put(92, UserRecord(92, {.name = u"single.txt", .residentBytes = 4}));
    // 100 names in the extension records 65 to 74 of record 64, ten in each.
    std::vector<std::string> hundred;
    std::vector<std::u16string> names16;
    for (int i = 0; i < 100; ++i) {
        hundred.push_back("n" + std::to_string(i));
        names16.emplace_back(hundred.back().begin(), hundred.back().end());
    }
    RecordBuilder base;
    base.Number(64).AddStandardInformation(0x20).Add(
        test::ResidentAttribute(0x20, test::AttributeListValue({{0x10, Ref(64)},
                                                                {0x30, Ref(65)},
                                                                {0x30, Ref(66)},
                                                                {0x30, Ref(67)},
                                                                {0x30, Ref(68)},
                                                                {0x30, Ref(69)},
                                                                {0x30, Ref(70)},
                                                                {0x30, Ref(71)},
                                                                {0x30, Ref(72)},
                                                                {0x30, Ref(73)},
                                                                {0x30, Ref(74)},
                                                                {0x80, Ref(64)}})));
    base.Add(test::DataAttribute({{200, 2}}, 5000));
    v.Put(64, base);
    for (int r = 0; r < 10; ++r) {
        RecordBuilder names;
        names.Number(static_cast<uint32_t>(65 + r)).Base(Ref(64)).Flags(1);
        for (int i = 0; i < 10; ++i)
            names.AddFileName(
                {.parent = Ref(80), .name = names16[static_cast<size_t>(r * 10 + i)], .nameSpace = 0});
        v.Put(65 + r, names);
    }
    TreeOwner<CFileSystemNode> root = Build(v);
    ASSERT_TRUE(root);
    EXPECT_EQ(Names(root.get()), (std::vector<std::string>{"Docs", "a.txt", "c.txt", "many", "single.txt"}));
    EXPECT_EQ(Names(Child(root.get(), "Docs")), (std::vector<std::string>{"b.txt", "d.txt"}));
    std::sort(hundred.begin(), hundred.end());
    EXPECT_EQ(Names(Child(root.get(), "many")), hundred);

    struct Case {
        std::vector<std::pair<std::string, std::string>> names;  // folder, name
        uint64_t size;
    };
    Case many{{}, 5000};
    for (const std::string& n : hundred) many.names.emplace_back("many", n);
    const Case cases[] = {
        {{{"", "a.txt"}, {"Docs", "b.txt"}}, 4}, {{{"", "c.txt"}, {"Docs", "d.txt"}}, 4}, many};
    for (const Case& c : cases) {
        std::set<const IFileProperties*> distinct;
        const auto at = [&](const std::pair<std::string, std::string>& n) {
            const CFileNode* folder = n.first.empty() ? root.get() : Child(root.get(), n.first);
            const CFileNode* node = Child(folder, n.second);
            return node ? static_cast<const CNTFSFileProperties*>(node->GetProperties()) : nullptr;
        };
        const CNTFSFileProperties* first = at(c.names[0]);
        ASSERT_TRUE(first) << c.names[0].second;
        EXPECT_NE(first->GetLinkKey(), 0u);
        for (const auto& n : c.names) {
            const CNTFSFileProperties* p = at(n);
            ASSERT_TRUE(p) << n.second;
            EXPECT_EQ(p->GetLinkKey(), first->GetLinkKey()) << n.second;
            EXPECT_EQ(p->GetRecordSector(), first->GetRecordSector()) << n.second;
            EXPECT_EQ(p->GetFileSize(), c.size) << n.second;
            EXPECT_EQ(p->GetDataRunList()->GetExtents(), first->GetDataRunList()->GetExtents()) << n.second;
            distinct.insert(p);
        }
        EXPECT_EQ(distinct.size(), c.names.size()) << c.names[0].second;
    }
    EXPECT_EQ(Child(root.get(), "single.txt")->GetProperties()->GetLinkKey(), 0u);
}

TEST(NTFSTreeBuilder, UnreachableFilesGoToLostFiles1) {
    FakeVolume v;
    v.Put(64, UserRecord(64, {.name = u"zeroed.txt", .parent = 0}));
    v.Put(65, UserRecord(65, {.name = u"orphan.txt", .parent = Ref(60)}));  // record 60 is empty
    v.Put(66, UserRecord(66, {.name = u"A", .parent = Ref(67), .folder = true}));
    v.Put(67, UserRecord(67, {.name = u"B", .parent = Ref(66), .folder = true}));
    v.Put(68, UserRecord(68, {.name = u"in A.txt", .parent = Ref(66)}));
    TreeOwner<CFileSystemNode> root = Build(v);
    ASSERT_TRUE(root);
    CFileNode* lost = Child(root.get(), "LostFiles1");
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->GetProperties()->GetState(), kStateTemp);
    EXPECT_EQ(Names(root.get()), (std::vector<std::string>{"LostFiles1"}));
    // The cycle A <-> B is cut at one of them; the other and A's file hang below.
    ASSERT_EQ(Names(lost).size(), 3u);
    EXPECT_TRUE(Child(lost, "zeroed.txt") && Child(lost, "orphan.txt"));
    CFileNode* a = Child(lost, "A") ? Child(lost, "A") : Child(Child(lost, "B"), "A");
    ASSERT_TRUE(a);
    EXPECT_TRUE(Child(a, "in A.txt"));
}

TEST(NTFSTreeBuilder, ShowsTheWin32NameAndAProperParent) {
    FakeVolume v;
    v.Put(64, UserRecord(64, {.name = u"Docs", .folder = true}));
    // The builder's default name is Win32; these records start with a DOS name.
    RecordBuilder b(1024);
    b.Number(65)
        .AddStandardInformation(0x20)
        .AddFileName({.parent = 64, .name = u"LONGNA~1.TXT", .nameSpace = 2})
        .AddFileName({.parent = 64, .name = u"long name.txt", .nameSpace = 1});
    v.Put(65, b);
    RecordBuilder c(1024);
    c.Number(66)
        .AddStandardInformation(0x20)
        .AddFileName({.parent = 64, .name = u"OTHER~1.TXT", .nameSpace = 2})
        .AddFileName({.parent = 3, .name = u"other name.txt", .nameSpace = 1});
    v.Put(66, c);
    TreeOwner<CFileSystemNode> root = Build(v);
    ASSERT_TRUE(root);
    EXPECT_EQ(Names(Child(root.get(), "Docs")),
              (std::vector<std::string>{"long name.txt", "other name.txt"}));
}

TEST(NTFSTreeBuilder, TakesMftFromTheMirrorWhenItsRecordIsUnreadable) {
    FakeVolume v;
    v.Put(64, UserRecord(64, {.name = u"still here.txt"}));
    v.Overwrite(0, Bytes(1024, 0xEE));
    TreeOwner<CFileSystemNode> root = Build(v);
    ASSERT_TRUE(root);
    EXPECT_TRUE(Child(root.get(), "still here.txt"));
    EXPECT_STREQ(root->GetDisplayName(), "Fake Volume") << "the label of the mirror's $Volume";

    // Without the mirror's copy as well there is no $MFT to read.
    v.device().Write(v.ClusterSector(v.layout().mirrCluster), Bytes(1024, 0));
    EXPECT_FALSE(Build(v));
}

TEST(NTFSTreeBuilder, NoTreeWithoutUserFilesOrWithoutNtfs) {
    FakeVolume v;
    EXPECT_FALSE(Build(v)) << "metadata files only";

    FakeVolume damaged;
    damaged.Put(64, UserRecord(64, {.name = u"x.txt"}));
    damaged.device().Write(0, Bytes(512, 0));
    EXPECT_FALSE(Build(damaged)) << "no boot sector";

    CNTFSTreeBuilder builder(0);
    EXPECT_FALSE(builder.BuildTree(0, nullptr, nullptr));
    EXPECT_FALSE(builder.BuildTree(5000, &v.device(), nullptr)) << "a first sector past the device";
}

TEST(NTFSTreeBuilder, TypeFilterKeepsFoldersAndDropsOtherFiles) {
    SetTypeFilter({".doc"});
    FakeVolume v;
    v.Put(64, UserRecord(64, {.name = u"Pictures", .folder = true}));
    v.Put(65, UserRecord(65, {.name = u"cat.jpg", .parent = 64}));
    v.Put(66, UserRecord(66, {.name = u"readme"}));
    v.Put(67, UserRecord(67, {.name = u"letter.doc"}));
    TreeOwner<CFileSystemNode> root = Build(v);
    SetTypeFilter({});
    ASSERT_TRUE(root);
    EXPECT_EQ(Names(root.get()), (std::vector<std::string>{"Pictures", "letter.doc"}));
    EXPECT_FALSE(Child(root.get(), "Pictures")->GetFirstChild());
}

TEST(NTFSTreeBuilder, CancelGivesNullAndFreesEverything) {
    FakeVolume v({.mftRecords = 256, .deviceSectors = 8192});
    v.Put(0, v.MftRecord());
    v.Put(64, UserRecord(64, {.name = u"Docs", .folder = true}));
    for (uint32_t n = 65; n < 250; ++n)
        v.Put(n, UserRecord(n, {.name = u"f.txt", .parent = n % 2 ? 64u : 5u}));
    v.Put(250, UserRecord(250, {.name = u"lost.txt", .parent = 0}));
    v.Put(251, UserRecord(251, {.name = u"Lost folder", .parent = 0, .folder = true}));
    v.Put(252, UserRecord(252, {.name = u"in lost folder.txt", .parent = 251}));
    struct Case {
        const char* phase;
        int64_t after;
    } cases[] = {{"NTFS:Building directory tree", 0},
                 {"NTFS:Building directory tree", 100},
                 {"NTFS:Building directory tree", 186},  // the last record reached from the root
                 {"NTFS:Building directory tree", 187},  // among the lost files
                 {"NTFS:Reading files", 1}};
    for (const Case& c : cases) {
        const size_t liveBefore = TreePool().LiveBlocks();
        ScriptedCallback callback;
        callback.cancelIn = c.phase;
        callback.cancelAfter = c.after;
        EXPECT_FALSE(Build(v, &callback)) << c.phase << " " << c.after;
        EXPECT_EQ(TreePool().LiveBlocks(), liveBefore) << c.phase << " " << c.after;
    }
    ScriptedCallback callback;
    EXPECT_TRUE(Build(v, &callback));
    EXPECT_EQ(callback.phases[0].total, 4) << "256 records: four chunks";
    EXPECT_EQ(callback.phases[1].total, 189);
}

TEST(NTFSTreeBuilder, FileDataResidentOrInClusters) {
    FakeVolume v;
    RecordBuilder small = UserRecord(64, {.name = u"small.txt"});
    const size_t dataOffset = small.NextOffset();
    small.Add(test::ResidentAttribute(0x80, Bytes(123, 'x')));
    v.Put(64, small);
    v.Put(65, RecordBuilder(1024)
                  .Number(65)
                  .AddStandardInformation(0x20)
                  .AddFileName({.name = u"big.bin"})
                  .Add(test::DataAttribute({{300, 3}, {200, 1}}, 15000)));
    TreeOwner<CFileSystemNode> root = Build(v);
    ASSERT_TRUE(root);

    const auto* resident =
        static_cast<const CNTFSFileProperties*>(Child(root.get(), "small.txt")->GetProperties());
    EXPECT_EQ(resident->GetFileSize(), 123u);
    EXPECT_EQ(resident->GetRecordSector(), v.RecordSector(64));
    auto list = resident->GetDataRunList();
    ASSERT_TRUE(list && list->IsResident());
    EXPECT_EQ(list->GetResidentOffset(), dataOffset + 24);
    EXPECT_EQ(list->GetExtents(), (std::vector<Extent>{{static_cast<uint64_t>(v.RecordSector(64)), 1}}));

    const IFileProperties* big = Child(root.get(), "big.bin")->GetProperties();
    EXPECT_EQ(big->GetFileSize(), 15000u);
    EXPECT_EQ(big->GetDataRunList()->GetExtents(), (std::vector<Extent>{{300, 3}, {200, 1}}));
}

TEST(NTFSTreeBuilder, NegativeSizeBecomesTheAllocatedClusters) {
    FakeVolume v;
    v.Put(64, RecordBuilder(1024)
                  .Number(64)
                  .AddStandardInformation(0x20)
                  .AddFileName({.name = u"broken.bin"})
                  .Add(test::DataAttribute({{300, 3}}, -5)));
    TreeOwner<CFileSystemNode> root = Build(v);
    ASSERT_TRUE(root);
    EXPECT_EQ(Child(root.get(), "broken.bin")->GetProperties()->GetFileSize(), 3u * 8 * 512);
}

TEST(NTFSTreeBuilder, FileWithAnExtensionRecord) {
    FakeVolume v;
    // Record 70's data lives in extension record 71, which is no node of its own.
    v.Put(70, RecordBuilder(1024)
                  .Number(70)
                  .AddStandardInformation(0x20)
                  .Add(test::ResidentAttribute(
                      0x20, test::AttributeListValue(
                                {{0x10, Ref(70)}, {0x30, Ref(70)}, {0x80, Ref(71)}, {0x80, Ref(71)}})))
                  .AddFileName({.name = u"fragmented.bin"}));
    v.Put(71, RecordBuilder(1024)
                  .Number(71)
                  .Base(Ref(70))
                  .Add(test::DataAttribute({{400, 2}}, 40000))
                  .Add(test::DataAttribute({{450, 8}}, 0, 2)));
    TreeOwner<CFileSystemNode> root = Build(v);
    ASSERT_TRUE(root);
    EXPECT_EQ(Names(root.get()), (std::vector<std::string>{"fragmented.bin"}));
    const auto* p =
        static_cast<const CNTFSFileProperties*>(Child(root.get(), "fragmented.bin")->GetProperties());
    EXPECT_EQ(p->GetFileSize(), 40000u);
    EXPECT_EQ(p->GetDataRunList()->GetExtents(), (std::vector<Extent>{{400, 2}, {450, 8}}));
    ASSERT_EQ(p->GetExtensionRecords().size(), 1u);
    EXPECT_EQ(p->GetExtensionRecords()[0], (NTFSExtensionRecord{v.RecordSector(71), 71}));
}

TEST(NTFSTreeBuilder, FourKilobyteRecords) {
    // One cluster per record: the label is record 3 at three records past $MFT's own, and the
    // records are walked in their whole size.
    FakeVolume v({.clustersPerRecord = 1,
                  .mftCluster = 32,
                  .mftRecords = 80,
                  .deviceSectors = 8192,
                  .label = u"Big Records"});
    RecordBuilder far(4096);
    far.Number(70).AddStandardInformation(0x20).Add(test::ResidentAttribute(0x40, Bytes(1800)));
    far.Add(test::ResidentAttribute(0x40, Bytes(1800))).AddFileName({.name = u"late name.txt"});
    v.Put(70, far);
    TreeOwner<CFileSystemNode> root = Build(v);
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->GetDisplayName(), "Big Records");
    EXPECT_EQ(Names(root.get()), (std::vector<std::string>{"late name.txt"}))
        << "a name past the first 1024 bytes";
    EXPECT_EQ(
        static_cast<const CNTFSFileProperties*>(root->GetFirstChild()->GetProperties())->GetRecordSector(),
        v.RecordSector(70));
}

TEST(NTFSTreeBuilder, MftRunsPastTheDeviceAreNotRead) {
    FakeVolume v;
    v.Put(64, UserRecord(64, {.name = u"real.txt"}));
    // $MFT claims its own 128 records and then a terabyte-sized run far past the device.
    v.Put(0, v.MftRecord({{16, 32}, {100000, 0x7FFFFFFF}}, int64_t{1} << 40));
    ScriptedCallback callback;
    TreeOwner<CFileSystemNode> root = Build(v, &callback);
    ASSERT_TRUE(root);
    EXPECT_EQ(Names(root.get()), (std::vector<std::string>{"real.txt"}));
    EXPECT_EQ(callback.phases[0].total, 2);

    // A hundred runs over the same 32 clusters: never more is read than the device holds, 4096
    // sectors, which is 16 passes over the 128 records.
    v.Put(0, v.MftRecord(std::vector<test::Cluster>(100, {16, 32}), 100 * 128 * 1024));
    root = Build(v);
    ASSERT_TRUE(root);
    EXPECT_EQ(Names(root.get()).size(), 16u);
}

TEST(NTFSTreeBuilder, DamagedAttributeListsCannotMultiplyTheReading) {
    // 2000 records whose attribute lists all name every one of the 2048 records: followed for
    // each, that would be four million record reads.
    FakeVolume v({.mftRecords = 2048, .deviceSectors = 20000});
    constexpr int64_t kListCluster = 1200;
    Bytes list;
    for (int64_t n = 0; n < 2048; ++n) {
        const Bytes e = test::AttributeListValue({{0x80, Ref(n)}});
        list.insert(list.end(), e.begin(), e.end());
    }
    v.device().Write(v.ClusterSector(kListCluster), list);
    const Bytes listAttribute =
        test::NonResidentAttribute(0x20, {.pairs = EncodeMappingPairs({{kListCluster, 16}}),
                                          .lastVcn = 15,
                                          .allocatedSize = 256 * 1024,
                                          .dataSize = static_cast<int64_t>(list.size()),
                                          .initializedSize = static_cast<int64_t>(list.size())});
    for (uint32_t n = 40; n < 2040; ++n) {
        v.Put(n, RecordBuilder(1024)
                     .Number(n)
                     .AddStandardInformation(0x20)
                     .Add(listAttribute)
                     .AddFileName({.name = u"listed.bin"}));
    }
    TreeOwner<CFileSystemNode> root = Build(v);
    ASSERT_TRUE(root);
    EXPECT_EQ(Names(root.get()).size(), 2000u) << "every file is still shown, from its base record";
    EXPECT_LT(v.device().reads.size(), 100000u);
}

}  // namespace
}  // namespace keldrin::ntfs
