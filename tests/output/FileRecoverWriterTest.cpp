#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

#include "engine/devices/BasicPartitionDevice.h"
#include "engine/devices/ImageFileDevice.h"
#include "engine/ext2/Ext2FileProperties.h"
#include "engine/model/FileTime.h"
#include "engine/output/FileRecoverWriter.h"
#include "engine/output/OutputFile.h"
#include "engine/output/RecoverFailure.h"
#include "engine/output/RecoverJobs.h"
#include "tests/ntfs/NtfsBuilders.h"
#include "tests/output/OutputFixtures.h"
#include "tests/support/TestFiles.h"

namespace keldrin::output {
namespace {

using keldrin::testing::ScopedTempDir;

namespace fs = std::filesystem;
using keldrin::testing::AddNode;
using keldrin::testing::CountingCallback;
using keldrin::testing::FilesBelow;
using keldrin::testing::MakeVolume;
using keldrin::testing::ReadFile;
using keldrin::testing::TestProperties;
using ntfs::test::MemoryDevice;

// Every byte of the device tells where it is: sector number and offset.
MemoryDevice PatternDevice(int64_t sectors) {
    MemoryDevice device(sectors);
    std::vector<uint8_t> sector(kSectorSize);
    for (int64_t s = 0; s < sectors; ++s) {
        for (size_t i = 0; i < kSectorSize; ++i) sector[i] = static_cast<uint8_t>(s * 31 + i);
        device.Write(s, sector);
    }
    return device;
}

std::string DeviceBytes(MemoryDevice& device, int64_t sector, size_t size) {
    if (size == 0) return {};
    std::string out(size, '\0');
    std::vector<uint8_t> buffer((size + kSectorSize - 1) / kSectorSize * kSectorSize);
    device.ReadSectors(buffer.data(), sector, static_cast<int64_t>(buffer.size() / kSectorSize));
    std::copy_n(buffer.begin(), size, out.begin());
    return out;
}

TEST(FileRecoverWriter, HostileNamesStayInsideTheDestination) {
    MemoryDevice device = PatternDevice(64);
    auto root = MakeVolume(0, 1);
    CFileNode* dots = AddNode(root.get(), new TestProperties("..", 0, kAttrFolder));
    AddNode(dots, new TestProperties("../../escaped.txt", 10, 0, {{2, 1}}));
    AddNode(root.get(), new TestProperties("/etc/passwd", 10, 0, {{3, 1}}));
    AddNode(root.get(), new TestProperties(".", 10, 0, {{4, 1}}));
    AddNode(root.get(), new TestProperties(std::string(300, 'n') + ".txt", 10, 0, {{5, 1}}));
    ScopedTempDir dir;
    const fs::path destination = dir.path() / "out";
    CountingCallback callback;
    RecoverTreeResult result;
    ASSERT_TRUE(RecoverTree(&callback, &device, root.get(), destination.string(), &result));
    EXPECT_EQ(result.outcome, kOutcomeSuccess);
    EXPECT_EQ(callback.files, 4u);
    // Nothing was written beside the destination.
    EXPECT_EQ(FilesBelow(dir.path()).size(), 4u);
    const std::vector<std::string> files = FilesBelow(destination / "Volume");
    const std::vector<std::string> expected = {"_.", "_../.._.._escaped.txt", "_etc_passwd",
                                               std::string(251, 'n') + ".txt"};
    EXPECT_EQ(files, expected);
}

// The contents of the file reached by names from root, one folder at a time (the whole path may
// be longer than the system takes); empty with found false when it is not there.
std::string ReadBelow(const fs::path& root, const std::vector<std::string>& names, bool& found) {
    found = false;
    FolderHandle folder = FolderHandle::Open(AT_FDCWD, root.string());
    for (size_t i = 0; i + 1 < names.size() && folder.IsOpen(); ++i)
        folder = FolderHandle::Open(folder.Get(), names[i]);
    COutputFile file;
    if (!folder.IsOpen() || !file.OpenAt(folder.Get(), names.back(), OpenMode::kRead)) return {};
    found = true;
    std::string text(1 << 16, '\0');
    const int64_t n = file.Read(text.data(), text.size());
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

// A tree deeper than the system's path limit is written folder by folder: the file lands at its
// own depth, with its bytes and its times, and nothing lands in the root or beside it.
TEST(FileRecoverWriter, AFileBelowTheSystemsPathLimitLandsAtItsDepth) {
    MemoryDevice device = PatternDevice(64);
    auto root = MakeVolume(0, 1);
    const std::string part(250, 'p');
    std::vector<std::string> names = {"Volume"};
    CFileNode* folder = root.get();
    for (int i = 0; i < 18; ++i) {  // 18 x 251 bytes: 4.4 KiB of path
        folder = AddNode(folder, new TestProperties(part, 0, kAttrFolder));
        names.push_back(part);
    }
    auto* properties = new TestProperties("deep.bin", 700, 0, {{3, 2}});
    properties->modification = 133537608000000000;  // 2024-03-01T10:00:00Z
    AddNode(folder, properties);
    names.push_back("deep.bin");
    ScopedTempDir dir;
    CountingCallback callback;
    RecoverTreeResult result;
    ASSERT_TRUE(RecoverTree(&callback, &device, root.get(), dir.path().string(), &result));
    EXPECT_EQ(result.outcome, kOutcomeSuccess);
    EXPECT_EQ(callback.files, 1u);
    bool found = false;
    EXPECT_EQ(ReadBelow(dir.path(), names, found), DeviceBytes(device, 3, 700));
    EXPECT_TRUE(found);
    FolderHandle bottom = FolderHandle::Open(AT_FDCWD, dir.path().string());
    for (size_t i = 0; i + 1 < names.size(); ++i) bottom = FolderHandle::Open(bottom.Get(), names[i]);
    struct stat st {};
    ASSERT_EQ(::fstatat(bottom.Get(), "deep.bin", &st, 0), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1709287200);
    // Only the volume's folder in the destination, and only the first folder in it.
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(dir.path())) top.push_back(entry.path().filename());
    EXPECT_EQ(top, std::vector<std::string>{"Volume"});
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "Volume"), fs::directory_iterator()), 1);
}

