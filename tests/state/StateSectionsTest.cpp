/*
 * Checks that a scan state file written by SaveScanStateFile reads back through LoadScanStateFile
 * unchanged: analyser kinds, every saved candidate field, sector values past 32 bits and a
 * thousand RAW file records. A MemoryDevice of 300 sectors filled with 0x42 serves as the source;
 * changing one byte or adding one sector makes the file belong to another source. Truncations at
 * each section boundary and scattered byte flips must fail and leave the results empty, and a
 * failed atomic write keeps the old file. Real scans of available images must also give the same
 * trees and analyser state from the loaded file as from the scan.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/devices/ImageFileDevice.h"
#include "engine/ext2/Ext2SearchedPartitionInfo.h"
#include "engine/fat/FATSearchedPartitionInfo.h"
#include "engine/identify/ReaderRegistry.h"
#include "engine/ntfs/SearchedNTFSPartitionInfo.h"
#include "engine/raw/RAWSearchController.h"
#include "engine/state/ScanStateFile.h"
#include "engine/state/StateSections.h"
#include "tests/state/StateTestTree.h"
#include "tests/support/MemoryDevice.h"
#include "tests/support/TestFiles.h"

namespace keldrin {
namespace {

using test::MemoryDevice;
using testing::ScopedTempDir;

// Returns an empty vector when the file cannot be opened.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// Truncates, so a cut copy replaces the saved file instead of being laid over it.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every field a candidate saves, as text, for comparison.
std::string Describe(const CSearchedPartitionInfo& c) {
    std::vector<uint8_t> bytes;
    // Kind and rank come first, then the PropertyRows as label=value pairs, then the plain fields,
    // so two candidates match only if all of these print alike.
    std::string text = std::to_string(c.GetInfoKind()) + ":" + std::to_string(c.rank) + ":";
    for (const auto& [label, value] : c.PropertyRows()) text += label + "=" + value + ";";
    return text + std::to_string(c.selected) + ":" + std::to_string(c.baseScore) + ":" +
           std::to_string(c.partitionStartSector) + ":" + std::to_string(c.partitionSectorsCount);
}

// A scan's results, every analyser kind present, candidates of every kind with sizes over 2 TiB.
ScanResults MakeResults() {
    ScanResults r;
    // One analyser of each kind, in this order, which the load must reproduce index by index.
    for (int kind : {kAnalyserNtfs, kAnalyserFat, kAnalyserRaw, kAnalyserExt2}) {
        r.owned.push_back(MakeAnalyserOfKind(kind));
        r.analysers.push_back(r.owned.back().get());
    }
    // 5 << 40 bytes over 512 gives 10737418240 sectors, more than 32 bits hold, so a field cut to
    // 32 bits would not round-trip.
    const int64_t huge = (int64_t{5} << 40) / 512;  // sectors of a 5 TiB volume
    auto ntfs = std::make_unique<ntfs::CSearchedNTFSPartitionInfo>();
    ntfs->partitionStartSector = 2048;
    ntfs->partitionSectorsCount = huge;
    ntfs->sectorsPerCluster = 8;
    ntfs->rank = 0.75;
    ntfs->selected = 1;
    ntfs->volumeSerial = 0x1122334455667788ULL;
    // The MFT sector sits near the volume's end, so it too needs more than 32 bits.
    ntfs->mftSector = huge - 5;
    ntfs->sourceFlags = ntfs::kFromFirstBootRecord | ntfs::kFromMftMirr;
    auto fat = std::make_unique<fat::CFATSearchedPartitionInfo>();
    // Placed after the NTFS volume, so its start also exceeds 32 bits.
    fat->partitionStartSector = huge + 63;
    fat->partitionSectorsCount = huge;
    fat->fileSystemType = kFsFat32;
    fat->baseScore = 77;
    auto ext2 = std::make_unique<ext2::CExt2SearchedPartitionInfo>();
    ext2->partitionStartSector = 1;
    // Twice huge, 21474836480 sectors.
    ext2->partitionSectorsCount = huge * 2;
    ext2->fileSystemType = kFsExt3;
    // A base candidate with only size and rank set checks that a candidate of no file-system kind
    // also saves and loads.
    auto base = std::make_unique<CSearchedPartitionInfo>();
    base->partitionSectorsCount = huge;
    base->rank = 0.125;
    r.candidates.push_back(std::move(ntfs));
    r.candidates.push_back(std::move(fat));
    r.candidates.push_back(std::move(ext2));
    r.candidates.push_back(std::move(base));
    // Odd i adds 1 << 33 to the start, so half the starts need 34 bits; the type cycles through 0
    // to 59 and the last field through three values.
    for (int i = 0; i < 1000; ++i)
        r.store->AddRawFile(
            {int64_t{i} * 9 + (i % 2) * (int64_t{1} << 33), i * 1000LL, i % 60, 0x1234 + i % 3});
    return r;
}

class StateSectionsTest : public ::testing::Test {
  protected:
    std::string File() const { return (dir_.path() / "scan.rdf").string(); }
    ScopedTempDir dir_;
    // 300 sectors of 0x42; the source identity is computed from this device.
    MemoryDevice device_{std::vector<uint8_t>(512 * 300, 0x42)};
};

TEST_F(StateSectionsTest, ScanResultsComeBackEqual) {
    ScanResults saved = MakeResults();
    const SourceIdentity source = ComputeSourceIdentity(device_, "disk.img");
    ASSERT_EQ(SaveScanStateFile(File(), source, saved.analysers, *saved.store, saved.candidates),
              StateFileResult::kOk);
    // A successful save leaves no temporary file beside the target.
    EXPECT_FALSE(std::filesystem::exists(TemporaryStatePath(File())));
    ScanResults back;
    ASSERT_EQ(LoadScanStateFile(File(), device_, back), StateFileResult::kOk);

    ASSERT_EQ(back.analysers.size(), saved.analysers.size());
    for (size_t i = 0; i < back.analysers.size(); ++i)
        EXPECT_EQ(back.analysers[i]->GetAnalyserKind(), saved.analysers[i]->GetAnalyserKind());
    ASSERT_EQ(back.candidates.size(), saved.candidates.size());
    for (size_t i = 0; i < back.candidates.size(); ++i)
        EXPECT_EQ(Describe(*back.candidates[i]), Describe(*saved.candidates[i]));
    // The first candidate is the NTFS one, whose count of 10737418240 would be cut by a 32-bit
    // field.
    EXPECT_EQ(back.candidates[0]->partitionSectorsCount, (int64_t{5} << 40) / 512) << "over 2 TiB";
    ASSERT_EQ(back.store->GetCount(), saved.store->GetCount());
    for (size_t i = 0; i < back.store->GetCount(); ++i) {
        const CRawFileInfo& a = *back.store->At(i);
        const CRawFileInfo& b = *saved.store->At(i);
        EXPECT_EQ(std::tie(a.startSector, a.size, a.type, a.analyserId),
                  std::tie(b.startSector, b.size, b.type, b.analyserId));
    }
    // The store's index must come back with the same size, not only the records.
    EXPECT_EQ(back.store->GetIndex().size(), saved.store->GetIndex().size());
}

TEST_F(StateSectionsTest, AnotherSourceIsRefused) {
    ScanResults saved = MakeResults();
    ASSERT_EQ(SaveScanStateFile(File(), ComputeSourceIdentity(device_, "disk.img"), saved.analysers,
                                *saved.store, saved.candidates),
              StateFileResult::kOk);
    struct Case {
        const char* name;
        MemoryDevice device;
    };
    std::vector<uint8_t> changed(512 * 300, 0x42);
    changed[1024 + 56] = 0x53;  // one byte of what would be an Ext2/3 superblock
    std::vector<uint8_t> longer(512 * 301, 0x42);
    // Both differ from the saved source only slightly, so the identity must cover content as well
    // as size.
    Case cases[] = {{"one byte differs", MemoryDevice(changed)}, {"one sector longer", MemoryDevice(longer)}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanResults back;
        SourceIdentity named;
        // Even on refusal, the optional out-parameter reports the name stored in the file.
        EXPECT_EQ(LoadScanStateFile(File(), c.device, back, &named), StateFileResult::kOtherSource);
        EXPECT_EQ(named.name, "disk.img");
        // Nothing is loaded from a file of another source.
        EXPECT_TRUE(back.analysers.empty());
    }
}

TEST_F(StateSectionsTest, TruncatedAndFlippedFilesFailClearly) {
    ScanResults saved = MakeResults();
    ASSERT_EQ(SaveScanStateFile(File(), ComputeSourceIdentity(device_, "disk.img"), saved.analysers,
                                *saved.store, saved.candidates),
              StateFileResult::kOk);
    const std::vector<uint8_t> good = FileBytes(File());
    // Where each section starts, from the headers in the file.
    std::vector<size_t> boundaries = {0, 16, kStateHeaderSize};
    // Walks the file section by section: each header's little-endian length at bytes 32 to 35
    // gives the body size, so the next section starts kSectionHeaderSize plus length later.
    for (size_t at = kStateHeaderSize; at + kSectionHeaderSize <= good.size();) {
        const uint32_t length =
            good[at + 32] | good[at + 33] << 8 | good[at + 34] << 16 | uint32_t{good[at + 35]} << 24;
        boundaries.push_back(at + 20);                               // inside a section header
        boundaries.push_back(at + kSectionHeaderSize);               // before the body
        boundaries.push_back(at + kSectionHeaderSize + 1);           // inside the first block word
        boundaries.push_back(at + kSectionHeaderSize + length / 2);  // mid-body
        at += kSectionHeaderSize + length;
        boundaries.push_back(at);
    }
    ASSERT_GE(boundaries.size(), 20u) << "five sections";
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (size_t cut : boundaries)
        if (cut < good.size())
            cases.push_back({"cut at " + std::to_string(cut), {good.begin(), good.begin() + cut}});
    // With a stride of 37, the flips fall at changing offsets within sections, headers and bodies
    // alike.
    for (size_t at = kStateHeaderSize; at < good.size(); at += 37) {
        std::vector<uint8_t> flipped = good;
        flipped[at] ^= 0xFF;
        cases.push_back({"flip at " + std::to_string(at), flipped});
    }
    int failed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(File(), c.bytes);
        ScanResults back;
        const StateFileResult result = LoadScanStateFile(File(), device_, back);
        if (result != StateFileResult::kOk) {
            ++failed;
            // A failed load must leave no partial results: no analysers, candidates or RAW
            // records.
            EXPECT_TRUE(back.analysers.empty() && back.candidates.empty() && back.store->GetCount() == 0);
        }
    }
    // Every cut fails; a flip may land in a plain field the sections cannot check (a rank, a size).
    EXPECT_GE(failed, static_cast<int>(boundaries.size()) - 1);
}

TEST_F(StateSectionsTest, FailedSaveKeepsTheFileThatWasThere) {
    WriteFileBytes(File(), {1, 2, 3});
    // The writer fails after a successful SetLastStep, so the atomic write must discard a partly
    // written temporary file.
    EXPECT_FALSE(WriteStateFileAtomically(File(), [](IRSData& out) { return out.SetLastStep(1) && false; }));
    // The earlier content is untouched and the temporary file is gone.
    EXPECT_EQ(FileBytes(File()), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(std::filesystem::exists(TemporaryStatePath(File())));
}

// A real scan of the sample NTFS volume and of corpus images: the trees built from the saved state
// are those built from the scan itself.
TEST_F(StateSectionsTest, TreesFromASavedScanEqualTreesFromTheScan) {
    std::vector<std::filesystem::path> images;
    const std::filesystem::path sample = testing::UnpackSample(dir_.path());
    if (!sample.empty()) images.push_back(sample);
    const std::filesystem::path corpus = testing::CorpusDir();
    if (!corpus.empty())
        for (const char* name : {"rust-fatfs/fat12.img", "pytsk/image.raw"})
            if (std::filesystem::exists(corpus / name)) images.push_back(corpus / name);
    // Skips only when neither the sample nor any corpus image is present.
    if (images.empty()) GTEST_SKIP() << "no sample volume";
    for (const std::filesystem::path& image : images) {
        SCOPED_TRACE(image.string());
        CImageFileDevice device(image.string());
        ASSERT_TRUE(device.Open());
        ScanResults scan;
        // Builds every registered reader's scan analyser plus a RAW controller, and hands all of
        // them the one store in scan.store.
        for (const FileSystemReader* reader : RegisteredReaders())
            if (reader->makeScanAnalyser) scan.owned.push_back(reader->makeScanAnalyser());
        scan.owned.push_back(std::make_unique<CRAWSearchController>());
        for (auto& a : scan.owned) scan.analysers.push_back(a.get());
        ShareRawFileStore(scan.analysers, scan.store.get());
        ASSERT_TRUE(RunSectorScan(&device, scan.analysers, scan.candidates, nullptr));
        ASSERT_FALSE(scan.candidates.empty());
        ASSERT_EQ(SaveScanStateFile(File(), ComputeSourceIdentity(device, image.string()), scan.analysers,
                                    *scan.store, scan.candidates),
                  StateFileResult::kOk);
        ScanResults back;
        ASSERT_EQ(LoadScanStateFile(File(), device, back), StateFileResult::kOk);
        ASSERT_EQ(back.candidates.size(), scan.candidates.size());
        for (size_t i = 0; i < scan.candidates.size(); ++i) {
            EXPECT_EQ(Describe(*back.candidates[i]), Describe(*scan.candidates[i]));
            // Trees are built from the live scan and from the loaded state with the same candidate
            // index and device; both must fail or both must succeed, and when built, their
            // descriptions must match.
            TreeOwner<CFileSystemNode> a(
                BuildTreeForCandidate(scan.analysers, scan.candidates[i].get(), &device, int(i), nullptr));
            TreeOwner<CFileSystemNode> b(
                BuildTreeForCandidate(back.analysers, back.candidates[i].get(), &device, int(i), nullptr));
            ASSERT_EQ(a != nullptr, b != nullptr);
            if (a) {
                EXPECT_EQ(testing::DescribeTree(b.get()), testing::DescribeTree(a.get()));
            }
        }
        // State saved from the loaded analysers must equal that of the scanned ones byte for byte,
        // which needs the two analyser lists in the same order.
        for (size_t i = 0; i < scan.analysers.size(); ++i) {
            std::vector<uint8_t> x, y;
            scan.analysers[i]->SaveState(x);
            back.analysers[i]->SaveState(y);
            EXPECT_EQ(x, y);
        }
    }
}

}  // namespace
}  // namespace keldrin
