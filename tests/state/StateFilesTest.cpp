/*
 * Tests the state-file layer with KELDRIN_HOME pointed at a temporary home folder. A chain of
 * FakePage objects linked through SetPrevious is saved to a temporary file, promoted to the
 * last-state file and restored through a kind-to-page lookup, with step markers limiting how far
 * the restore goes. Bundle export and import are checked byte for byte, including the checksum.
 * Hand-built bundles with bad names or counts must leave the target folder empty. Each test relies
 * on SetUp setting the home before any state call, since every file path asserted lies under
 * Home().
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/state/StateBundle.h"
#include "engine/state/StateFiles.h"
#include "engine/state/StateSections.h"
#include "tests/support/TestFiles.h"

namespace keldrin {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a missing file yields an empty vector, because the stream
// iterator ends at once.
std::vector<uint8_t> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// Truncates first, so a shorter buffer never leaves old trailing bytes that would skew a size or
// sum check.
void WriteFileBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A page that saves one section of its own holding a number, and records what happened to it.
class FakePage final : public IStatePage {
  public:
    FakePage(int kind, int mode, uint32_t value) : kind_(kind), mode_(mode), value_(value) {}
    int GetStateKind() const override { return kind_; }
    int GetRecoveryMode() const override { return mode_; }
    IStatePage* GetPrevious() const override { return previous_; }
    void SetPrevious(IStatePage* page) override { previous_ = page; }
    // Writes a single 4-byte section keyed by Guid(), so each kind's value lands in its own
    // section and one page's restore cannot read another's.
    bool SaveState(IRSData& out, IDIRBuildCallback*) override {
        return out.BeginSection(Guid()) && out.Write(&value_, 4) && out.EndSection();
    }
    // Counts every attempt, including ones forced to fail through failRestore, so tests can tell a
    // page was reached; on success restored holds the saved number, for example 11 for the scan
    // page.
    bool RestoreState(IRSData& in, IDIRBuildCallback*) override {
        ++restores;
        if (failRestore) return false;
        return in.BeginSection(Guid()) && in.Read(&restored, 4);
    }
    // Only counts; the tests check which pages the loader released after a failed restore.
    void Release() override { ++releases; }

    uint32_t restored = 0;
    int restores = 0;
    int releases = 0;
    bool failRestore = false;

  private:
    // The first word mixes in the kind, so pages of different kinds use different section ids.
    StateGuid Guid() const { return StateGuid::Make(0xABCD0000u + kind_, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}); }
    int kind_;
    int mode_;
    uint32_t value_;
    IStatePage* previous_ = nullptr;
};

class StateFilesTest : public ::testing::Test {
  protected:
    // Points KELDRIN_HOME at a fresh folder so state files are written there; the previous value
    // is kept for TearDown.
    void SetUp() override {
        const char* old = getenv("KELDRIN_HOME");
        if (old) oldHome_ = old;
        setenv("KELDRIN_HOME", (dir_.path() / "home").c_str(), 1);
        fs::create_directories(dir_.path() / "home");
    }
    void TearDown() override {
        if (oldHome_.empty()) {
            unsetenv("KELDRIN_HOME");
        } else {
            setenv("KELDRIN_HOME", oldHome_.c_str(), 1);
        }
    }
    fs::path Home() const { return dir_.path() / "home"; }

    testing::ScopedTempDir dir_;
    std::string oldHome_;
};

TEST_F(StateFilesTest, ChainIsSavedPromotedAndRestoredUpToItsStep) {
    FakePage device(kStateCompleteDevice, kModeComplete, 10);
    FakePage scan(kStateCompleteScan, kModeComplete, 11);
    FakePage files(kStateFileSelect, kModeComplete, 12);
    scan.SetPrevious(&device);
    files.SetPrevious(&scan);
    // Saving from the last page walks back through GetPrevious, which is why the scan and
    // file-select values can be restored later.
    ASSERT_TRUE(SaveStateChain(files, nullptr));
    EXPECT_TRUE(fs::exists(Home() / "cmptmp.rdf"));
    std::string description;
    EXPECT_FALSE(ReadLastDescription(device, description)) << "not promoted yet";
    // Promotion turns cmptmp.rdf into the last-state file that ReadLastDescription reads.
    ASSERT_TRUE(PromoteTemporaryState(device));
    EXPECT_TRUE(ReadLastDescription(device, description));

    // The window's pages of each kind, as the process keeps them.
    FakePage scanAgain(kStateCompleteScan, kModeComplete, 0);
    FakePage filesAgain(kStateFileSelect, kModeComplete, 0);
    // The device page is the same object passed to LoadStateChain, while the other kinds are fresh
    // pages whose restored values start at 0, so 11 and 12 can only come from the file.
    std::map<int, IStatePage*> pages = {
        {kStateCompleteDevice, &device}, {kStateCompleteScan, &scanAgain}, {kStateFileSelect, &filesAgain}};
    auto lookup = [&](int kind) { return pages.count(kind) ? pages[kind] : nullptr; };
    // The loader returns the last page it restored and relinks each page to the page of the
    // previous kind.
    EXPECT_EQ(LoadStateChain(device, lookup, nullptr), &filesAgain);
    EXPECT_EQ(scanAgain.restored, 11u);
    EXPECT_EQ(filesAgain.restored, 12u);
    EXPECT_EQ(filesAgain.GetPrevious(), &scanAgain);
    EXPECT_EQ(scanAgain.GetPrevious(), &device);
    EXPECT_TRUE(fs::exists(Home() / "cmptmp.rdf")) << "the run goes on from the restored state";

    // A step marker of the scan page limits the restore to device and scan pages.
    ASSERT_TRUE(WriteStepMarker(scan));
    // The marker goes into the temporary file, so it needs another promotion before LoadStateChain
    // sees it.
    ASSERT_TRUE(PromoteTemporaryState(device));
    // Reset so that a value of 0 afterwards proves the file-select page was not restored again.
    filesAgain.restored = 0;
    EXPECT_EQ(LoadStateChain(device, lookup, nullptr), &scanAgain);
    EXPECT_EQ(filesAgain.restored, 0u);

    // A failing page: the partly restored pages past the device page are released.
    filesAgain.failRestore = true;
    ASSERT_TRUE(WriteStepMarker(files));
    ASSERT_TRUE(PromoteTemporaryState(device));
    // With the marker at the file-select step, that page's forced failure makes the whole load
    // return null; the device page, owned by the caller, is not released.
    EXPECT_EQ(LoadStateChain(device, lookup, nullptr), nullptr);
    EXPECT_EQ(scanAgain.releases, 1);
    EXPECT_EQ(filesAgain.releases, 1);
    EXPECT_EQ(device.releases, 0);

    // After deletion no description is found and a load restores nothing.
    EXPECT_TRUE(DeleteLastStateFile(device));
    EXPECT_FALSE(ReadLastDescription(device, description));
    EXPECT_EQ(LoadStateChain(device, lookup, nullptr), nullptr);
}

TEST_F(StateFilesTest, OnlyValidTemporaryFilesArePromoted) {
    FakePage device(kStateCompleteDevice, kModeComplete, 0);
    FakePage partitionDisk(kStatePartitionDisk, kModePartition, 0);
    FakePage deleted(kStateNone, 0, 0);
    // A step marker of a device page leaves step 0: nothing to offer.
    ASSERT_TRUE(WriteStepMarker(device));
    ASSERT_TRUE(PromoteTemporaryState(device));
    EXPECT_FALSE(fs::exists(Home() / "cmplast.rdf"));
    // Step 3 with no sections is promoted, and its restore fails (no chain section).
    FakePage partitions(kStatePartitions, kModePartition, 0);
    ASSERT_TRUE(WriteStepMarker(partitions));
    // A partition-mode file is promoted under the lost prefix, as lostlast.rdf, not as
    // cmplast.rdf.
    ASSERT_TRUE(PromoteTemporaryState(partitionDisk));
    EXPECT_TRUE(fs::exists(Home() / "lostlast.rdf"));
    EXPECT_EQ(LoadStateChain(
                  partitionDisk, [&](int) { return &partitions; }, nullptr),
              nullptr);
    // A page of no mode has no files.
    EXPECT_FALSE(WriteStepMarker(deleted));
    EXPECT_FALSE(SaveStateChain(deleted, nullptr));
}

TEST_F(StateFilesTest, BundleRoundTripsAndChecksItsSum) {
    // 5000 bytes of 7, so a byte-for-byte comparison after import catches truncation or misplaced
    // content.
    WriteFileBytes(Home() / "cmplast.rdf", std::vector<uint8_t>(5000, 7));
    WriteFileBytes(Home() / "losttmp.rdf", {1, 2, 3});
    // Not a state file, so export leaves it out and import must not recreate it.
    WriteFileBytes(Home() / "Ostrevan.log", {9});
    const fs::path bundle = dir_.path() / "x.rsf";
    ASSERT_EQ(ExportStateFile(bundle.string(), Home().string()), BundleResult::kOk);
    // Worked size: 304 bytes of fixed header, plus 280 per entry for the two .rdf files, plus 5000
    // + 3 bytes of content; the log adds nothing.
    EXPECT_EQ(fs::file_size(bundle), 304u + 280u * 2 + 5003u);

    const fs::path other = dir_.path() / "other";
    fs::create_directories(other);
    ASSERT_EQ(ImportStateFile(bundle.string(), other.string()), BundleResult::kOk);
    EXPECT_EQ(FileBytes(other / "cmplast.rdf"), std::vector<uint8_t>(5000, 7));
    EXPECT_EQ(FileBytes(other / "losttmp.rdf"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(fs::exists(other / "Ostrevan.log"));

    // A changed byte of the header region or of a file: refused after the files were written.
    const std::vector<uint8_t> good = FileBytes(bundle);
    // Offset 285 lies in the first entry's 264-byte name field (bytes 24 to 287), past any short
    // name; the last byte belongs to the last file's content, which the sum also covers.
    for (size_t at : {size_t{24 + 261}, good.size() - 1}) {  // a reserved byte, the last byte
        std::vector<uint8_t> bad = good;
        bad[at] ^= 1;
        WriteFileBytes(bundle, bad);
        EXPECT_EQ(ImportStateFile(bundle.string(), other.string()), BundleResult::kInvalid) << at;
    }
    // No state files: a bundle of 304 bytes and no entries.
    const fs::path empty = dir_.path() / "empty";
    fs::create_directories(empty);
    ASSERT_EQ(ExportStateFile(bundle.string(), empty.string()), BundleResult::kOk);
    EXPECT_EQ(fs::file_size(bundle), 304u);
    // The expected names show the layout year-month-day_hour_minute_second, with kind 1 ending in
    // CR and kind 2 in PR.
    EXPECT_EQ(DefaultBundleName(1, 2026, 3, 4, 5, 6), "2026-03-04_05_06_KPX_CR.rsf");
    EXPECT_EQ(DefaultBundleName(2, 2026, 3, 4, 5, 6), "2026-03-04_05_06_KPX_PR.rsf");
}

// Bundles made by hand, sums right, with names and counts an attacker would choose.
TEST_F(StateFilesTest, HostileBundlesWriteNothingOutsideTheFolder) {
    // Builds a bundle in the layout export uses: magic at 0, sum at 4, total length at 8, entry
    // count at 16, then 280-byte entries from 24, each holding a name, an 8-byte size at 264 and
    // an 8-byte offset at 272, all little-endian. The count is taken as given, so it can disagree
    // with the entries.
    auto make = [](const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files, uint64_t count,
                   const char* magic = "CMBK") {
        // Content begins right after the header; with one entry that is 584 bytes in.
        const size_t header = 304 + 280 * files.size();
        std::vector<uint8_t> b(header, 0);
        std::memcpy(b.data(), magic, 4);
        uint64_t offset = header;
        for (size_t i = 0; i < files.size(); ++i) {
            std::memcpy(b.data() + 24 + 280 * i, files[i].first.data(), files[i].first.size());
            for (int k = 0; k < 8; ++k) {
                b[24 + 280 * i + 264 + k] = static_cast<uint8_t>(files[i].second.size() >> (8 * k));
                b[24 + 280 * i + 272 + k] = static_cast<uint8_t>(offset >> (8 * k));
            }
            offset += files[i].second.size();
        }
        // After the loop, offset is the bundle's full length, for example 584 + 3 = 587 for one
        // 3-byte file.
        for (int k = 0; k < 8; ++k) {
            b[8 + k] = static_cast<uint8_t>(offset >> (8 * k));
            b[16 + k] = static_cast<uint8_t>(count >> (8 * k));
        }
        // The sum is the CRC of the header, taken while its own field is still zero, plus the CRC
        // of each file's bytes, wrapping at 32 bits.
        uint32_t sum = BundleCrc(b);
        for (const auto& f : files) {
            sum += BundleCrc(f.second);
            b.insert(b.end(), f.second.begin(), f.second.end());
        }
        for (int k = 0; k < 4; ++k) b[4 + k] = static_cast<uint8_t>(sum >> (8 * k));
        return b;
    };
    const fs::path folder = Home() / "inner";
    // A subfolder of Home(), so names that reach up one level would land in Home() itself, where
    // the checks below look.
    fs::create_directories(folder);
    struct Case {
        const char* name;
        std::vector<uint8_t> bundle;
        BundleResult result;
    };
    const std::vector<uint8_t> data = {1, 2, 3};
    const Case cases[] = {
        {"parent folder", make({{"../x.rdf", data}}, 1), BundleResult::kInvalid},
        {"plain ..", make({{"..", data}}, 1), BundleResult::kInvalid},
        {"absolute path", make({{(Home() / "abs.rdf").string(), data}}, 1), BundleResult::kInvalid},
        {"sub folder", make({{"sub/x.rdf", data}}, 1), BundleResult::kInvalid},
        {"not a state file", make({{"evil.so", data}}, 1), BundleResult::kInvalid},
        {"a good name after a bad one", make({{"cmplast.rdf", data}, {"../y.rdf", data}}, 2),
         BundleResult::kInvalid},
        {"eleven files", make({}, 11), BundleResult::kInvalid},
        {"count in the billions", make({}, 4000000000ULL), BundleResult::kInvalid},
        {"wrong magic", make({{"cmplast.rdf", data}}, 1, "CMBX"), BundleResult::kInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path bundle = dir_.path() / "h.rsf";
        WriteFileBytes(bundle, c.bundle);
        EXPECT_EQ(ImportStateFile(bundle.string(), folder.string()), c.result);
        // Every case must leave the folder empty, including the one whose first entry is valid, so
        // names are checked before anything is written.
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_FALSE(fs::exists(Home() / "x.rdf"));
        EXPECT_FALSE(fs::exists(Home() / "y.rdf"));
        EXPECT_FALSE(fs::exists(Home() / "abs.rdf"));
    }
    // An entry past the bundle's end fails without writing.
    std::vector<uint8_t> past = make({{"cmplast.rdf", data}}, 1);
    // Sets the low byte of entry 0's offset: 584 is 0x248, so it becomes 0x2F0, which is 752, past
    // the 587-byte bundle. The sum is left stale, yet kFailed rather than kInvalid is expected, so
    // the bad read stops the import before any sum check.
    past[24 + 272] = 0xF0;
    WriteFileBytes(dir_.path() / "p.rsf", past);
    EXPECT_EQ(ImportStateFile((dir_.path() / "p.rsf").string(), folder.string()), BundleResult::kFailed);
    EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace keldrin