TEST(FileRecoverWriter, OnlyCheckedFilesAreWrittenAndFailuresDoNotStopTheWalk) {
    MemoryDevice device = PatternDevice(256);
    auto root = MakeVolume(10, 16);  // 8 KiB clusters: NTFS cannot have compressed these
    CFileNode* kept = AddNode(root.get(), new TestProperties("kept", 0, kAttrFolder));
    kept->GetProperties()->SetCheckState(kPartlyChecked);
    AddNode(kept, new TestProperties("packed.bin", 100, kAttrCompressed, {{0, 1}}));
    AddNode(kept, new TestProperties("plain.bin", 9000, 0, {{1, 2}}));
    CFileNode* skipped = AddNode(kept, new TestProperties("unchecked.bin", 10, 0, {{0, 1}}));
    skipped->GetProperties()->SetCheckState(kUnchecked);
    CFileNode* off = AddNode(root.get(), new TestProperties("off", 0, kAttrFolder));
    off->GetProperties()->SetCheckState(kUnchecked);
    AddNode(off, new TestProperties("inside.bin", 10, 0, {{0, 1}}));
    ScopedTempDir dir;
    CountingCallback callback;
    RecoverTreeResult result;
    ASSERT_TRUE(RecoverTree(&callback, &device, root.get(), dir.path().string(), &result));
    EXPECT_EQ(result.outcome, kOutcomeSuccess);
    EXPECT_EQ(callback.files, 1u);
    // The compressed file was created (to settle its name) but not written, and is named.
    EXPECT_EQ(FilesBelow(dir.path()),
              (std::vector<std::string>{"Volume/kept/packed.bin", "Volume/kept/plain.bin"}));
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(PathBelow(result.failures[0].node, root.get()), "kept/packed.bin");
    EXPECT_EQ(result.failures[0].reason, FailureReason::kReadError);
    // Cluster 1 of a volume at sector 10 with 16 sectors per cluster starts at sector 26.
    EXPECT_EQ(ReadFile(dir.path() / "Volume/kept/plain.bin"), DeviceBytes(device, 26, 9000));
}

