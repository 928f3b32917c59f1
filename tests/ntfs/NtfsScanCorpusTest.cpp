// The NTFS analyser of the sector scan over real volumes of the corpus: the intact volume is the
// best candidate, and the volume is still found where its boot sector and first 64 KiB are gone.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/ntfs/NTFSSearchController.h"
#include "engine/search/SectorScan.h"
#include "tests/support/MemoryDevice.h"

namespace keldrin::ntfs {
namespace {

namespace fs = std::filesystem;
using keldrin::test::MemoryDevice;

// The whole image, unpacked when gzipped; empty when it is missing.
std::vector<uint8_t> ReadImage(const fs::path& path) {
    std::vector<uint8_t> bytes;
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) return bytes;
    std::vector<uint8_t> buffer(1 << 20);
    int n = 0;
    while ((n = gzread(in, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
    gzclose(in);
    bytes.resize(bytes.size() / kSectorSize * kSectorSize);
    return bytes;
}

struct Found {
    CandidateList results;
};

Found ScanImage(std::vector<uint8_t> bytes) {
    MemoryDevice device(std::move(bytes));
    CNTFSSearchController analyser;
    Found found;
    EXPECT_TRUE(RunSectorScan(&device, {&analyser}, found.results, nullptr));
    return found;
}

// Each image's volume: its first sector and its size in sectors (0: the whole image).
struct Image {
    const char* name;
    int64_t start;
    int64_t sectors;
};
const Image kImages[] = {{"colinfinck-ntfs/testfs1", 0, 0},
                         {"dfir_ntfs/ntfs3.raw.gz", 0, 0},
                         {"dfir_ntfs/ntfs_index.raw.gz", 128, 59392},
                         {"dfvfs/windows_volume.raw.gz", 0, 0}};

TEST(NtfsScanCorpus, IntactVolumeIsTheBestSelectedCandidate) {
    int seen = 0;
    for (const auto& [name, start, sectors] : kImages) {
        std::vector<uint8_t> bytes = ReadImage(fs::path(KELDRIN_CORPUS_DIR) / name);
        if (bytes.empty()) continue;
        ++seen;
        const int64_t total = sectors ? sectors : static_cast<int64_t>(bytes.size() / kSectorSize);
        Found found = ScanImage(std::move(bytes));
        ASSERT_FALSE(found.results.empty()) << name;
        const CSearchedPartitionInfo& best = *found.results.front();
        EXPECT_EQ(best.partitionStartSector, start) << name;
        EXPECT_EQ(best.selected, 1) << name;
        EXPECT_GE(best.partitionSectorsCount, total - 8) << name;
        const auto& ntfs = dynamic_cast<const CSearchedNTFSPartitionInfo&>(best);
        EXPECT_NE(ntfs.sourceFlags & kFromFirstBootRecord, 0u) << name;
        EXPECT_EQ(ntfs.upCaseMatch, 256) << name;
        EXPECT_EQ(ntfs.attrDefMatch, 5) << name;
        std::printf(
            "%s: %zu candidates, best flags 0x%03x base %lld folders %lld upcase %lld attrdef %lld log "
            "%lld\n",
            name, found.results.size(), ntfs.sourceFlags, static_cast<long long>(ntfs.baseScore),
            static_cast<long long>(ntfs.foldersMatch), static_cast<long long>(ntfs.upCaseMatch),
            static_cast<long long>(ntfs.attrDefMatch), static_cast<long long>(ntfs.logFileMatch));
    }
    if (seen == 0) GTEST_SKIP() << "no NTFS image in the corpus";
}

TEST(NtfsScanCorpus, VolumeWithoutItsFirst64KiBIsStillFoundAtItsStart) {
    int seen = 0;
    for (const auto& [name, start, sectors] : kImages) {
        std::vector<uint8_t> bytes = ReadImage(fs::path(KELDRIN_CORPUS_DIR) / name);
        if (bytes.empty()) continue;
        ++seen;
        const size_t from = static_cast<size_t>(start) * kSectorSize;
        std::fill(bytes.begin() + from, bytes.begin() + std::min(bytes.size(), from + 65536), 0);
        Found found = ScanImage(std::move(bytes));
        bool atStart = false;
        for (const auto& c : found.results) atStart = atStart || c->partitionStartSector == start;
        EXPECT_TRUE(atStart) << name;
    }
    if (seen == 0) GTEST_SKIP() << "no NTFS image in the corpus";
}

}  // namespace
}  // namespace keldrin::ntfs
