// Files whose bytes the writer reads again from their MFT records: resident values and the $EFS
// stream of encrypted files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/ntfs/NTFSFileProperties.h"
#include "engine/output/FileRecoverWriter.h"
#include "engine/output/OutputFile.h"
#include "tests/ntfs/NtfsBuilders.h"
#include "tests/output/OutputFixtures.h"
#include "tests/support/TestFiles.h"

namespace keldrin::output {
namespace {

using keldrin::testing::ScopedTempDir;

using keldrin::testing::CountingCallback;
using keldrin::testing::FilesBelow;
using keldrin::testing::ReadFile;
using ntfs::test::Bytes;
using ntfs::test::DataAttribute;
using ntfs::test::MemoryDevice;
using ntfs::test::ResidentAttribute;
using ntfs::test::UserRecord;

// Every record in these tests sits at this sector. AddFile stores it as each file's recordSector,
// which is where the writer reads the record again.
constexpr int64_t kRecordSector = 100;

// Byte i is seed + 7i + (i >> 8), cut to 8 bits. With seed 3, bytes 0, 1 and 256 are 3, 10 and 4.
// The i >> 8 term makes each 256-byte block differ from the one before, so a copy that is
// misplaced by a whole block fails the comparison.
Bytes Pattern(size_t size, uint8_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return b;
}

// Each test builds its own device, volume root and temporary output folder, and all three are
// released when the test ends.
struct NtfsFixture {
    MemoryDevice device{4000};
    TreeOwner<CFileSystemNode> root{CreateFileSystemNode()};
    ScopedTempDir dir;

    NtfsFixture() { root->SetVolumeLocation(0, 8); }