// Names of one file (one link key on one volume) written by one walk are hard links to the first
// one written; a name whose partners are not checked is a file of its own.
TEST(FileRecoverWriter, NamesOfOneFileBecomeHardLinks) {
    MemoryDevice device = PatternDevice(64);
    auto root = MakeVolume(0, 2);
    struct Name {
        const char* path;
        uint64_t key;
        bool checked;
    };
    const Name names[] = {{"a", 7, true}, {"dir/b", 7, true}, {"c", 7, true},
                          {"x", 8, true}, {"y", 8, false},    {"plain", 0, true}};
    CFileNode* dir = AddNode(root.get(), new TestProperties("dir", 0, kAttrFolder));
    for (const Name& n : names) {
        const std::string path = n.path;
        const bool inDir = path.rfind("dir/", 0) == 0;
        auto* properties = new TestProperties(inDir ? path.substr(4) : path, 700, 0, {{4, 1}});
        properties->linkKey = n.key;
        if (!n.checked) properties->SetCheckState(kUnchecked);
        AddNode(inDir ? dir : root.get(), properties);
    }
    ScopedTempDir dir_;
    CountingCallback callback;
    RecoverTreeResult result;
    ASSERT_TRUE(RecoverTree(&callback, &device, root.get(), dir_.path().string(), &result));
    EXPECT_EQ(result.outcome, kOutcomeSuccess);
    EXPECT_EQ(callback.files, 5u);
    EXPECT_EQ(callback.bytes, 5u * 700);
    const fs::path out = dir_.path() / "Volume";
    EXPECT_FALSE(fs::exists(out / "y"));
    struct stat first {};
    ASSERT_EQ(::stat((out / "a").c_str(), &first), 0);
    EXPECT_EQ(first.st_nlink, 3u);
    for (const Name& n : names) {
        if (!n.checked) continue;
        struct stat st {};
        ASSERT_EQ(::stat((out / n.path).c_str(), &st), 0) << n.path;
        EXPECT_EQ(st.st_ino == first.st_ino, n.key == 7) << n.path;
        if (n.key != 7) {
            EXPECT_EQ(st.st_nlink, 1u) << n.path;
        }
        EXPECT_EQ(ReadFile(out / n.path), DeviceBytes(device, 8, 700)) << n.path;
    }
}

TEST(FileRecoverWriter, SparseRunsAndExt2HolesAreWrittenAsZeros) {
    MemoryDevice device = PatternDevice(64);
    auto root = MakeVolume(0, 2);
    ScopedTempDir dir;
    CFileNode* ntfs = AddNode(
        root.get(),
        new TestProperties("sparse.bin", 3000, 0, {{4, 1}, {kSparseStart, 1}, {5, 1}}, kPropertiesNtfs));
    CFileNode* ext2 = AddNode(
        root.get(), new TestProperties("holes.bin", 3000, kAttrSparse, {{0, 1}, {6, 2}}, kPropertiesExt2));
    CFileRecoverWriter writer(nullptr, &device);
    const std::string sparse = (dir.path() / "sparse.bin").string();
    const std::string holes = (dir.path() / "holes.bin").string();
    ASSERT_EQ(writer.RecoverFile(ntfs, sparse), kOutcomeSuccess);
    ASSERT_EQ(writer.RecoverFile(ext2, holes), kOutcomeSuccess);
    EXPECT_EQ(ReadFile(sparse),
              DeviceBytes(device, 8, 1024) + std::string(1024, '\0') + DeviceBytes(device, 10, 952));
    EXPECT_EQ(ReadFile(holes), std::string(1024, '\0') + DeviceBytes(device, 12, 1976));
}

