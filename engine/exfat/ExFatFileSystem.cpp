/*
 * Opens an exFAT volume at a sector offset and answers which clusters hold a file's data and what
 * bytes they contain. Open gets the geometry from the boot region or its backup, and the
 * constructor binds the active FAT. ReadRootSpecials then loads the bitmap, up-case table and
 * label from the root folder. Runs and Chain turn FAT links into cluster runs, and ReadRuns reads
 * those runs from the device.
 */
#include "engine/exfat/ExFatFileSystem.h"

#include <algorithm>
#include <unordered_set>

#include "engine/bytes/LeReader.h"
#include "engine/exfat/ExFatEntrySet.h"
#include "engine/exfat/ExFatLayout.h"

namespace keldrin::exfat {
namespace {

// The root's special entries come first; a root this long holding none of them has none.
constexpr uint64_t kRootSpecialsBytes = 1 << 20;

}  // namespace

CExFatFileSystem::CExFatFileSystem(IStorageDevice& device, int64_t volumeStart, const ExFatGeometry& geometry)
    : device_(device),
      volumeStart_(volumeStart),
      geometry_(geometry),
      fat_(device, volumeStart + geometry.ActiveFatSector(), geometry.clusterCount) {}

std::unique_ptr<CExFatFileSystem> CExFatFileSystem::Open(IStorageDevice* device, int64_t volumeStart) {
    if (!device || volumeStart < 0) return nullptr;
    bool fromBackup = false;
    const std::optional<ExFatGeometry> geometry = ReadBootRegion(*device, volumeStart, &fromBackup);
    if (!geometry) return nullptr;
    std::unique_ptr<CExFatFileSystem> fs = Open(device, volumeStart, *geometry);
    // Only this overload learns whether the backup region was used; the geometry overload leaves
    // fromBackup_ false.
    if (fs) fs->fromBackup_ = fromBackup;
    return fs;
}

std::unique_ptr<CExFatFileSystem> CExFatFileSystem::Open(IStorageDevice* device, int64_t volumeStart,
                                                         const ExFatGeometry& geometry) {
    // Rejects a start where adding the volume's sector count would overflow int64, which keeps
    // later sector sums in range.
    if (!device || volumeStart < 0 || volumeStart > INT64_MAX - geometry.volumeSectors) return nullptr;
    auto fs = std::make_unique<CExFatFileSystem>(*device, volumeStart, geometry);
    fs->ReadRootSpecials();
    return fs;
}

bool CExFatFileSystem::IsClusterUsed(uint32_t cluster) const {
    if (!geometry_.IsCluster(cluster)) return false;
    // Bit 0 of the bitmap is cluster 2, so cluster 10 is bit 8: byte 1, bit 0. Clusters past the
    // bitmap's bytes, or any cluster when there is no bitmap, read as free.
    const uint32_t bit = cluster - 2;
    return bit / 8 < bitmap_.size() && (bitmap_[bit / 8] >> (bit % 8) & 1) != 0;
}

ExFatRuns CExFatFileSystem::Runs(uint32_t first, uint64_t length, bool noFatChain, bool deleted) {
    ExFatRuns out;
    if (length == 0 || !geometry_.IsCluster(first)) return out;
    const uint64_t bytes = geometry_.ClusterBytes();
    // Rounds up: 10000 bytes in 4096-byte clusters need 2 + 1 = 3 clusters.
    const uint64_t needed = length / bytes + (length % bytes != 0);
    if (noFatChain) {
        // A contiguous file is cut at the heap's end: with 100 clusters and first cluster 98, it
        // gets at most 100 - 96 = 4 clusters.
        const uint64_t inVolume = uint64_t{geometry_.clusterCount} - (first - 2);
        out.clusters = std::min(needed, inVolume);
        out.runs.AddRun({first - 2u, out.clusters});
        return out;
    }
    if (!deleted) return Chain(first, needed);
    // A deleted chain: its first cluster, then links the FAT kept to clusters still free.
    std::unordered_set<uint32_t> seen;
    uint32_t cur = first;
    while (out.clusters < needed) {
        out.runs.AddRun({cur - 2u, 1});
        ++out.clusters;
        seen.insert(cur);
        const std::optional<uint32_t> next = fat_.Entry(cur);
        // The first cluster is always kept. The walk stops at a link that is not a cluster, at a
        // cluster another file now uses, or at one already taken.
        if (!next || !geometry_.IsCluster(*next) || IsClusterUsed(*next) || seen.count(*next)) break;
        cur = *next;
    }
    return out;
}

ExFatRuns CExFatFileSystem::Chain(uint32_t first, uint64_t maxClusters) {
    ExFatRuns out;
    if (!geometry_.IsCluster(first)) return out;
    // A chain cannot be longer than the volume; past that it loops.
    maxClusters = std::min<uint64_t>(maxClusters, geometry_.clusterCount);
    std::unordered_set<uint32_t> seen;
    uint32_t cur = first;
    while (out.clusters < maxClusters) {
        out.runs.AddRun({cur - 2u, 1});
        ++out.clusters;
        const std::optional<uint32_t> next = fat_.Entry(cur);
        // Each cluster is recorded before its link is checked, so a break still keeps the cluster
        // the walk reached.
        seen.insert(cur);
        // Coming back on itself: the clusters after the loop are not known.
        if (!next || !geometry_.IsCluster(*next) || seen.count(*next)) break;
        cur = *next;
    }
    return out;
}

bool CExFatFileSystem::ReadRuns(const ExFatRuns& runs, uint64_t maxBytes, std::vector<uint8_t>& out) const {
    out.clear();
    const uint64_t clusterBytes = geometry_.ClusterBytes();
    // Only whole clusters are read: maxBytes is rounded down, so 1 MiB in 4096-byte clusters
    // allows 256 clusters even when the runs hold more.
    const uint64_t total = std::min(maxBytes / clusterBytes, runs.clusters) * clusterBytes;
    out.resize(static_cast<size_t>(total));
    uint64_t at = 0;
    for (const Extent& run : runs.runs.Runs()) {
        if (at >= total) break;
        const uint64_t clusters = std::min(run.length, (total - at) / clusterBytes);
        const int64_t sector = volumeStart_ + geometry_.ClusterSector(static_cast<uint32_t>(run.start + 2));
        if (!device_.ReadSectors(out.data() + at, sector,
                                 static_cast<int64_t>(clusters * geometry_.sectorsPerCluster)))
            return false;
        at += clusters * clusterBytes;
    }
    // If a read fails, the function returns before this, and out keeps its full size with the
    // unread part left zero.
    out.resize(static_cast<size_t>(at));
    return true;
}

void CExFatFileSystem::ReadRootSpecials() {
    // Asks for one cluster more than 1 MiB holds, but ReadRuns then caps the bytes at 1 MiB, so
    // only the root's leading entries are scanned.
    const ExFatRuns root = Chain(geometry_.rootCluster, kRootSpecialsBytes / geometry_.ClusterBytes() + 1);
    std::vector<uint8_t> bytes;
    if (!ReadRuns(root, kRootSpecialsBytes, bytes)) return;
    bool haveBitmap = false;
    bool haveUpcase = false;
    bool haveLabel = false;
    for (size_t at = 0; at + kEntrySize <= bytes.size(); at += kEntrySize) {
        const std::span<const uint8_t> entry(bytes.data() + at, kEntrySize);
        const LeReader in(entry);
        const uint8_t type = entry[0];
        if (type == kEndOfDirectory) break;
        // With two FATs there are two bitmaps; the first (flags bit 0 clear) goes with the first FAT.
        if (type == kEntryBitmap && !haveBitmap && ((in.U8(1) & 1) != 0) == geometry_.secondFatActive) {
            const uint64_t length =
                std::min<uint64_t>(in.U64(kStreamDataLength), (uint64_t{geometry_.clusterCount} + 7) / 8);
            ExFatRuns runs = Runs(in.U32(kStreamFirstCluster), length, false, false);
            std::vector<uint8_t> bits;
            if (ReadRuns(runs, runs.clusters * geometry_.ClusterBytes(), bits)) {
                bits.resize(std::min<size_t>(bits.size(), static_cast<size_t>(length)));
                bitmap_ = std::move(bits);
                haveBitmap = true;
            }
        } else if (type == kEntryUpcase && !haveUpcase) {
            const uint64_t length = std::min<uint64_t>(in.U64(kStreamDataLength), 0x20000 * 2);
            ExFatRuns runs = Runs(in.U32(kStreamFirstCluster), length, false, false);
            std::vector<uint8_t> table;
            if (ReadRuns(runs, runs.clusters * geometry_.ClusterBytes(), table) && table.size() >= length) {
                table.resize(static_cast<size_t>(length));
                // A table whose stored sum does not match leaves haveUpcase false, so a later
                // up-case entry is tried; a failed bitmap read works the same way.
                haveUpcase = upcase_.Load(table, in.U32(kUpcaseChecksum));
            }
        } else if (type == kEntryLabel && !haveLabel) {
            label_ = LabelOfEntry(entry);
            haveLabel = true;
        }
    }
}

}  // namespace keldrin::exfat
