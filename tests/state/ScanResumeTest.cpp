// A scan stopped between two blocks and taken up again from its checkpoint ends with exactly what
// a scan that never stopped finds: the same candidates, the same records kept for the builds and
// the same RAW files, tied to the same signature analysers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/devices/ImageFileDevice.h"
#include "engine/identify/ReaderRegistry.h"
#include "engine/raw/RAWSearchController.h"
#include "engine/raw/RawAnalyserList.h"
#include "engine/state/ScanCheckpoint.h"
#include "engine/state/ScanStateFile.h"
#include "shared/ScanSettings.h"
#include "tests/support/ImageTools.h"
#include "tests/support/TestFiles.h"

namespace keldrin {
namespace {

using testing::ScopedTempDir;

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

ScanResults FreshScan() {
    ScanResults scan;
    for (const FileSystemReader* reader : RegisteredReaders())
        if (reader->makeScanAnalyser) scan.owned.push_back(reader->makeScanAnalyser());
    scan.owned.push_back(std::make_unique<CRAWSearchController>());
    for (auto& a : scan.owned) scan.analysers.push_back(a.get());
    ShareRawFileStore(scan.analysers, scan.store.get());
    return scan;
}

// Cancels once the scan has fed a number of blocks.
class StopAfter final : public IIntelligentSearchCallback {
  public:
    explicit StopAfter(int64_t blocks) : blocks_(blocks) {}
    void SetPosition(int64_t) override {}
    void SetRange(int64_t, int64_t) override {}
    int IsCancelled() override { return fed_ >= blocks_ ? 1 : 0; }
    void BlockDone() override { ++fed_; }
    void GetCounters(SearchCounters&) override {}
    void SetCounters(const SearchCounters&) override {}

  private:
    int64_t blocks_;
    int64_t fed_ = 0;
};

// What a finished scan leaves, as bytes: its state file (analysers' records, RAW candidates,
// ranked candidates), and which signature analyser each RAW candidate is tied to.
std::string Outcome(ScanResults& scan, IStorageDevice& device, const std::filesystem::path& file) {
    EXPECT_EQ(SaveScanStateFile(file.string(), ComputeSourceIdentity(device, "image"), scan.analysers,
                                *scan.store, scan.candidates),
              StateFileResult::kOk);
    std::string text = FileText(file);
    const RawAnalysers& list = GetRawAnalyserList();
    for (size_t i = 0; i < scan.store->GetCount(); ++i) {
        const IRawFileAnalyser* a = scan.store->At(i)->analyser;
        int position = -1;
        for (size_t k = 0; k < list.size(); ++k)
            if (list[k].get() == a) position = static_cast<int>(k);
        text += ":" + std::to_string(position);
    }
    return text;
}

// A copy of image placed offset sectors into a larger one, so that its structures meet a block
// boundary where the test wants them.
std::filesystem::path Shifted(const std::filesystem::path& image, int64_t offset,
                              const std::filesystem::path& out) {
    const std::string bytes = FileText(image);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.seekp(offset * 512);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out;
}

// Where an NTFS volume's $MFT begins, in sectors from the volume's start.
int64_t MftSector(const std::filesystem::path& image) {
    const std::string boot = FileText(image).substr(0, 512);
    uint64_t lcn = 0;
    for (int i = 7; i >= 0; --i) lcn = lcn << 8 | static_cast<uint8_t>(boot[0x30 + i]);
    return static_cast<int64_t>(lcn) * static_cast<uint8_t>(boot[0x0D]);
}

class ScanResumeTest : public ::testing::Test {
  protected:
    std::filesystem::path File(const std::string& name) const { return dir_.path() / name; }

