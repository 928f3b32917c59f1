// The FAT analyser of the sector scan over real volumes of the corpus, beside the NTFS one: the
// intact volume is the best selected candidate, and with its boot sector zeroed the volume is
// still found where its data area begins.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/fat/FATBootRecord.h"
#include "engine/fat/FATSearchController.h"
#include "engine/ntfs/NTFSSearchController.h"
#include "engine/search/SectorScan.h"
#include "tests/support/ImageTools.h"
#include "tests/support/MemoryDevice.h"
#include "tests/support/TestFiles.h"

namespace keldrin::fat {
namespace {

namespace fs = std::filesystem;
using keldrin::test::MemoryDevice;

std::vector<uint8_t> ReadImage(const fs::path& path) {
    return keldrin::testing::ReadImageBytes(path);
}

CandidateList ScanAll(MemoryDevice& device) {
    CFATSearchController fat;
    ntfs::CNTFSSearchController ntfs;
    CandidateList results;
    EXPECT_TRUE(RunSectorScan(&device, {&ntfs, &fat}, results, nullptr));
    return results;
}

// fat32_small.raw of the corpus has 2048-byte sectors, which the scan does not read: the FAT32
// volume comes from the image tools below.
constexpr const char* kImages[] = {"rust-fatfs/fat12.img", "dfir_ntfs/fat16.raw.gz"};

void CheckIntact(const std::string& name, std::vector<uint8_t> bytes) {
    SCOPED_TRACE(name);
    const CFATBootRecord boot{std::span<const uint8_t>(bytes).first(kSectorSize)};
    ASSERT_TRUE(boot.IsValid());
    MemoryDevice device(std::move(bytes));
    const CandidateList results = ScanAll(device);
    ASSERT_FALSE(results.empty());
    const CSearchedPartitionInfo& best = *results.front();
    EXPECT_EQ(best.GetInfoKind(), kInfoFat);
    EXPECT_EQ(best.fileSystemType, boot.GetType());
    EXPECT_EQ(best.partitionStartSector, 0);
    EXPECT_EQ(best.selected, 1);
    EXPECT_EQ(best.baseScore, 100);
}

void CheckZeroedBoot(const std::string& name, std::vector<uint8_t> bytes) {
    SCOPED_TRACE(name);
    CandidateList intact;
    {
        MemoryDevice device(bytes);
        intact = ScanAll(device);
    }
    ASSERT_FALSE(intact.empty());
    const int64_t dataStart = intact.front()->dataAreaStartSector;
    const int spc = intact.front()->sectorsPerCluster;
    std::fill(bytes.begin(), bytes.begin() + kSectorSize, 0);
    MemoryDevice device(std::move(bytes));
    const CandidateList results = ScanAll(device);
    const CSearchedPartitionInfo* found = nullptr;
    for (const auto& c : results)
        if (c->GetInfoKind() == kInfoFat && c->dataAreaStartSector == dataStart &&
            c->sectorsPerCluster == spc)
            found = c.get();
    ASSERT_NE(found, nullptr);
    std::printf(
        "%s: zeroed boot sector, candidate at data area %lld, partition start %lld, folders %lld, "
        "rank %.2f%s\n",
        name.c_str(), static_cast<long long>(dataStart), static_cast<long long>(found->partitionStartSector),
        static_cast<long long>(found->foldersMatch), found->rank, found->selected ? ", selected" : "");
}

TEST(FatScanCorpus, IntactVolumeIsTheBestSelectedCandidate) {
    for (const char* name : kImages) {
        std::vector<uint8_t> bytes = ReadImage(fs::path(KELDRIN_CORPUS_DIR) / name);
        if (bytes.empty()) GTEST_SKIP() << "corpus image missing";
        CheckIntact(name, std::move(bytes));
    }
}

TEST(FatScanCorpus, ZeroedBootSectorStillGivesTheDataArea) {
    for (const char* name : kImages) {
        std::vector<uint8_t> bytes = ReadImage(fs::path(KELDRIN_CORPUS_DIR) / name);
        if (bytes.empty()) GTEST_SKIP() << "corpus image missing";
        CheckZeroedBoot(name, std::move(bytes));
    }
}

TEST(FatScanCorpus, ImagesOfTheImageTools) {
    const testing::ScopedTempDir work;
    if (!testing::MakeToolImages(work.path(), "fat16,fat32"))
        GTEST_SKIP() << "the image tools cannot run here";
    for (const char* name : {"fat16.img", "fat32.img"}) {
        CheckIntact(name, ReadImage(work.path() / name));
        CheckZeroedBoot(name, ReadImage(work.path() / name));
    }
}

}  // namespace
}  // namespace keldrin::fat
