// The database of a dynamic disk set built in memory: records put together from their blocks,
// private headers, the volumes of every kind found once across the disks' databases, members left
// out, disk records holding a GUID, and hostile databases that must end quickly and read nothing
// outside the disks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/devices/DynamicDiskLayout.h"
#include "engine/devices/LDMDataBase.h"
#include "engine/devices/LdmRecords.h"
#include "tests/dynamic/DynamicFixtures.h"

namespace keldrin {
namespace {

using test::DatabaseBuilder;
using test::SparseDisk;

// Identifiers of the three test disks; the first appears in a disk record as text, the other two
// as GUID bytes.
constexpr const char* kIdA = "6c7ca470-6934-4dfd-9269-c3102b9ae158";
constexpr const char* kIdB = "ce97d979-fabb-4e9b-b44c-7d9580ae1f53";
constexpr const char* kIdC = "d17c2c04-6afc-46c3-84b7-cdc2f3956c5c";

// Parses the hex digits into 16 bytes in text order; with mixed, the first three groups (4, 2 and
// 2 bytes) are byte-reversed, the mixed-endian form GUIDs are commonly stored in.
std::array<uint8_t, 16> GuidBytes(const std::string& text, bool mixed) {
    std::array<uint8_t, 16> g{};
    std::string hex;
    for (char c : text)
        if (c != '-') hex += c;
    for (size_t i = 0; i < 16; ++i)
        g[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    if (mixed) {
        std::swap(g[0], g[3]);
        std::swap(g[1], g[2]);
        std::swap(g[4], g[5]);
        std::swap(g[6], g[7]);
    }
    return g;
}

// Three disks and a database naming five volumes, one of each kind.
struct TestSet {
    std::vector<std::unique_ptr<SparseDisk>> disks;
    DatabaseBuilder db;

    // Spanned partitions are added out of volume-offset order (offset 500 before 0), so the
    // expected results require ordering by offset rather than by record.
    void StandardDatabase() {
        namespace rec = ldm::record;
        db.Add(rec::kDisk, test::DiskData(1, "Disk1", kIdA));
        // One GUID disk record in text byte order and one mixed; both disks are expected to be
        // matched to their private header's text id.
        db.Add(rec::kDiskGuid, test::DiskGuidData(2, "Disk2", GuidBytes(kIdB, false)));
        db.Add(rec::kDiskGuid, test::DiskGuidData(3, "Disk3", GuidBytes(kIdC, true)));
        db.Add(rec::kVolume, test::VolumeData({10, "Volume1", 3, 1, 1000}));
        db.Add(rec::kComponent, test::ComponentData(11, "Volume1-01", rec::kLayoutConcatenated, 1, 10));
        db.Add(rec::kPartition, test::PartitionData(12, "Disk1-01", 0, 0, 1000, 11, 1));
        db.Add(rec::kVolume, test::VolumeData({20, "Volume2", 3, 1, 1200}));
        db.Add(rec::kComponent, test::ComponentData(21, "Volume2-01", rec::kLayoutConcatenated, 2, 20));
        db.Add(rec::kPartition, test::PartitionData(23, "Disk2-01", 0, 500, 700, 21, 2));
        db.Add(rec::kPartition, test::PartitionData(22, "Disk1-02", 1000, 0, 500, 21, 1));
        db.Add(rec::kVolume, test::VolumeData({30, "Stripe1", 3, 1, 3072}));
        db.Add(rec::kComponent, test::ComponentData(31, "Stripe1-01", rec::kLayoutStriped, 3, 30));
        // c = 0, 1, 2 gives ids 32 to 34 on disks 3, 2, 1 with indexes 2, 1, 0, so the records
        // come in reverse column order.
        for (uint64_t c = 0; c < 3; ++c)
            db.Add(rec::kPartition, test::PartitionData(32 + c, "Stripe", 2000, 0, 1024, 31, 3 - c, 2 - c),
                   rec::kPartitionHasIndex);
        db.Add(rec::kVolume, test::VolumeData({40, "Mirror1", 3, 2, 800}));
        db.Add(rec::kComponent, test::ComponentData(41, "Mirror1-01", rec::kLayoutConcatenated, 1, 40));
        db.Add(rec::kComponent, test::ComponentData(42, "Mirror1-02", rec::kLayoutConcatenated, 1, 40));
        db.Add(rec::kPartition, test::PartitionData(43, "Disk1-03", 4000, 0, 800, 41, 1));
        db.Add(rec::kPartition, test::PartitionData(44, "Disk2-02", 4000, 0, 800, 42, 2));
        db.Add(rec::kVolume, test::VolumeData({50, "Raid1", 4, 1, 2048}));
        db.Add(rec::kComponent, test::ComponentData(51, "Raid1-01", rec::kLayoutRaid5, 3, 50));
        // RAID-5 columns in forward order: index c on disk c + 1, each starting at partition
        // sector 6000.
        for (uint64_t c = 0; c < 3; ++c)
            db.Add(rec::kPartition, test::PartitionData(52 + c, "Raid", 6000, 0, 1024, 51, c + 1, c),
                   rec::kPartitionHasIndex);
    }

    // Every disk carries the same database, as the disks of one group do.
    void MakeDisks(std::vector<test::DiskSpec> specs) {
        // The bytes are taken once, so records must all be added before MakeDisks.
        const std::vector<uint8_t> bytes = db.Bytes();
        for (size_t i = 0; i < specs.size(); ++i) {
            // Tags are 1-based positions in specs, so a pattern read back names its disk.
            disks.push_back(std::make_unique<SparseDisk>(specs[i].sectors, static_cast<uint32_t>(i + 1)));
            test::WriteDynamicDisk(*disks.back(), specs[i], bytes);
        }
    }
    void MakeDisks() { MakeDisks({{20000, kIdA}, {20000, kIdB}, {20000, kIdC}}); }

    // present lists disk positions handed to the reader, in that order; the count returned must
    // equal the records filled in.
    std::vector<DynamicVolumeRecord> Read(std::vector<size_t> present = {0, 1, 2}) {
        std::vector<IStorageDevice*> list;
        for (size_t i : present) list.push_back(disks[i].get());
        std::vector<DynamicVolumeRecord> out;
        CLDMDataBase database;
        const int count = database.ReadDynamicVolumes(list, out);
        EXPECT_EQ(count, static_cast<int>(out.size()));
        return out;
    }
};

const DynamicVolumeRecord* Find(const std::vector<DynamicVolumeRecord>& records, const std::string& name) {
    for (const DynamicVolumeRecord& r : records)
        if (r.volumeName == name) return &r;
    return nullptr;
}

// Decodes which disk tag and disk sector served one volume sector, meaningful only for sectors the
// fixture left unwritten; {0, -1} marks a failed read.
std::pair<uint32_t, int64_t> Where(IStorageDevice& device, int64_t position) {
    std::vector<uint8_t> sector(kSectorSize);
    if (!device.ReadSectors(sector.data(), position, 1)) return {0, -1};
    return test::PatternOf(sector.data());
}

// Every expected disk sector is 63, the default logical disk start, plus the partition start plus
// the offset inside the partition: Volume1's sector 999 is disk 1 sector 1062.
TEST(LdmDataBase, EveryKindFoundOnceAcrossTheDisksDatabases) {
    TestSet set;
    set.StandardDatabase();
    set.MakeDisks();
    const std::vector<DynamicVolumeRecord> volumes = set.Read();
    ASSERT_EQ(volumes.size(), 5u);
    struct Case {
        const char* name;
        const char* kind;
        int64_t size;
        int64_t position;  // a volume sector, and the disk (tag) and disk sector it lies at
        uint32_t tag;
        int64_t diskSector;
    } cases[] = {
        {"Volume1", "Simple", 1000, 999, 1, 63 + 999},
        {"Volume2", "Spanned", 1200, 500, 2, 63 + 0},         // the extent at volume offset 500 comes second
        {"Stripe1", "Striped", 3072, 130, 2, 63 + 2000 + 2},  // partition index 1 lies on disk 2
        // The last component of the database is the first plex: it is asked first.
        {"Mirror1", "Mirror", 800, 5, 2, 63 + 4000 + 5},
        {"Raid1", "RAID-5", 2048, 260, 3, 63 + 6000 + 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DynamicVolumeRecord* v = Find(volumes, c.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->kindName, c.kind);
        EXPECT_EQ(v->size, c.size);
        EXPECT_EQ(v->diskGroupName, "TestDg0");
        EXPECT_EQ(v->fileSystemType, kFsNtfs);  // partition type 0x07, nothing identified
        EXPECT_FALSE(v->memberMissing);
        EXPECT_FALSE(v->memberNotDynamic);
        EXPECT_EQ(Where(*v->device, c.position), (std::pair<uint32_t, int64_t>{c.tag, c.diskSector}));
    }
}

// The file system is what the volume's first sector holds, whatever the partition-type byte says.
TEST(LdmDataBase, TypeAndLabelComeFromTheVolumeItself) {
    // Reports FAT32 and label DATA; the factory below returns it only for a sector starting with
    // the marker text.
    class Named final : public IVolume {
      public:
        int GetFileSystemType() override { return kFsFat32; }
        int64_t GetTotalSectors() override { return 1000; }
        void GetVolumeLabel(char* buffer, size_t size) override { std::snprintf(buffer, size, "%s", "DATA"); }
    };
    TestSet set;
    set.StandardDatabase();
    set.MakeDisks();
    std::array<uint8_t, kSectorSize> boot{};
    std::memcpy(boot.data(), "FAT32-BOOT", 10);
    set.disks[0]->Write(63, boot.data(), boot.size());  // Volume1's first sector
    std::vector<IStorageDevice*> list{set.disks[0].get(), set.disks[1].get(), set.disks[2].get()};
    std::vector<DynamicVolumeRecord> out;
    // The factory receives each volume's device and first sector. Unlike the default-constructed
    // reader of the first test, which reports NTFS from type 0x07, this one reports unknown for
    // every volume the factory declines.
    CLDMDataBase database([](IStorageDevice* device, int64_t first) -> std::unique_ptr<IVolume> {
        std::array<uint8_t, kSectorSize> sector{};
        if (device->ReadSectors(sector.data(), first, 1) && std::memcmp(sector.data(), "FAT32-BOOT", 10) == 0)
            return std::make_unique<Named>();
        return nullptr;
    });
    database.ReadDynamicVolumes(list, out);
    ASSERT_EQ(out.size(), 5u);
    for (const DynamicVolumeRecord& v : out) {
        SCOPED_TRACE(v.volumeName);
        const bool fat = v.volumeName == "Volume1";
        EXPECT_EQ(v.fileSystemType, fat ? kFsFat32 : kFsUnknown);  // every record says 0x07
        EXPECT_EQ(v.label, fat ? "DATA" : "");
    }
}

// The cases show which volumes survive: one wholly on absent disks is dropped, one with a member
// left is listed and flagged, and Raid1 survives one absent disk but not two.
TEST(LdmDataBase, MissingMembers) {
    struct Case {
        const char* what;
        std::vector<size_t> present;
        std::vector<std::string> listed;   // in database order
        std::vector<std::string> missing;  // of those, with a member missing
    } cases[] = {
        {"disk 3 gone", {0, 1}, {"Volume1", "Volume2", "Stripe1", "Mirror1", "Raid1"}, {"Stripe1", "Raid1"}},
        {"disk 1 gone",
         {1, 2},
         {"Volume2", "Stripe1", "Mirror1", "Raid1"},
         {"Volume2", "Stripe1", "Mirror1", "Raid1"}},
        {"disks 2 and 3 gone",
         {0},
         {"Volume1", "Volume2", "Stripe1", "Mirror1"},
         {"Volume2", "Stripe1", "Mirror1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds fresh disks; only the positions in present reach the reader.
        TestSet set;
        set.StandardDatabase();
        set.MakeDisks();
        const std::vector<DynamicVolumeRecord> volumes = set.Read(c.present);
        std::vector<std::string> listed;
        std::vector<std::string> missing;
        for (const DynamicVolumeRecord& v : volumes) {
            listed.push_back(v.volumeName);
            if (v.memberMissing) missing.push_back(v.volumeName);
        }
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(missing, c.missing);
    }
}

// Disk 2 loses the type byte and boot signature but keeps its private header and database, so
// every volume with a member on it is flagged; Volume1 lies on disk 1 alone.
TEST(LdmDataBase, AMemberNoLongerMarkedDynamicIsStillReadButMarked) {
    TestSet set;
    set.StandardDatabase();
    test::DiskSpec unmarked{20000, kIdB};
    unmarked.marked = false;
    set.MakeDisks({{20000, kIdA}, unmarked, {20000, kIdC}});
    EXPECT_TRUE(CLDMDataBase::IsDynamicDisk(set.disks[0].get()));
    EXPECT_FALSE(CLDMDataBase::IsDynamicDisk(set.disks[1].get()));
    const std::vector<DynamicVolumeRecord> volumes = set.Read();
    ASSERT_EQ(volumes.size(), 5u);
    for (const DynamicVolumeRecord& v : volumes) {
        SCOPED_TRACE(v.volumeName);
        EXPECT_EQ(v.memberNotDynamic, v.volumeName != "Volume1");
        EXPECT_EQ(v.driveLetter, 0);
        EXPECT_FALSE(v.memberMissing);
    }
}

// Marks checked: a type 0x42 at byte 4 of the fourth MBR entry (446 + 48 + 4), or a GPT entry in
// sector 2 whose UTF-16 name at byte 56 is the metadata name. Once sectors 0 to 2 fail, every case
// reads as not dynamic.
TEST(LdmDataBase, DynamicMarks) {
    struct Case {
        const char* what;
        int64_t sector;
        size_t offset;
        std::vector<uint8_t> bytes;
        bool dynamic;
    };
    std::vector<uint8_t> metadataName;
    // Each character becomes two bytes, low byte then zero, the UTF-16LE form of ASCII text.
    for (char c : std::string(ldm::kGptMetadataName))
        metadataName.insert(metadataName.end(), {uint8_t(c), 0});
    std::vector<uint8_t> dataName;
    for (char c : std::string("LDM data partition")) dataName.insert(dataName.end(), {uint8_t(c), 0});
    const Case cases[] = {
        {"fourth MBR entry 0x42", 0, 446 + 3 * 16 + 4, {0x42}, true},
        {"MBR entry 0x07", 0, 446 + 4, {0x07}, false},
        {"GPT metadata partition first", 2, 56, metadataName, true},
        {"GPT data partition first", 2, 56, dataName, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SparseDisk disk(100, 1);
        std::vector<uint8_t> sector(kSectorSize, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), sector.begin() + static_cast<ptrdiff_t>(c.offset));
        const std::vector<uint8_t> zero(kSectorSize, 0);
        // Sectors 0 and 2 are zeroed so their pattern bytes cannot pass for a mark; the case
        // sector then overwrites one of them.
        disk.Write(0, zero.data(), zero.size());
        disk.Write(2, zero.data(), zero.size());
        disk.Write(c.sector, sector.data(), sector.size());
        EXPECT_EQ(CLDMDataBase::IsDynamicDisk(&disk), c.dynamic);
        disk.Fail(0, 3);
        EXPECT_FALSE(CLDMDataBase::IsDynamicDisk(&disk));
    }
}

// A header in the last sector, sector 6 or sector 2081 is found. The database read then starts at
// its configStart for 2048 sectors, fewer when the disk ends first: 10,000,000 - 9,999,000 - 2 =
// 998. With no records, ReadDynamicVolumes returns 0, so the read log shows whether the database
// was read.
TEST(LdmDataBase, PrivateHeaderPlacesAndDatabaseReadSize) {
    struct Case {
        const char* what;
        int64_t sectors;
        int64_t headAt;  // -1: none
        int64_t configStart;
        bool found;
        int64_t databaseSectors;
    } cases[] = {
        {"last sector", 20000, 19999, 17000, true, 2048},
        {"sector 6 only", 20000, 6, 17000, true, 2048},
        {"sector 2081 only", 20000, 2081, 17000, true, 2048},
        {"none", 20000, -1, 17000, false, 0},
        {"ten million sectors, start 3000 before the end", 10'000'000, 9'999'999, 9'997'000, true, 2048},
        {"ten million sectors, start 1000 before the end", 10'000'000, 9'999'999, 9'999'000, true, 998},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SparseDisk disk(c.sectors, 1);
        std::array<uint8_t, kSectorSize> zero{};
        // All three places are zeroed, so pattern bytes cannot pass for a header and only headAt
        // carries the magic.
        for (int64_t s : {int64_t{6}, int64_t{2081}, c.sectors - 1}) disk.Write(s, zero.data(), zero.size());
        if (c.headAt >= 0) {
            std::array<uint8_t, kSectorSize> head{};
            std::memcpy(head.data(), "PRIVHEAD", 8);
            std::memcpy(head.data() + ldm::privhead::kDiskId, kIdA, std::strlen(kIdA));
            for (int i = 0; i < 8; ++i)
                head[ldm::privhead::kConfigStart + 7 - i] = static_cast<uint8_t>(c.configStart >> (8 * i));
            disk.Write(c.headAt, head.data(), head.size());
        }
        CLDMDataBase database;
        PrivHead found;
        EXPECT_EQ(database.FindPrivHead(&disk, found), c.found);
        if (c.found) {
            EXPECT_EQ(found.diskId, kIdA);
            EXPECT_EQ(found.configStart, static_cast<uint64_t>(c.configStart));
        }
        std::vector<DynamicVolumeRecord> out;
        EXPECT_EQ(database.ReadDynamicVolumes({&disk}, out), 0);
        const auto reads = disk.Reads();
        const bool readDatabase =
            std::find(reads.begin(), reads.end(),
                      std::pair<int64_t, int64_t>{c.configStart, c.databaseSectors}) != reads.end();
        EXPECT_EQ(readDatabase, c.found);
    }
}

// Records of more than one block, their continuations in order, out of order, missing or short.
TEST(LdmRecords, ContinuationBlocks) {
    std::vector<uint8_t> data(200);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
    std::vector<uint8_t> long3(300, 0x5A);
    struct Case {
        const char* what;
        std::function<void(DatabaseBuilder&)> change;
        size_t kept;       // records gathered
        bool firstIntact;  // the 200-byte record among them, rebuilt byte for byte
    };
    // A record is kept only with every continuation present, of its own group and in order.
    // Swapping blocks 3 and 4 loses the second record. Setting byte 2 of the length to 0x40 turns
    // 200 into 16584, more than two blocks hold.
    const Case cases[] = {
        {"whole", [](DatabaseBuilder&) {}, 2, true},
        {"continuation gone", [](DatabaseBuilder& b) { b.List().erase(b.List().begin() + 1); }, 1, false},
        {"continuation of another group",
         [](DatabaseBuilder& b) { b.List()[1].bytes[ldm::vblk::kGroup + 3] = 0x77; }, 1, false},
        {"out of order", [](DatabaseBuilder& b) { std::swap(b.List()[3], b.List()[4]); }, 1, true},
        {"short", [](DatabaseBuilder& b) { b.List().erase(b.List().begin() + 4); }, 1, true},
        {"length past its blocks",
         [](DatabaseBuilder& b) { b.List()[0].bytes[ldm::vblk::kDataLength + 2] = 0x40; }, 1, false},
        {"unrelated blocks between",
         [](DatabaseBuilder& b) {
             // A default Block is all zeros, without the block magic; both records still gather
             // around two of them.
             DatabaseBuilder::Block zero;
             b.List().insert(b.List().begin() + 1, zero);
             b.List().insert(b.List().begin() + 3, zero);
         },
         2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DatabaseBuilder b;
        b.Add(0x51, data);   // blocks 0 and 1
        b.Add(0x32, long3);  // blocks 2, 3 and 4
        c.change(b);
        const std::vector<LdmRawRecord> records = GatherRecords(b.Bytes());
        ASSERT_EQ(records.size(), c.kept);
        if (c.firstIntact) {
            // A gathered record holds 24 bytes before its data.
            ASSERT_EQ(records[0].bytes.size(), 24 + data.size());
            EXPECT_TRUE(std::equal(data.begin(), data.end(), records[0].bytes.begin() + 24));
        }
        if (c.kept == 2) {
            EXPECT_TRUE(std::equal(long3.begin(), long3.end(), records[1].bytes.begin() + 24));
        }
    }

    // Two heads of one group: a continuation block serves one record only.
    DatabaseBuilder b;
    b.Add(0x51, data);
    b.List().insert(b.List().begin() + 1, b.List()[0]);
    EXPECT_EQ(GatherRecords(b.Bytes()).size(), 1u);
}

// Fields that run past the record's data read as empty or all ones, and parsing goes on.
TEST(LdmRecords, FieldsPastTheDataAndOddWidths) {
    DatabaseBuilder b;
    std::vector<uint8_t> volume = test::VarNumber(7);
    volume.push_back(200);  // a name of 200 characters in a record of a few bytes
    b.Add(0x51, volume);
    std::vector<uint8_t> partition = {9, 1, 2, 3, 4, 5, 6, 7, 8, 9};  // a 9-byte id keeps its last 8 bytes
    partition.push_back(0);                                           // an empty name
    b.Add(0x33, partition);
    const LdmDatabase db = ParseDatabase(b.Bytes());
    ASSERT_EQ(db.volumes.size(), 1u);
    EXPECT_EQ(db.volumes[0].objectId, 7u);
    EXPECT_EQ(db.volumes[0].name, "");
    EXPECT_EQ(db.volumes[0].componentCount, ~uint64_t{0});
    ASSERT_EQ(db.partitions.size(), 1u);
    EXPECT_EQ(db.partitions[0].objectId, 0x0203040506070809u);
    EXPECT_EQ(db.partitions[0].size, ~uint64_t{0});
}

// Databases no system would write: each ends at once, makes what it can, and reads only inside the
// disks.
TEST(LdmDataBase, HostileDatabases) {
    namespace rec = ldm::record;
    struct Case {
        const char* what;
        std::function<void(DatabaseBuilder&)> build;
        size_t volumes;
        int64_t zeros;  // sectors of the first 64 given as zeros
    };
    // Nine columns whose disk records exist, on a set of one disk.
    auto nineColumns = [](DatabaseBuilder& b, uint8_t volumeType, uint8_t layout) {
        b.Add(rec::kDisk, test::DiskData(1, "D", kIdA));
        for (uint64_t i = 1; i < 9; ++i)
            b.Add(rec::kDisk, test::DiskData(1000 + i, "X", "absent-" + std::to_string(i)));
        b.Add(rec::kVolume, test::VolumeData({2, "V", volumeType, 1, 100}));
        b.Add(rec::kComponent, test::ComponentData(3, "C", layout, 9, 2));
        for (uint64_t i = 0; i < 9; ++i)
            b.Add(rec::kPartition, test::PartitionData(10 + i, "P", 0, 0, 256, 3, i == 0 ? 1 : 1000 + i, i),
                  rec::kPartitionHasIndex);
    };
    const Case cases[] = {
        {"records naming themselves and each other",
         [](DatabaseBuilder& b) {
             // Every record uses id 10, and the component and volume appear twice; one volume
             // comes out.
             b.Add(rec::kDisk, test::DiskData(10, "D", kIdA));
             b.Add(rec::kVolume, test::VolumeData({10, "V", 3, 1, 100}));
             b.Add(rec::kComponent, test::ComponentData(10, "C", rec::kLayoutConcatenated, 1, 10));
             b.Add(rec::kComponent, test::ComponentData(10, "C again", rec::kLayoutConcatenated, 1, 10));
             b.Add(rec::kVolume, test::VolumeData({10, "V again", 3, 1, 100}));
             b.Add(rec::kPartition, test::PartitionData(10, "P", 0, 0, 100, 10, 10));
         },
         1, 0},
        {"counts in the billions",
         [](DatabaseBuilder& b) {
             b.Add(rec::kDisk, test::DiskData(1, "D", kIdA));
             // 2^60 components, 2^40 children and a size of 2^62 sectors still yield one volume
             // whose first 64 sectors read from the disk.
             b.Add(rec::kVolume, test::VolumeData({2, "V", 3, uint64_t{1} << 60, uint64_t{1} << 62}));
             b.Add(rec::kComponent, test::ComponentData(3, "C", rec::kLayoutStriped, uint64_t{1} << 40, 2));
             b.Add(rec::kPartition, test::PartitionData(4, "P", 0, 0, 100, 3, 1));
         },
         1, 0},
        {"an extent far past its disk",
         [](DatabaseBuilder& b) {
             b.Add(rec::kDisk, test::DiskData(1, "D", kIdA));
             b.Add(rec::kVolume, test::VolumeData({2, "V", 3, 1, 100}));
             b.Add(rec::kComponent, test::ComponentData(3, "C", rec::kLayoutConcatenated, 1, 2));
             // A start of 2^40 sectors lies far past the 20000-sector disk, so all 64 sectors read
             // come back as zeros.
             b.Add(rec::kPartition, test::PartitionData(4, "P", uint64_t{1} << 40, 0, 100, 3, 1));
         },
         1, 64},
        {"a start that overflows with the logical disk start",
         [](DatabaseBuilder& b) {
             b.Add(rec::kDisk, test::DiskData(1, "D", kIdA));
             b.Add(rec::kVolume, test::VolumeData({2, "V", 3, 1, 100}));
             b.Add(rec::kComponent, test::ComponentData(3, "C", rec::kLayoutConcatenated, 1, 2));
             // 2^64 - 11 plus the logical start 63 wraps past 2^64, and no volume is made.
             b.Add(rec::kPartition, test::PartitionData(4, "P", ~uint64_t{0} - 10, 0, 100, 3, 1));
         },
         0, 0},
        // RAID-5 cannot be made; a striped volume reads its one column and counts the rest as zeros.
        {"RAID-5 of more columns than disks",
         [&](DatabaseBuilder& b) { nineColumns(b, rec::kVolumeRaid5, rec::kLayoutRaid5); }, 0, 0},
        {"striped over more columns than disks",
         [&](DatabaseBuilder& b) { nineColumns(b, rec::kVolumeGeneral, rec::kLayoutStriped); }, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSet set;
        c.build(set.db);
        set.MakeDisks({{20000, kIdA}});
        const std::vector<DynamicVolumeRecord> volumes = set.Read({0});
        ASSERT_EQ(volumes.size(), c.volumes);
        for (const DynamicVolumeRecord& v : volumes) {
            std::vector<uint8_t> buffer(64 * kSectorSize);
            const int64_t zerosBefore = v.device->SectorsGivenAsZeros();
            // Every volume here spans at least 100 sectors, so 64 are read.
            EXPECT_TRUE(v.device->ReadSectors(buffer.data(), 0, std::min<int64_t>(64, v.size)));
            // SectorsGivenAsZeros is a running count, so the difference isolates this read.
            EXPECT_EQ(v.device->SectorsGivenAsZeros() - zerosBefore, c.zeros);
        }
    }
}

}  // namespace
}  // namespace keldrin