    // Runs the scan from the checkpoint in file (from the start when there is none), stopping after
    // stopAfter more blocks (never when negative); the checkpoint goes back into file.
    ScanResults Run(IStorageDevice& device, const std::filesystem::path& file, int64_t stopAfter) {
        ScanResults scan = FreshScan();
        ScanCheckpointInfo info;
        ResumableScan how;
        if (std::filesystem::exists(file)) {
            EXPECT_TRUE(IsScanCheckpointFile(file.string()));
            EXPECT_EQ(ReadScanCheckpointFile(file.string(), device, info, *scan.store), StateFileResult::kOk);
            EXPECT_TRUE(CheckpointFits(info, scan.analysers, GetScanSettings(), device));
            how.resume = &info.point;
        }
        how.sink = [&](int64_t next, const SearchCounters& counters) {
            ASSERT_TRUE(WriteScanCheckpointFile(file.string(), ComputeSourceIdentity(device, "image"),
                                                scan.analysers, *scan.store, device.GetTotalSectors(), next,
                                                counters));
        };
        StopAfter stop(stopAfter < 0 ? INT64_MAX : stopAfter);
        EXPECT_EQ(RunSectorScan(&device, scan.analysers, scan.candidates, &stop, how),
                  SectorScanOutcome::kDone);
        return scan;
    }

    std::vector<std::filesystem::path> Images() {
        std::vector<std::filesystem::path> images;
        const std::filesystem::path sample = testing::UnpackSample(dir_.path());
        if (!sample.empty()) {
            images.push_back(sample);
            // $MFT's first records in the last sectors of a block, which wait for the next one.
            const int64_t offset = (1000 + 992 - MftSector(sample) % 1000) % 1000;
            images.push_back(Shifted(sample, offset, dir_.path() / "ntfs-shifted.img"));
        }
        // Disks and volumes with every file system the scan knows, a formatted one among them.
        if (testing::MakeToolImages(dir_.path(), "disk-mbr,fat32-formatted,ext3"))
            for (const char* name : {"disk-mbr.img", "fat32-formatted.img", "ext3.img"})
                if (std::filesystem::exists(dir_.path() / name)) images.push_back(dir_.path() / name);
        // An Ext3 superblock cut by the first block boundary: its first sector waits for its second.
        if (std::filesystem::exists(dir_.path() / "ext3.img"))
            images.push_back(Shifted(dir_.path() / "ext3.img", 997, dir_.path() / "ext3-shifted.img"));
        return images;
    }

