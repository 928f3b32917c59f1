/*
 * Finds FAT volumes in raw sectors during a scan and turns each one into a candidate. Each sector
 * goes through AnalyzeSector. A boot sector makes candidates from its own fields, a FAT start
 * marks the waiting candidates whose FAT copies begin there, and a folder sector either backs a
 * candidate that puts it inside its data area or creates guessed candidates for cluster sizes 1 to
 * 128. Folder and file records gathered along the way live in member containers. EndSearch drops
 * candidates with too little evidence and scores the rest; GetResults then hands them out.
 */
#include "engine/fat/FATSearchController.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "engine/bytes/LeReader.h"
#include "engine/fat/FATBootRecord.h"
#include "engine/fat/FATDirEntry.h"
#include "engine/fat/FatCompleteBuilder.h"
#include "engine/fat/FatLayout.h"
#include "engine/raw/RawFileStore.h"
#include "engine/raw/RawFileType.h"
#include "engine/search/ScanBlockView.h"
#include "shared/ScanSettings.h"

namespace keldrin::fat {
namespace {

// Sectors are taken as 512 bytes, so a sector holds 16 directory entries.
constexpr size_t kSector = 512;
constexpr size_t kEntriesPerSector = kSector / kDirEntrySize;

// Per FAT type: the cluster counts it allows and the size of one FAT entry in half bytes.
struct FatKind {
    int type;
    int64_t minClusters;
    int64_t maxClusters;
    int64_t halfBytes;
    uint32_t flag;
};
// The cluster ranges do not overlap, so a cluster count fits at most one kind. The half-byte
// counts 3, 4 and 8 stand for 1.5, 2 and 4 bytes per FAT entry.
constexpr FatKind kFat12Kind{kFsFat12, 1, 4084, 3, kFromFAT12DBR};
constexpr FatKind kFat16Kind{kFsFat16, 4085, 65523, 4, kFromFAT16DBR};
constexpr FatKind kFat32Kind{kFsFat32, 65524, 268435443, 8, kFromFAT32DBR};

const FatKind* KindOf(int type) {
    switch (type) {
        case kFsFat12:
            return &kFat12Kind;
        case kFsFat16:
            return &kFat16Kind;
        case kFsFat32:
            return &kFat32Kind;
        default:
            return nullptr;
    }
}

bool InRange(const FatKind& kind, int64_t clusters) {
    return clusters >= kind.minClusters && clusters <= kind.maxClusters;
}

// A 512-byte sector holds 1024 half bytes, and the result is rounded up. For example, FAT16 with
// 40000 clusters needs 160000 half bytes, which gives 157 sectors.
int64_t FatSectorsFor(const FatKind& kind, int64_t clusters) {
    return (kind.halfBytes * clusters + 1023) / 1024;
}

bool AllZero(std::span<const uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// The RAW type the 8.3 extension names; -1 for none. The built-in extensions are ASCII, so the
// stored bytes are compared without decoding the code page.
int TypeOfExtension(std::span<const uint8_t> entry) {
    // The extension is the three bytes after the base name; trailing blanks are dropped before the
    // lookup.
    const std::span<const uint8_t> ext =
        entry.subspan(dirent::kBaseSize, dirent::kNameSize - dirent::kBaseSize);
    size_t length = ext.size();
    while (length > 0 && ext[length - 1] == ' ') --length;
    if (length == 0) return -1;
    const std::string_view text(reinterpret_cast<const char*>(ext.data()), length);
    const int type = RawFileType::FindByExtension(text);
    // Only built-in RAW types count; any other match is treated as no type.
    return type >= kFirstBuiltInRawType && type <= kLastBuiltInRawType ? type : -1;
}

}  // namespace

// Classifies one 512-byte sector as a folder start, a folder part or nothing, and resets every
// field before it starts. The walk stops at the first entry that fails the strict validity test.
void CFATDirSectorAnalyser::Analyse(std::span<const uint8_t> sector) {
    *this = {};
    if (sector.size() < kSector) return;
    int64_t last = -1;
    bool dot = false;
    bool dotDot = false;
    bool spoilt = false;
    for (size_t i = 0; i < kEntriesPerSector; ++i) {
        const std::span<const uint8_t> bytes = sector.subspan(i * kDirEntrySize, kDirEntrySize);
        const CFATDirEntry entry(bytes);
        if (!entry.IsValid(true)) {
            // A folder's last entries may be unused: zeros after counted entries end it cleanly.
            spoilt = (count > 0 || (dot && dotDot)) ? !AllZero(bytes) : true;
            break;
        }
        // Long-name pieces carry no cluster, so they are neither counted nor compared.
        if (entry.IsLongNamePiece()) continue;
        const uint32_t cluster = entry.GetFirstCluster();
        // highestCluster also takes in the clusters of the dot and dot-dot entries.
        highestCluster = std::max(highestCluster, cluster);
        // The dot entry counts only in slot 0, and dot-dot only in slot 1.
        if (i == 0 && entry.IsDot()) {
            ownCluster = cluster;
            dot = true;
            continue;
        }
        if (i == 1 && entry.IsDotDot()) {
            parentCluster = cluster;
            dotDot = true;
            continue;
        }
        if (!entry.IsDeleted()) {
            // Two live entries never share a cluster; empty files do, and tables of such
            // records are no folder.
            if (int64_t{cluster} == last) {
                spoilt = true;
                break;
            }
            last = cluster;
        }
        ++count;
    }
    // The dot pair wins even when the rest of the sector is spoilt or holds few entries.
    if (dot && dotDot) {
        kind = kFolderStart;
    } else if (count < 2 || spoilt) {
        *this = {};
    } else {
        kind = kFolderPart;
        // A folder part does not show its own or its parent's cluster, so both are zeroed.
        ownCluster = parentCluster = 0;
    }
}

// The clusters are the sectors from dataStart to the device end divided by k. Half of the room
// before the data area must hold one of two FAT copies. For example, with dataStart 2000, k 8 and
// 1000000 device sectors, there are 124750 clusters, which is FAT32. That needs 975 FAT sectors,
// and half of 2000 is 1000, so the answer is FAT32 with 975 sectors per FAT.
FatGuess GuessFATType(int64_t dataStart, int64_t k, int64_t deviceSectors) {
    if (k <= 0 || dataStart < 0 || dataStart >= deviceSectors) return {};
    for (const FatKind* kind : {&kFat32Kind, &kFat16Kind, &kFat12Kind}) {
        const int64_t clusters = (deviceSectors - dataStart) / k;
        if (!InRange(*kind, clusters)) continue;
        const int64_t sectorsPerFAT = FatSectorsFor(*kind, clusters);
        const int64_t half = dataStart / 2;
        if (half >= sectorsPerFAT)
            return {kind->type, static_cast<uint32_t>(clusters), static_cast<uint32_t>(sectorsPerFAT)};
        // The FATs do not fit before the data area: as many clusters as they could map. The FAT
        // size stays, so the volume's start falls below the device and no candidate comes of it.
        const int64_t fitting = half * 1024 / kind->halfBytes;
        // The reduced count must itself still lie in the kind's range.
        if (InRange(*kind, fitting))
            return {kind->type, static_cast<uint32_t>(fitting), static_cast<uint32_t>(sectorsPerFAT)};
    }
    return {};
}

// s is the assumed volume start; for a backup record the caller has already moved it back by the
// backup offset.
std::unique_ptr<CFATSearchedPartitionInfo> CandidateFromBootRecord(std::span<const uint8_t> bytes, int64_t s,
                                                                   bool backup, int64_t deviceSectors) {
    const CFATBootRecord record(bytes);
    const FatKind* kind = KindOf(record.GetType());
    if (!kind || s < 0) return nullptr;
    const int64_t spc = record.GetSectorsPerCluster();
    // The candidate keeps its fields in the widths the scan state stores.
    if (spc == 0 || record.GetReservedSectors() > UINT16_MAX || record.GetSectorsPerFAT() > UINT32_MAX)
        return nullptr;
    // The volume's type and cluster count come from its own size; a device that ends before the
    // volume does (an image cut short, a disk smaller than it was) only shortens what is read.
    const auto total = static_cast<int64_t>(record.GetTotalSectors());
    // A device size of 0 (unknown) leaves the whole declared size readable.
    const int64_t readable = deviceSectors > 0 ? std::min(total, deviceSectors - s) : total;
    const int64_t fats = int64_t{record.GetNumberOfFATs()} * record.GetSectorsPerFAT();
    // For example, s 63, 32 reserved sectors and two FATs of 976 sectors put the data area at
    // sector 2047. FAT12 and FAT16 also add their fixed root folder sectors.
    int64_t dataStart = s + record.GetReservedSectors() + fats;
    uint32_t root = record.GetRootCluster();
    if (kind->type != kFsFat32) {
        // For FAT12 and FAT16, rootDirectory holds the root folder's sector count instead of a
        // cluster number.
        root = record.GetRootDirSectors();
        dataStart += root;
    }
    const int64_t dataSectors = total - (dataStart - s);
    // The declared size and the readable size must both reach past the start of the data area.
    if (dataSectors <= 0 || readable - (dataStart - s) <= 0) return nullptr;
    const int64_t clusters = dataSectors / spc;
    // Rejects a record whose cluster count contradicts its stated type, or whose FAT is too small
    // to map every cluster.
    if (!InRange(*kind, clusters) ||
        static_cast<int64_t>(record.GetSectorsPerFAT()) < FatSectorsFor(*kind, clusters))
        return nullptr;
    // A FAT32 root cluster above the cluster count cannot lie inside the volume.
    if (kind->type == kFsFat32 && clusters < root) return nullptr;

    auto c = std::make_unique<CFATSearchedPartitionInfo>();
    c->fileSystemType = kind->type;
    c->sectorsPerCluster = static_cast<uint8_t>(spc);
    c->dataAreaStartSector = dataStart;
    c->partitionStartSector = s;
    c->partitionSectorsCount = readable;
    c->reservedSectors = static_cast<uint16_t>(record.GetReservedSectors());
    c->sectorsPerFAT = static_cast<uint32_t>(record.GetSectorsPerFAT());
    c->clusterCount = static_cast<uint32_t>(clusters);
    c->rootDirectory = root;
    c->flags = backup && kind->type == kFsFat32 ? kFromFAT32BackupDBR : kind->flag;
    return c;
}

// Each half of the score is 50 for two pieces of evidence, 45 for one and 10 for none, so the
// total runs from 20 to 100. For example, FAT32 with the primary boot record and only FAT1 scores
// 90. For FAT12 and FAT16, any boot record gives the full 50.
int64_t ComputeFatBaseScore(const CFATSearchedPartitionInfo& c) {
    const bool fat1 = (c.flags & kFoundFAT1) != 0;
    const bool fat2 = (c.flags & kFoundFAT2) != 0;
    const int64_t fatPoints = fat1 && fat2 ? 50 : (fat1 || fat2 ? 45 : 10);
    int64_t bootPoints = 10;
    if (c.fileSystemType == kFsFat32) {
        const bool primary = (c.flags & kFromFAT32DBR) != 0;
        const bool backup = (c.flags & kFromFAT32BackupDBR) != 0;
        bootPoints = primary && backup ? 50 : (primary || backup ? 45 : 10);
    } else if ((c.flags & (kFromFAT12DBR | kFromFAT16DBR)) != 0) {
        bootPoints = 50;
    }
    return fatPoints + bootPoints;
}

void CFATSearchController::SetDevice(IStorageDevice* device) {
    device_ = device;
    // With no device the size is 0, and GuessFATType then rejects every folder guess.
    deviceSectors_ = device ? device->GetTotalSectors() : 0;
}

bool CFATSearchController::AnalyzeSectors(int64_t first, int64_t count, SearchCounters& counters) {
    if (count <= 0 || first < 0) return true;
    const uint8_t* data = nullptr;
    // A block view's own memory is used when it is there, which avoids a copy into block_.
    if (auto* view = dynamic_cast<IScanBlockView*>(device_)) data = view->GetBlockData(first, count);
    if (!data) {
        block_.assign(static_cast<size_t>(count) * kSector, 0);
        // An unreadable block reads as zeros, and zero sectors are passed over.
        if (!device_ || !device_->ReadSectors(block_.data(), first, count))
            std::fill(block_.begin(), block_.end(), 0);
        data = block_.data();
    }
    for (int64_t i = 0; i < count; ++i)
        AnalyzeSector({data + static_cast<size_t>(i) * kSector, kSector}, first + i, counters);
    return true;
}

void CFATSearchController::AnalyzeSector(std::span<const uint8_t> sector, int64_t s,
                                         SearchCounters& counters) {
    // A first byte of 0 also skips any folder sector whose first entry is an end marker.
    if (sector.size() < kSector || sector[0] == 0) return;
    sector = sector.first(kSector);
    // A sector that yields a boot candidate is not tested further. A sector that has the signature
    // but yields no candidate still goes on to the FAT and folder tests.
    if (HasBootSignature(sector) && GetScanSettings().useBootRecords && AnalyseBootRecord(sector, s)) {
        ++counters.value[kCounterFatBootRecords];
        return;
    }
    if (IsFATStart(sector)) {
        MatchFATStart(s);
        return;
    }
    CFATDirSectorAnalyser folder;
    folder.Analyse(sector);
    if (folder.kind == CFATDirSectorAnalyser::kNone) return;
    // -1 in both cluster fields marks a folder part.
    FATFolderRecord record{s, -1, -1};
    if (folder.kind == CFATDirSectorAnalyser::kFolderStart) {
        AnalyseFolder(s, folder.ownCluster);
        ++counters.value[kCounterFatFolders];
        record.ownCluster = static_cast<int32_t>(folder.ownCluster & kFat32EntryMask);
        record.parentCluster = static_cast<int32_t>(folder.parentCluster & kFat32EntryMask);
    } else {
        ++counters.value[kCounterFatFolderParts];
    }
    // Once the cap is reached nothing is stored, not even an update for a sector already present.
    if (folders_.size() < kMaxFatScanRecords) folders_[s] = record;
    // The count includes deleted entries.
    counters.value[kCounterTotalFilesFound] += folder.count;
    AddFileRecords(sector, s);
}

bool CFATSearchController::AnalyseBootRecord(std::span<const uint8_t> sector, int64_t s) {
    bool made = false;
    if (CandidatePtr c = CandidateFromBootRecord(sector, s, false, deviceSectors_)) {
        AddCandidate(std::move(c), true);
        made = true;
    }
    const CFATBootRecord record(sector);
    // The check keeps the shifted start from going below sector 0.
    if (record.GetType() == kFsFat32 && s >= record.GetBackupBootOffset()) {
        if (CandidatePtr b =
                CandidateFromBootRecord(sector, s - record.GetBackupBootOffset(), true, deviceSectors_)) {
            // A backup reading that matches a known candidate only adds the backup flag, so no
            // duplicate candidate is made.
            if (CFATSearchedPartitionInfo* known =
                    FindCandidate(b->dataAreaStartSector, b->sectorsPerCluster))
                known->flags |= kFromFAT32BackupDBR;
            else
                AddCandidate(std::move(b), true);
            made = true;
        }
    }
    return made;
}

// Candidates are keyed by data-area start, and several cluster sizes may share a key. Two adjacent
// FAT copies are assumed, so both copy positions are put on the wait list for MatchFATStart.
CFATSearchedPartitionInfo* CFATSearchController::AddCandidate(CandidatePtr c, bool waitForFATs) {
    CFATSearchedPartitionInfo* added = c.get();
    const int64_t fat1 = added->partitionStartSector + added->reservedSectors;
    candidates_.emplace(added->dataAreaStartSector, std::move(c));
    if (waitForFATs) {
        waitingFATs_.emplace(fat1, added);
        waitingFATs_.emplace(fat1 + added->sectorsPerFAT, added);
    }
    return added;
}

void CFATSearchController::MatchFATStart(int64_t s) {
    const ScanSettings& settings = GetScanSettings();
    auto [from, to] = waitingFATs_.equal_range(s);
    for (auto it = from; it != to; ++it) {
        CFATSearchedPartitionInfo& c = *it->second;
        const int64_t fat1 = c.partitionStartSector + c.reservedSectors;
        // Only the copy whose position equals this sector gets its flag.
        if (s == fat1) {
            c.flags |= kFoundFAT1 | (settings.fatUseFirstCopy ? kUseFAT1 : 0);
        } else if (s == fat1 + c.sectorsPerFAT) {
            c.flags |= kFoundFAT2 | (settings.fatUseSecondCopy ? kUseFAT2 : 0);
        }
    }
    // The scan only moves on: positions up to here can no longer be met.
    waitingFATs_.erase(waitingFATs_.begin(), waitingFATs_.upper_bound(s));
}

CFATSearchedPartitionInfo* CFATSearchController::FindCandidate(int64_t dataStart, int64_t k) const {
    auto [from, to] = candidates_.equal_range(dataStart);
    for (auto it = from; it != to; ++it)
        if (it->second->sectorsPerCluster == k) return it->second.get();
    return nullptr;
}

// A folder whose own cluster is n starts at the data start plus (n - 2) times k. For example, s
// 10000 with n 50 and k 4 gives a data start of 9808. The first cluster size that hits an existing
// candidate gives it the credit and ends the search.
void CFATSearchController::AnalyseFolder(int64_t s, uint32_t ownCluster) {
    ownCluster &= kFat32EntryMask;
    // Clusters below kFirstDataCluster do not address the data area.
    if (ownCluster < kFirstDataCluster) return;
    // Doubling from 1 to 128 gives eight sizes, which is the size of this array.
    int64_t sizes[8];
    size_t remembered = 0;
    for (int64_t k = 1; k <= 128; k *= 2) {
        const int64_t d = s - (int64_t{ownCluster} - 2) * k;
        if (d < 0) continue;
        if (CFATSearchedPartitionInfo* c = FindCandidate(d, k)) {
            c->flags |= kFromFoldersAnalysis;
            ++c->foldersMatch;
            return;
        }
        sizes[remembered++] = k;
    }
    // The folder that makes a candidate is not its match: one more folder must agree with it.
    for (size_t i = 0; i < remembered && candidates_.size() < kMaxFatCandidates; ++i)
        if (CandidatePtr c = CandidateFromFolder(s, ownCluster, sizes[i])) AddCandidate(std::move(c), false);
}

CFATSearchController::CandidatePtr CFATSearchController::CandidateFromFolder(int64_t s, uint32_t ownCluster,
                                                                             int64_t k) const {
    const int64_t d = s - (int64_t{ownCluster} - 2) * k;
    if (d < 0) return nullptr;
    const FatGuess guess = GuessFATType(d, k, deviceSectors_);
    if (guess.type == kFsUnknown) return nullptr;
    // One reserved sector and two FAT copies are assumed.
    int64_t p = d - 2 * int64_t{guess.sectorsPerFAT} - 1;
    if (p < 0) return nullptr;
    int64_t rootSectors = 0;
    uint32_t root = 2;
    if (guess.type != kFsFat32) {
        // For FAT12 and FAT16, up to 32 sectors are taken for the root folder, fewer if the volume
        // start would go below 0. rootDirectory then holds that count, as it does in
        // CandidateFromBootRecord.
        rootSectors = std::min<int64_t>(32, p);
        p -= rootSectors;
        root = static_cast<uint32_t>(rootSectors);
    }
    auto c = std::make_unique<CFATSearchedPartitionInfo>();
    c->fileSystemType = guess.type;
    c->sectorsPerCluster = static_cast<uint8_t>(k);
    c->dataAreaStartSector = d;
    c->partitionStartSector = p;
    // This equals the sectors from the volume start to the data start, plus clusters times k.
    c->partitionSectorsCount =
        k * int64_t{guess.clusters} + rootSectors + 1 + 2 * int64_t{guess.sectorsPerFAT};
    c->reservedSectors = 1;
    c->sectorsPerFAT = guess.sectorsPerFAT;
    c->clusterCount = guess.clusters;
    c->rootDirectory = root;
    c->flags = kFromFoldersAnalysis;
    return c;
}

void CFATSearchController::AddFileRecords(std::span<const uint8_t> sector, int64_t s) {
    for (size_t i = 0; i < kEntriesPerSector && files_.size() < kMaxFatScanRecords; ++i) {
        const std::span<const uint8_t> bytes = sector.subspan(i * kDirEntrySize, kDirEntrySize);
        const CFATDirEntry entry(bytes);
        // The loose test skips the size-and-cluster check, and the first invalid entry ends the
        // walk.
        if (!entry.IsValid(false)) break;
        if (entry.IsLongNamePiece() || entry.IsDirectory() || entry.IsVolumeLabel()) continue;
        const uint32_t cluster = entry.GetFirstCluster() & kFat32EntryMask;
        if (cluster < kFirstDataCluster) continue;
        const int type = TypeOfExtension(bytes);
        if (type < 0) continue;
        // The cluster is stored as a zero-based index, with the folder's sector alongside it.
        // Appending in scan order keeps files_ ascending by folder sector, which the lower_bound
        // in CountMatchingFiles relies on.
        files_.push_back({static_cast<uint16_t>(type), int64_t{cluster} - 2, s});
    }
}

// Counts file records whose folder lies in the candidate's span and whose first cluster would
// start exactly where the RAW store found a file of the same type. For example, data start 2047, k
// 8 and index 100 give sector 2847.
int64_t CFATSearchController::CountMatchingFiles(const CFATSearchedPartitionInfo& c) const {
    if (!store_ || c.sectorsPerCluster == 0) return 0;
    const int64_t start = c.dataAreaStartSector;
    const int64_t end = start + std::max<int64_t>(c.partitionSectorsCount, 0);
    auto it = std::lower_bound(files_.begin(), files_.end(), start,
                               [](const FATFileRecord& f, int64_t s) { return f.folderSector < s; });
    int64_t matches = 0;
    for (; it != files_.end() && it->folderSector < end; ++it) {
        // Indexes past the clusters of the span are skipped before multiplying; an index exactly
        // at the bound still fails the range test below.
        if (it->firstClusterIndex > (end - start) / c.sectorsPerCluster) continue;
        const int64_t expected = start + it->firstClusterIndex * c.sectorsPerCluster;
        if (expected < start || expected >= end) continue;
        const CRawFileInfo* found = store_->FindByStartSector(expected);
        // Only the low 16 bits of the RAW type are compared with the stored type.
        if (found && (found->type & 0xFFFF) == it->type) ++matches;
    }
    return matches;
}

bool CFATSearchController::EndSearch() {
    for (auto it = candidates_.begin(); it != candidates_.end();) {
        CFATSearchedPartitionInfo& c = *it->second;
        const bool fromBoot = (c.flags & kFromAnyDBR) != 0;
        const bool fatFound = (c.flags & (kFoundFAT1 | kFoundFAT2)) != 0;
        // A candidate with no backing folder survives only with both a boot record and a found FAT
        // copy.
        if (c.foldersMatch == 0 && (!fromBoot || !fatFound)) {
            it = candidates_.erase(it);
            continue;
        }
        c.baseScore = ComputeFatBaseScore(c);
        c.filesMatch = CountMatchingFiles(c);
        if (c.filesMatch > 0) c.flags |= kFromFilesAnalysis;
        ++it;
    }
    // Folders of many old volumes can leave many weak candidates: keep those most folders back.
    std::vector<int64_t> folderOnly;
    for (const auto& [start, c] : candidates_)
        if ((c->flags & kFromAnyDBR) == 0) folderOnly.push_back(c->foldersMatch);
    if (folderOnly.size() > kMaxFolderOnlyFatCandidates) {
        // After nth_element, the N-th largest folder count is the lowest count kept. Candidates
        // below it are dropped, and ties are kept in data-start order while fewer than N have been
        // kept. Candidates that come from a boot record are never dropped here.
        std::nth_element(folderOnly.begin(), folderOnly.begin() + (kMaxFolderOnlyFatCandidates - 1),
                         folderOnly.end(), std::greater<>());
        const int64_t least = folderOnly[kMaxFolderOnlyFatCandidates - 1];
        size_t kept = 0;
        for (auto it = candidates_.begin(); it != candidates_.end();) {
            const CFATSearchedPartitionInfo& c = *it->second;
            if ((c.flags & kFromAnyDBR) == 0 &&
                (c.foldersMatch < least ||
                 (c.foldersMatch == least && kept >= kMaxFolderOnlyFatCandidates))) {
                it = candidates_.erase(it);
                continue;
            }
            if ((c.flags & kFromAnyDBR) == 0) ++kept;
            ++it;
        }
    }
    // The wait list and file records serve only the scan; shrink_to_fit also frees the file
    // records' memory.
    waitingFATs_.clear();
    files_.clear();
    files_.shrink_to_fit();
    return true;
}

void CFATSearchController::GetResults(CandidateList& results) {
    for (auto& [start, c] : candidates_) {
        // Each candidate gets records_ as its scan records before it is moved out; afterwards the
        // controller holds no candidates.
        c->scanRecords = records_;
        results.push_back(std::move(c));
    }
    candidates_.clear();
    waitingFATs_.clear();
}

CFileSystemNode* CFATSearchController::BuildTree(CSearchedPartitionInfo* candidate, IStorageDevice* device,
                                                 int index, IDIRBuildCallback* callback) {
    const auto* fat = dynamic_cast<const CFATSearchedPartitionInfo*>(candidate);
    // Only FAT candidates are built. The tree is handed to the caller through release.
    if (!fat) return nullptr;
    return BuildCompleteFatTree(*fat, *records_, device, index, callback, GetScanSettings().language)
        .release();
}

std::vector<const CFATSearchedPartitionInfo*> CFATSearchController::Candidates() const {
    std::vector<const CFATSearchedPartitionInfo*> out;
    for (const auto& [start, c] : candidates_) out.push_back(c.get());
    return out;
}

void CFATSearchController::SaveState(std::vector<uint8_t>& out) const {
    // Only folder records are saved: a 4-byte count, then for each record an 8-byte sector and two
    // 4-byte clusters, lowest byte first.
    auto put = [&](uint64_t value, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(folders_.size(), 4);
    for (const auto& [sector, r] : folders_) {
        put(static_cast<uint64_t>(r.sector), 8);
        put(static_cast<uint32_t>(r.ownCluster), 4);
        put(static_cast<uint32_t>(r.parentCluster), 4);
    }
}

bool CFATSearchController::LoadState(std::span<const uint8_t> bytes) {
    // The folders are cleared first, so a failed load leaves none.
    folders_.clear();
    const LeReader r(bytes);
    if (!r.Has(0, 4)) return false;
    const uint64_t count = r.U32(0);
    // Rejects bytes too short for count records; bytes past them are ignored, and a later
    // duplicate sector replaces an earlier one.
    if ((bytes.size() - 4) / kFolderRecordSize < count) return false;
    for (uint64_t i = 0; i < count; ++i) {
        const size_t at = 4 + static_cast<size_t>(i) * kFolderRecordSize;
        FATFolderRecord record{static_cast<int64_t>(r.U64(at)), static_cast<int32_t>(r.U32(at + 8)),
                               static_cast<int32_t>(r.U32(at + 12))};
        folders_[record.sector] = record;
    }
    return true;
}

}  // namespace keldrin::fat