// An ext4 file kept in its inode is written from the bytes the reader took; a deleted one whose
// extents are gone fails as unreadable and leaves no empty file in its place.
TEST(FileRecoverWriter, Ext4InodeDataIsWrittenAndFilesWithoutDataAreRefused) {
    MemoryDevice device = PatternDevice(16);
    auto root = MakeVolume(0, 2);
    ScopedTempDir dir;
    const auto add = [&](std::unique_ptr<ext2::CExt2FileProperties> p) {
        CFileNode* node = CreateFileNode();
        node->SetProperties(p.release());
        root->AddChild(node);
        return node;
    };
    const std::string text = "kept in the inode";
    auto inlineFile = std::make_unique<ext2::CExt2FileProperties>();
    inlineFile->SetName("inline.txt");
    inlineFile->SetFileSize(text.size());
    inlineFile->SetInlineData(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    auto lost = std::make_unique<ext2::CExt2FileProperties>();
    lost->SetName("lost.bin");
    lost->SetState(kStateDeleted | kStateNoData);
    CFileNode* inlineNode = add(std::move(inlineFile));
    CFileNode* lostNode = add(std::move(lost));

    CFileRecoverWriter writer(nullptr, &device);
    const std::string inlinePath = (dir.path() / "inline.txt").string();
    const std::string lostPath = (dir.path() / "lost.bin").string();
    ASSERT_EQ(writer.RecoverFile(inlineNode, inlinePath), kOutcomeSuccess);
    EXPECT_EQ(ReadFile(inlinePath), text);
    EXPECT_NE(writer.RecoverFile(lostNode, lostPath), kOutcomeSuccess);
    EXPECT_EQ(writer.LastFailureReason(), FailureReason::kReadError);
    EXPECT_FALSE(fs::exists(lostPath));
}

TEST(FileRecoverWriter, CancellingMidFileKeepsThePartAndStopsTheWalk) {
    MemoryDevice device = PatternDevice(16384);
    auto root = MakeVolume(0, 8);
    // Children are walked newest first.
    AddNode(root.get(), new TestProperties("after.bin", 10, 0, {{200, 1}}));
    AddNode(root.get(), new TestProperties("big.bin", 8 << 20, 0, {{0, 2048}}));
    ScopedTempDir dir;
    CountingCallback callback;
    callback.cancelAtBytes = 3;  // after the third piece
    RecoverTreeResult result;
    ASSERT_TRUE(RecoverTree(&callback, &device, root.get(), dir.path().string(), &result));
    EXPECT_EQ(result.outcome, kOutcomeCancelled);
    // The file cut short is named, so the user knows which one to throw away.
    EXPECT_EQ(result.cancelledFile, result.folder + "/big.bin");
    const uintmax_t kept = fs::file_size(dir.path() / "Volume/big.bin");
    EXPECT_EQ(kept, callback.bytes);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 8u << 20);
    EXPECT_EQ(ReadFile(dir.path() / "Volume/big.bin"), DeviceBytes(device, 0, kept));
    EXPECT_FALSE(fs::exists(dir.path() / "Volume/after.bin"));
    EXPECT_EQ(callback.files, 0u);
}

TEST(FileRecoverWriter, ImageFilesAreCopiedInTheKernelByteForByte) {
    // An image file lets the kernel copy the extents; a partition window over it places them.
    ScopedTempDir dir;
    MemoryDevice pattern = PatternDevice(24576);
    const std::string image = (dir.path() / "disk.img").string();
    {
        std::ofstream out(image, std::ios::binary);
        out << DeviceBytes(pattern, 0, 24576 * kSectorSize);
    }
    CImageFileDevice file(image);
    CBasicPartitionDevice partition(&file, 100, 24000);
    int descriptor = -1;
    int64_t offset = 0;
    ASSERT_TRUE(partition.LocateInFile(10, 20, descriptor, offset));
    EXPECT_EQ(offset, 110 * kSectorSize);
    EXPECT_FALSE(partition.LocateInFile(23990, 20, descriptor, offset));  // runs past the window

    auto root = MakeVolume(4, 8);
    // 9 MiB + 5 bytes over two fragments: more than one kernel copy step, and a tail piece.
    const uint64_t size = (9 << 20) + 5;
    CFileNode* node = AddNode(root.get(), new TestProperties("frag.bin", size, 0, {{2400, 1}, {0, 2310}}));
    const std::string path = (dir.path() / "frag.bin").string();
    CountingCallback callback;
    CFileRecoverWriter writer(&callback, &partition);
    ASSERT_EQ(writer.RecoverFile(node, path), kOutcomeSuccess);
    const std::string expected =
        DeviceBytes(pattern, 100 + 4 + 2400 * 8, 4096) + DeviceBytes(pattern, 100 + 4, size - 4096);
    EXPECT_TRUE(ReadFile(path) == expected);  // megabytes: no printing
    EXPECT_EQ(callback.bytes, size);
}