    // Builds a checked NTFS file node from a record and hangs it directly under the root.
    // streamCharacters is nonzero only for named streams.
    CFileNode* AddFile(const std::string& name, uint64_t size, uint16_t attributes, const StoredRunList& runs,
                       uint8_t streamCharacters = 0) {
        NTFSPropertiesRecord record;
        record.name = name;
        record.streamCharacters = streamCharacters;
        record.checkState = kChecked;
        record.size = size;
        record.attributes = attributes;
        record.recordSector = kRecordSector;
        // The stored runs are rebuilt from the given list's raw bytes, size and resident offset
        // rather than taken as the list object itself.
        record.storedRuns =
            StoredRunList::FromBytes(runs.GetBytes(), runs.GetSize(), runs.GetResidentOffset());
        CFileNode* node = CreateFileNode();
        node->SetProperties(CNTFSFileProperties::InitFromRecord(record).release());
        root->AddChild(node);
        return node;
    }
};

TEST(NtfsRecordCopy, AResidentValueIsReadAgainFromItsRecord) {
    NtfsFixture f;
    const Bytes value = Pattern(700, 3);
    // The run list below names only the record sector plus 0x140 and no data clusters, so the 700
    // bytes can come only from the record written here.
    f.device.Write(kRecordSector,
                   UserRecord(40, {.name = u"small.txt"}).Add(ResidentAttribute(0x80, value)).Build());
    CFileNode* node =
        f.AddFile("small.txt", 700, 0x20, StoredRunList::FromExtents({{kRecordSector, 1}}, 0x140));
    const std::string path = (f.dir.path() / "small.txt").string();
    ASSERT_EQ(CreateNewFile(path), 0);
    CountingCallback callback;
    CFileRecoverWriter writer(&callback, &f.device);
    ASSERT_EQ(writer.RecoverFile(node, path), kOutcomeSuccess);
    EXPECT_EQ(ReadFile(path), std::string(value.begin(), value.end()));
    EXPECT_EQ(callback.bytes, 700u);
    EXPECT_EQ(callback.files, 1u);
}

TEST(NtfsRecordCopy, NamedStreamsAreWrittenBesideTheirFileAfterTheOtherFiles) {
    // Record 40 holds the file's own value and two resident streams; "x_y" is another file of
    // the folder, which keeps its name although the stream "x:y" comes first in the walk.
    NtfsFixture f;
    const Bytes own = Pattern(40, 1);
    const Bytes stream = Pattern(30, 2);
    const Bytes other = Pattern(20, 3);
    f.device.Write(kRecordSector, UserRecord(40, {.name = u"x"})
                                      .Add(ResidentAttribute(0x80, own))
                                      .Add(ResidentAttribute(0x80, other, u"z"))
                                      .Add(ResidentAttribute(0x80, stream, u"y"))
                                      .Build());
    const StoredRunList resident = StoredRunList::FromExtents({{kRecordSector, 1}}, 0x140);
    // The plain file "x_y" has no runs and size 0, so it must come out empty under its own name.
    f.AddFile("x_y", 0, 0x20, {});
    f.AddFile("x", own.size(), 0x20, resident);
    f.AddFile("x:z", other.size(), 0x20, resident, 1);
    f.AddFile("x:y", stream.size(), 0x20, resident, 1);
    // This check confirms that the stream "x:y" is met before the file "x_y" in the walk. Without
    // that order the name clash below would not be exercised.
    ASSERT_STREQ(f.root->GetFirstChild()->GetProperties()->GetName(), "x:y");

    CountingCallback callback;
    CFileRecoverWriter writer(&callback, &f.device);
    ASSERT_EQ(writer.RecoverFolder(f.root.get(), f.dir.path().string()), kOutcomeSuccess);
    // "x:y" would map to the taken name "x_y", so it gets the suffix "_000". "x:z" has no clash
    // and becomes "x_z". The four files match the four counted by the callback.
    EXPECT_EQ(FilesBelow(f.dir.path()), (std::vector<std::string>{"x", "x_y", "x_y_000", "x_z"}));
    EXPECT_EQ(ReadFile(f.dir.path() / "x"), std::string(own.begin(), own.end()));
    EXPECT_EQ(ReadFile(f.dir.path() / "x_y"), "");
    EXPECT_EQ(ReadFile(f.dir.path() / "x_y_000"), std::string(stream.begin(), stream.end()));
    EXPECT_EQ(ReadFile(f.dir.path() / "x_z"), std::string(other.begin(), other.end()));
    EXPECT_EQ(callback.files, 4u);
}

TEST(NtfsRecordCopy, AResidentValueWhoseRecordIsGoneFails) {
    NtfsFixture f;  // nothing written at the record sector
    CFileNode* node =
        f.AddFile("gone.txt", 10, 0x20, StoredRunList::FromExtents({{kRecordSector, 1}}, 0x140));
    const std::string path = (f.dir.path() / "gone.txt").string();
    // No callback is given here. A missing record must still end in kOutcomeFailure.
    CFileRecoverWriter writer(nullptr, &f.device);
    EXPECT_EQ(writer.RecoverFile(node, path), kOutcomeFailure);
}

TEST(NtfsRecordCopy, AnEncryptedFileBecomesItsRawImportStream) {
    NtfsFixture f;
    Bytes efs = Pattern(64, 9);
    const uint32_t efsLength = 64;
    // The first four bytes of the $EFS value hold its own length, 64, in host byte order.
    std::memcpy(efs.data(), &efsLength, 4);
    const Bytes cipher = Pattern(4096, 77);
    // The cipher text is placed at sector 50 * 8, where the extent {50, 1} is read given the
    // root's volume location of (0, 8).
    f.device.Write(50 * 8, cipher);
    f.device.Write(kRecordSector, UserRecord(41, {.name = u"secret.bin", .fileAttributes = 0x4020})
                                      .Add(DataAttribute({{50, 1}}, 1000, 0, 0x4000))
                                      .Add(ResidentAttribute(0x100, efs, u"$EFS"))
                                      .Build());
    CFileNode* node =
        f.AddFile("secret.bin", 1000, kAttrEncrypted | kAttrArchive, StoredRunList::FromExtents({{50, 1}}));
    const std::string path = (f.dir.path() / "secret.bin").string();
    ASSERT_EQ(CreateNewFile(path), 0);
    CountingCallback callback;
    CFileRecoverWriter writer(&callback, &f.device);
    ASSERT_EQ(writer.RecoverFile(node, path), kOutcomeSuccess);

    // The copy counts whole sectors of cipher text, then gives the rounding back.
    EXPECT_EQ(callback.peakBytes, 1024u);
    // 1000 bytes take two 512-byte sectors, which is 1024. Giving back 1024 - 1000 = 24 leaves the
    // reported 1000.
    EXPECT_EQ(callback.subtracted, 24u);
    EXPECT_EQ(callback.bytes, 1000u);
    EXPECT_FALSE(std::filesystem::exists(path));  // the intermediate form is removed
    EXPECT_EQ(writer.LastWrittenPath(), path + ".EFS");
    const std::string stream = ReadFile(path + ".EFS");
    // The expected stream is 66 leading bytes, the 64-byte $EFS value, 42 bytes, a 512-byte block
    // and then 1024 bytes of cipher text, 1708 in all.
    ASSERT_EQ(stream.size(), 66u + 64 + 42 + 512 + 1024);
    EXPECT_EQ(stream.compare(66, 64, std::string(efs.begin(), efs.end())), 0);
    const size_t block = 66 + 64 + 42;
    uint32_t carried = 0;
    // The block starts at 66 + 64 + 42 = 172, and its four bytes at offset 28 must carry the true
    // size 1000, not the rounded 1024.
    std::memcpy(&carried, stream.data() + block + 28, 4);
    EXPECT_EQ(carried, 1000u);
    EXPECT_EQ(stream.compare(block + 512, 1024, std::string(cipher.begin(), cipher.begin() + 1024)), 0);
}

}  // namespace
}  // namespace keldrin::output