    ScopedTempDir dir_;
};

TEST_F(ScanResumeTest, ResumedScansEndAsOneThatNeverStopped) {
    const std::vector<std::filesystem::path> images = Images();
    if (images.empty()) GTEST_SKIP() << "no sample volume";
    for (const std::filesystem::path& image : images) {
        SCOPED_TRACE(image.string());
        CImageFileDevice device(image.string());
        ASSERT_TRUE(device.Open());
        const int64_t blocks = (device.GetTotalSectors() + kScanBlockSectors - 1) / kScanBlockSectors;
        ASSERT_GE(blocks, 4);
        ScanResults whole = FreshScan();
        ASSERT_TRUE(RunSectorScan(&device, whole.analysers, whole.candidates, nullptr));
        ASSERT_FALSE(whole.candidates.empty());
        const std::string expected = Outcome(whole, device, File("whole.rdf"));

        // Each row: the blocks fed before each stop, then the rest. A small image stops at every
        // block boundary once, since what a boundary cuts depends on what lies there.
        std::vector<std::vector<int64_t>> stops = {{0}, {blocks / 4, blocks / 2}, {1, 1, 1}};
        if (blocks <= 64) {
            for (int64_t k = 1; k < blocks; ++k) stops.push_back({k});
        } else {
            for (const int64_t k : {int64_t{1}, blocks / 3, blocks / 2, blocks - 1}) stops.push_back({k});
        }
        for (const std::vector<int64_t>& row : stops) {
            SCOPED_TRACE(::testing::PrintToString(row));
            const std::filesystem::path file = File("resumed.rdf");
            std::filesystem::remove(file);
            for (const int64_t fed : row) Run(device, file, fed);
            ScanResults rest = Run(device, file, -1);
            const std::string got = Outcome(rest, device, File("rest.rdf"));
            EXPECT_TRUE(got == expected)
                << "the outcomes differ (" << got.size() << " and " << expected.size() << " bytes)";
        }
    }
}

// A process killed mid-scan leaves the last checkpoint written on the way, not the one of a cancel.
TEST_F(ScanResumeTest, TheLastPeriodicCheckpointIsEnoughToGoOn) {
    const std::filesystem::path image = testing::UnpackSample(dir_.path());
    if (image.empty()) GTEST_SKIP() << "no sample volume";
    CImageFileDevice device(image.string());
    ASSERT_TRUE(device.Open());
    ScanResults whole = FreshScan();
    ASSERT_TRUE(RunSectorScan(&device, whole.analysers, whole.candidates, nullptr));
    const std::string expected = Outcome(whole, device, File("whole.rdf"));

    const std::filesystem::path file = File("killed.rdf");
    ScanResults first = FreshScan();
    int64_t written = 0;
    ResumableScan how;
    how.policy.sectors = 3 * kScanBlockSectors;
    how.sink = [&](int64_t next, const SearchCounters& counters) {
        // The checkpoint of the cancel is the one a killed process never writes.
        if (next >= 10) return;
        ++written;
        ASSERT_TRUE(WriteScanCheckpointFile(file.string(), ComputeSourceIdentity(device, "image"),
                                            first.analysers, *first.store, device.GetTotalSectors(), next,
                                            counters));
    };
    StopAfter stop(10);
    ASSERT_EQ(RunSectorScan(&device, first.analysers, first.candidates, &stop, how),
              SectorScanOutcome::kDone);
    ASSERT_GE(written, 3);
    ScanResults rest = Run(device, file, -1);
    EXPECT_TRUE(Outcome(rest, device, File("rest.rdf")) == expected);
}

TEST_F(ScanResumeTest, CheckpointsOfAnotherSourceOrOtherOptionsOrDamagedAreNotTakenUp) {
    const std::filesystem::path image = testing::UnpackSample(dir_.path());
    if (image.empty()) GTEST_SKIP() << "no sample volume";
    CImageFileDevice device(image.string());
    ASSERT_TRUE(device.Open());
    const std::filesystem::path file = File("stopped.rdf");
    Run(device, file, 5);
    ASSERT_TRUE(IsScanCheckpointFile(file.string()));

    // A finished state file is no checkpoint, and ls of a checkpoint is no finished scan.
    ScanResults loaded;
    EXPECT_NE(LoadScanStateFile(file.string(), device, loaded), StateFileResult::kOk);

    ScanResults scan = FreshScan();
    ScanCheckpointInfo info;
    ASSERT_EQ(ReadScanCheckpointFile(file.string(), device, info, *scan.store), StateFileResult::kOk);
    EXPECT_EQ(info.point.nextBlock, 5);

    // Other options: fewer signature types, or the boot records left out.
    ScanSettings other = GetScanSettings();
    other.raw.chosenTypes.pop_back();
    EXPECT_FALSE(CheckpointFits(info, scan.analysers, other, device));
    other = GetScanSettings();
    other.useBootRecords = false;
    EXPECT_FALSE(CheckpointFits(info, scan.analysers, other, device));
    // Other analysers.
    AnalyserList fewer(scan.analysers.begin(), scan.analysers.end() - 1);
    EXPECT_FALSE(CheckpointFits(info, fewer, GetScanSettings(), device));

    // Another source of another size.
    std::filesystem::copy_file(image, File("other.img"));
    std::filesystem::resize_file(File("other.img"), std::filesystem::file_size(image) + 512 * 1000);
    CImageFileDevice otherDevice(File("other.img").string());
    ASSERT_TRUE(otherDevice.Open());
    ScanCheckpointInfo otherInfo;
    EXPECT_EQ(ReadScanCheckpointFile(file.string(), otherDevice, otherInfo, *scan.store),
              StateFileResult::kOtherSource);

    // An analyser's checkpoint that does not read back makes the driver refuse, not scan on.
    for (auto& checkpoint : info.point.checkpoints) {
        ScanResults again = FreshScan();
        ScanCheckpointInfo fresh;
        ASSERT_EQ(ReadScanCheckpointFile(file.string(), device, fresh, *again.store), StateFileResult::kOk);
        const size_t k = static_cast<size_t>(&checkpoint - info.point.checkpoints.data());
        fresh.point.checkpoints[k].resize(fresh.point.checkpoints[k].size() / 2);
        ResumableScan how;
        how.resume = &fresh.point;
        EXPECT_EQ(RunSectorScan(&device, again.analysers, again.candidates, nullptr, how),
                  SectorScanOutcome::kResumeRefused)
            << "analyser " << k;
    }
}

}  // namespace
}  // namespace keldrin