TEST(FileRecoverWriter, ReadOnlyFilesKeepTheirTimes) {
    MemoryDevice device = PatternDevice(16);
    auto root = MakeVolume(0, 1);
    auto* properties = new TestProperties("old.txt", 100, kAttrReadOnly, {{1, 1}});
    const uint64_t when = kFileTimeUnixEpoch + 1'000'000'000ull * kFileTimeTicksPerSecond + 1234567;
    properties->modification = when;
    properties->access = when + kFileTimeTicksPerSecond;
    AddNode(root.get(), properties);
    ScopedTempDir dir;
    ASSERT_TRUE(RecoverTree(nullptr, &device, root.get(), dir.path().string()));
    struct stat st {};
    ASSERT_EQ(stat((dir.path() / "Volume/old.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'000'000'000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456700);
    EXPECT_EQ(st.st_atim.tv_sec, 1'000'000'001);
    EXPECT_EQ(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);
}

// A device whose reads of some sectors fail, as a failing disk's do; or, as a disk with bad
// sectors ignored does, that answers such reads with zeros and success, and counts them.
class FailingDevice final : public MemoryDevice {
  public:
    FailingDevice(MemoryDevice pattern, int64_t badFrom, int64_t badTo, bool answersZeros = false)
        : MemoryDevice(std::move(pattern)), badFrom_(badFrom), badTo_(badTo), answersZeros_(answersZeros) {}
    bool ReadSectors(void* buffer, int64_t first, int64_t count) override {
        if (first >= badTo_ || first + count <= badFrom_)
            return MemoryDevice::ReadSectors(buffer, first, count);
        if (!answersZeros_) return false;
        std::memset(buffer, 0, static_cast<size_t>(count) * kSectorSize);
        givenAsZeros_ += count;
        return true;
    }
    int64_t SectorsGivenAsZeros() override { return givenAsZeros_; }

  private:
    int64_t badFrom_, badTo_;
    bool answersZeros_;
    int64_t givenAsZeros_ = 0;
};

// Pieces reaching past the end of a cut image, or over a sector that fails, keep the sectors
// before it; a file gets zeros only from there, and is named as holding zeros only when its own
// bytes are among them. A window over a cut disk image does not know where the image ends.
TEST(FileRecoverWriter, UnreadableSectorsGiveZerosAndNameTheirFile) {
    constexpr auto kTop = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    struct Case {
        const char* what;
        uint64_t size;
        Extent run;                   // clusters of one sector
        int64_t badFrom, badTo;       // failing reads; an empty range fails none
        int64_t window;               // sectors of a partition window over the device, 0 for none
        uint64_t zerosFrom, zerosTo;  // bytes of the file written as zeros; the rest is the device's
        bool named;
    };
    const Case cases[] = {
        {"the file inside, its piece past the end", 1024, {14, 4}, 0, 0, 0, 1024, 1024, false},
        {"the file past the end", 1500, {14, 4}, 0, 0, 0, 1024, 1500, true},
        {"a run that starts past the end", 700, {20, 2}, 0, 0, 0, 0, 700, true},
        {"a window past the end of a cut disk", 1500, {14, 4}, 0, 0, 32, 1024, 1500, true},
        {"a bad sector inside the file", 1536, {4, 3}, 5, 6, 0, 512, 1024, true},
        {"a bad run inside the file", 2048, {4, 4}, 5, 8, 0, 512, 2048, true},
        {"a bad sector at the file's start", 1024, {4, 2}, 4, 5, 0, 0, 1024, true},
        {"a bad sector in the piece past the file's bytes", 1024, {4, 4}, 6, 7, 0, 1024, 1024, false},
        {"a bad sector beside the file's own piece", 1024, {4, 2}, 8, 9, 0, 1024, 1024, false},
        {"a bad sector a disk answers with zeros", 1536, {4, 3}, 5, 6, -1, 512, 1024, true},
        {"a zeroed sector in the piece past the file's bytes", 1024, {4, 4}, 6, 7, -1, 1024, 1024, false},
        {"a zeroed sector beside the file's own piece", 1024, {4, 2}, 8, 9, -1, 1024, 1024, false},
        {"a cluster no device can hold", 300, {(uint64_t{1} << 63) + 5, 1}, 0, 0, 0, 0, 300, true},
        {"a run at the top of the sector numbers",
         (1 << 20) + 512,
         {kTop - 1, 4096},
         0,
         0,
         0,
         0,
         (1 << 20) + 512,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FailingDevice device(PatternDevice(16), c.badFrom, c.badTo, c.window < 0);
        CBasicPartitionDevice window(&device, 0, std::max<int64_t>(c.window, 0));
        IStorageDevice* source = c.window > 0 ? static_cast<IStorageDevice*>(&window) : &device;
        auto root = MakeVolume(0, 1);
        CFileNode* node = AddNode(root.get(), new TestProperties("f.bin", c.size, 0, {c.run}));
        ScopedTempDir dir;
        const std::string path = (dir.path() / "f.bin").string();
        CFileRecoverWriter writer(nullptr, source);
        ASSERT_EQ(writer.RecoverFile(node, path), kOutcomeSuccess);
        const auto start = static_cast<int64_t>(c.run.start);
        std::string expected =
            DeviceBytes(device, start, c.zerosFrom) + std::string(c.zerosTo - c.zerosFrom, '\0');
        if (c.size > c.zerosTo)
            expected += DeviceBytes(device, start + static_cast<int64_t>(c.zerosTo / kSectorSize),
                                    c.size - c.zerosTo);
        EXPECT_TRUE(ReadFile(path) == expected);
        EXPECT_EQ(writer.UnreadableFiles(), c.named ? 1 : 0);
        EXPECT_EQ(writer.FirstUnreadableFile(), c.named ? path : "");
    }
}

// A compressed unit is decoded only when all of it was read: one with an unreadable sector is
// written as zeros, not decoded from zeros amid its data.
TEST(FileRecoverWriter, CompressedUnitsAreDecodedOnlyWhenReadWhole) {
    std::string text(1200, ' ');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    std::vector<uint8_t> chunk = {static_cast<uint8_t>(text.size() - 1),
                                  static_cast<uint8_t>(0x30 | (text.size() - 1) >> 8)};  // stored
    chunk.insert(chunk.end(), text.begin(), text.end());
    chunk.resize(3 * kSectorSize);
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "a sector of the unit fails" : "read whole");
        FailingDevice device(PatternDevice(32), failing ? 3 : 0, failing ? 4 : 0);
        device.Write(2, chunk);
        auto root = MakeVolume(0, 1);
        CFileNode* node =
            AddNode(root.get(), new TestProperties("packed.bin", text.size(), kAttrCompressed,
                                                   {{2, 3}, {kSparseStart, 13}}, kPropertiesNtfs));
        ScopedTempDir dir;
        const std::string path = (dir.path() / "packed.bin").string();
        CFileRecoverWriter writer(nullptr, &device);
        ASSERT_EQ(writer.RecoverFile(node, path), kOutcomeSuccess);
        EXPECT_TRUE(ReadFile(path) == (failing ? std::string(text.size(), '\0') : text));
        EXPECT_EQ(writer.UnreadableFiles(), failing ? 1 : 0);
    }
}

// The tree job hands the count on, and files after a damaged one are whole.
TEST(FileRecoverWriter, TheTreeResultCountsFilesHoldingZeros) {
    MemoryDevice device = PatternDevice(16);
    auto root = MakeVolume(0, 1);
    AddNode(root.get(), new TestProperties("whole.bin", 512, 0, {{2, 1}}));
    AddNode(root.get(), new TestProperties("cut.bin", 2048, 0, {{14, 4}}));
    ScopedTempDir dir;
    RecoverTreeResult result;
    ASSERT_TRUE(RecoverTree(nullptr, &device, root.get(), dir.path().string(), &result));
    EXPECT_EQ(result.outcome, kOutcomeSuccess);
    EXPECT_EQ(result.unreadableFiles, 1);
    EXPECT_EQ(result.firstUnreadableFile, (dir.path() / "Volume/cut.bin").string());
    EXPECT_EQ(ReadFile(dir.path() / "Volume/whole.bin"), DeviceBytes(device, 2, 512));
}

TEST(FileRecoverWriter, AFullDestinationStopsTheWalkOnce) {
    ScopedTempDir dir;
    const fs::path mount = dir.path() / "small";
    fs::create_directory(mount);
    if (geteuid() != 0 || ::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "needs a small tmpfs (root)";
    {
        MemoryDevice device = PatternDevice(1024);
        auto root = MakeVolume(0, 8);
        for (int i = 0; i < 50; ++i)
            AddNode(root.get(),
                    new TestProperties("f" + std::to_string(i) + ".bin", 100 * 1024, 0, {{0, 25}}));
        CountingCallback callback;
        RecoverTreeResult result;
        ASSERT_TRUE(RecoverTree(&callback, &device, root.get(), mount.string(), &result));
        EXPECT_EQ(result.outcome, kOutcomeFailure);
        EXPECT_LT(callback.files, 3u);
        EXPECT_NE(result.outOfSpaceFile.find("/Volume/f"), std::string::npos);
        // The walk stopped: no trail of empty files after the one that filled the disk.
        EXPECT_LE(FilesBelow(mount).size(), callback.files + 1);
    }
    ::umount(mount.c_str());
}

// A file system mounted for one test, unmounted after it.
class ScopedMount {
  public:
    ScopedMount(const fs::path& point, unsigned long flags, const char* options) : point_(point) {
        fs::create_directories(point);
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", point.c_str(), "tmpfs", flags, options) == 0;
    }
    ~ScopedMount() {
        if (mounted_) ::umount(point_.c_str());
    }
    bool Mounted() const { return mounted_; }

  private:
    fs::path point_;
    bool mounted_ = false;
};

// Every file the destination does not take is named with its reason, once, and the counts add
// up: written and not written make the files asked for. A full destination stops the walk, and
// the files after the one that filled it are named too, untried.
TEST(FileRecoverWriter, FilesTheDestinationRefusesAreNamedWithTheirReason) {
    struct Case {
        const char* what;
        unsigned long flags;
        const char* options;
        uint64_t fileSize;
        FailureReason reason;
        uint32_t mostWritten;
    } cases[] = {
        {"read-only", MS_RDONLY, "size=1m", 1000, FailureReason::kReadOnly, 0},
        {"no space", 0, "size=64k", 40 * 1024, FailureReason::kNoSpace, 1},
        // The mount's own folder and the volume's take two of the four inodes.
        {"no inodes", 0, "size=1m,nr_inodes=4", 1000, FailureReason::kNoInodes, 2},
    };
    MemoryDevice device = PatternDevice(1024);
    for (const Case& c : cases) {
        ScopedTempDir dir;
        ScopedMount mount(dir.path() / "small", c.flags, c.options);
        if (!mount.Mounted()) GTEST_SKIP() << "needs to mount a tmpfs (root)";
        auto root = MakeVolume(0, 8);
        std::vector<const CFileNode*> files;
        CFileNode* folder = AddNode(root.get(), new TestProperties("inner", 0, kAttrFolder));
        for (int i = 0; i < 6; ++i)
            files.push_back(
                AddNode(i < 3 ? root.get() : folder,
                        new TestProperties("f" + std::to_string(i) + ".bin", c.fileSize, 0, {{0, 20}})));
        CountingCallback callback;
        RecoverTreeResult result;
        ASSERT_TRUE(RecoverTree(&callback, &device, root.get(), (dir.path() / "small").string(), &result))
            << c.what;
        EXPECT_LE(callback.files, c.mostWritten) << c.what;
        EXPECT_EQ(callback.files + result.failures.size(), files.size()) << c.what;
        std::set<const CFileNode*> named;
        for (const FileFailure& failure : result.failures) {
            EXPECT_EQ(failure.reason, c.reason) << c.what << " " << PathBelow(failure.node, root.get());
            EXPECT_NE(std::find(files.begin(), files.end(), failure.node), files.end()) << c.what;
            named.insert(failure.node);
        }
        EXPECT_EQ(named.size(), result.failures.size()) << c.what;  // each once
        EXPECT_EQ(result.outcome, c.reason == FailureReason::kReadOnly ? kOutcomeSuccess : kOutcomeFailure)
            << c.what;
    }
}

// Root passes over permissions: the walk then runs as nobody for the folder's mode to count.
TEST(FileRecoverWriter, AFolderWithoutWritePermissionNamesEveryFile) {
    MemoryDevice device = PatternDevice(64);
    auto root = MakeVolume(0, 1);
    AddNode(root.get(), new TestProperties("a.txt", 10, 0, {{2, 1}}));
    AddNode(AddNode(root.get(), new TestProperties("docs", 0, kAttrFolder)),
            new TestProperties("b.txt", 10, 0, {{3, 1}}));
    ScopedTempDir dir;
    const fs::path locked = dir.path() / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const bool asRoot = ::geteuid() == 0;
    if (asRoot && ::seteuid(65534) != 0) GTEST_SKIP() << "cannot drop root to test permissions";
    CountingCallback callback;
    RecoverTreeResult result;
    const bool started = RecoverTree(&callback, &device, root.get(), locked.string(), &result);
    if (asRoot) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    ASSERT_TRUE(started);
    EXPECT_EQ(callback.files, 0u);
    std::set<std::string> named;
    for (const FileFailure& failure : result.failures) {
        named.insert(PathBelow(failure.node, root.get()));
        EXPECT_EQ(failure.reason, FailureReason::kPermission);
        EXPECT_EQ(FailureText(failure), "permission denied");
    }
    EXPECT_EQ(named, (std::set<std::string>{"a.txt", "docs/b.txt"}));
    EXPECT_TRUE(fs::is_empty(locked));
}

TEST(FileRecoverWriter, ReasonsOfDestinationErrors) {
    struct Case {
        int error;
        FailureReason reason;
        const char* text;
    } cases[] = {
        {EACCES, FailureReason::kPermission, "permission denied"},
        {EPERM, FailureReason::kPermission, "permission denied"},
        {EROFS, FailureReason::kReadOnly, "read-only file system"},
        {ENOSPC, FailureReason::kNoSpace, "no space left"},  // no folder to ask about inodes
        {EDQUOT, FailureReason::kNoSpace, "no space left"},
        {ENAMETOOLONG, FailureReason::kNameTooLong, "name too long"},
        {EIO, FailureReason::kOther, "Input/output error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReasonForError(c.error), c.reason) << c.text;
        EXPECT_EQ(FailureText({nullptr, {}, ReasonForError(c.error), c.error}), c.text);
    }
    EXPECT_EQ(FailureText({nullptr, {}, FailureReason::kReadError, 0}), "read error");
    // A name no file system takes, given whole to the single-file copy.
    MemoryDevice device = PatternDevice(16);
    auto root = MakeVolume(0, 1);
    CFileNode* file = AddNode(root.get(), new TestProperties("a.bin", 10, 0, {{2, 1}}));
    ScopedTempDir dir;
    CFileRecoverWriter writer(nullptr, &device);
    EXPECT_EQ(writer.RecoverFile(file, (dir.path() / std::string(300, 'n')).string()), kOutcomeFailure);
    EXPECT_EQ(writer.LastFailureReason(), FailureReason::kNameTooLong);
    // A file whose data the source does not give is the source's failure.
    CFileNode* lost = AddNode(root.get(), new TestProperties("lost.bin", 10, 0, {}));
    EXPECT_EQ(writer.RecoverFile(lost, (dir.path() / "lost.bin").string()), kOutcomeFailure);
    EXPECT_EQ(writer.LastFailureReason(), FailureReason::kReadError);
}

}  // namespace
}  // namespace keldrin::output
