/*
 * Finds ext2-family volumes in overlapping two-sector windows. A window with the superblock magic
 * starts a candidate. From the block after the superblock's, the following sectors are appended as
 * group descriptors until the table holds one per group. A finished table that passes
 * DescriptorTableUsable is kept, up to kMaxExt2Candidates, or adds a hit to an identical candidate
 * already kept. The last sector of each block waits in waiting_ to pair with the next block's
 * first. GetResults keeps one candidate per VolumeKey, scores it and hands it over; the checkpoint
 * carries the kept candidates, the table in progress and the waiting sector.
 */
#include "engine/ext2/EXT2SearchController.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <tuple>

#include "engine/bytes/LeReader.h"
#include "engine/ext2/Ext2CompleteBuilder.h"
#include "engine/ext2/Ext2FileSystem.h"
#include "engine/ext2/Ext2TreeBuilder.h"
#include "engine/search/ScanBlockView.h"
#include "shared/ScanSettings.h"

namespace keldrin::ext2 {
namespace {

constexpr size_t kSector = kSectorSize;
// A table larger than this is damage: the reader refuses it too.
constexpr uint64_t kMaxTableBytes = uint64_t{64} << 20;
// What one saved candidate takes besides its table: its Save, hit count, descriptors collected,
// earliest superblock sector, superblock copy and table length.
constexpr size_t kStateRecordSize = CExt2SearchedPartitionInfo::kSavedSize + 4 + 4 + 8 + kSuperBlockSize + 4;

CExt2SuperBlock Normalised(std::span<const uint8_t> copy) {
    CExt2SuperBlock sb(copy);
    sb.Normalise();
    return sb;
}

bool CopyPassesTest(std::span<const uint8_t> copy) {
    return CExt2SuperBlock(copy).IsValidAsFound();
}

// Where the copy lies from the volume's first sector, less the two sectors before the primary.
int64_t CopyOffset(const CExt2SuperBlock& sb) {
    // Example: group 1, 32768 blocks per group, 8 sectors per block gives 262144. With
    // FirstDataBlock 0 it becomes 262142.
    const int64_t back =
        static_cast<int64_t>(uint64_t{sb.GroupNumber()} * sb.BlocksPerGroup() * sb.SectorsPerBlock());
    return sb.FirstDataBlock() == 0 ? back - 2 : back;
}

// Two pairs of one volume: the same geometry and identifier, the same metadata blocks in every
// group, and (unless both are primary copies, which stand where their volume starts anyway) the
// same start.
bool SameCandidate(const CExt2SearchedPartitionInfo& a, const CExt2SearchedPartitionInfo& b) {
    // The same object is trivially one volume.
    if (&a == &b) return true;
    if (!a.HasTable() || !b.HasTable()) return false;
    const CExt2SuperBlock sa = Normalised(a.superBlockCopy);
    const CExt2SuperBlock sb = Normalised(b.superBlockCopy);
    if ((sa.GroupNumber() != 0 || sb.GroupNumber() != 0) && a.partitionStartSector != b.partitionStartSector)
        return false;
    if (!sa.SameVolume(sb)) return false;
    const uint64_t groups = sa.GroupCount();
    const uint64_t size = sa.DescriptorSize();
    // Tables too short to hold every group's descriptor cannot be compared, so they are not taken
    // as one volume.
    if (a.descriptorTable.size() < groups * size || b.descriptorTable.size() < groups * size) return false;
    for (uint64_t g = 0; g < groups; ++g)
        for (size_t field = 0; field < 3; ++field) {
            // Three consecutive 32-bit fields from kBgBlockBitmap, at offsets +0, +4 and +8 of
            // each descriptor.
            const size_t at = kBgBlockBitmap + 4 * field;
            if (DescriptorBlock(sa, a.descriptorTable, g, at) !=
                DescriptorBlock(sb, b.descriptorTable, g, at))
                return false;
        }
    return true;
}

// The order candidates are grouped and handed over in: the volume identifier, then the geometry
// and the times the copy was last written.
using VolumeKey = std::tuple<uint64_t, uint64_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>;

VolumeKey KeyOf(const CExt2SearchedPartitionInfo& c) {
    const LeReader r(c.superBlockCopy);
    // The 128-bit identifier goes in as two 64-bit halves, so a std::map can order keys
    // lexicographically.
    return {r.U64(kSbUuid),  r.U64(kSbUuid + 8), r.U32(kSbLogBlockSize), r.U32(kSbBlocksCount),
            r.U32(kSbMtime), r.U32(kSbWtime),    r.U32(kSbLastCheck)};
}

// k takes o's start when o's copy lies earlier, unless k's own copy is a backup, which places
// its volume by itself.
void Absorb(CExt2SearchedPartitionInfo& k, const CExt2SearchedPartitionInfo& o) {
    // Only a copy earlier than k's earliest known one can move k's start.
    if (o.dataAreaStartSector >= k.earliestSuperBlockSector) return;
    if (LeReader(k.superBlockCopy).U16(kSbBlockGroupNr) != 0) return;
    k.earliestSuperBlockSector = o.dataAreaStartSector;
    k.partitionStartSector = o.partitionStartSector;
    // From now on, the flag describes o's copy, which is now k's earliest.
    k.earliestCopyValid = CopyPassesTest(o.superBlockCopy) ? 1 : 0;
}

void Put(std::vector<uint8_t>& out, uint64_t value, size_t bytes) {
    // Little-endian, low byte first: Put(out, 0x0102, 2) appends 02 01.
    for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

int64_t ComputeExt2BaseScore(const CExt2SearchedPartitionInfo& c) {
    const bool valid = CopyPassesTest(c.superBlockCopy);
    // A copy is primary when it lies kSuperBlockSector after its volume's start.
    const bool primary = c.dataAreaStartSector - c.partitionStartSector == kSuperBlockSector;
    // One hit scores 60 or 30 as primary, 45 or 20 otherwise. More hits score 100 or 80 when
    // primary with a valid earliest copy, else 90 or 70. The first of each pair is for a copy that
    // passes.
    if (c.hitCount <= 1) {
        if (primary) return valid ? 60 : 30;
        return valid ? 45 : 20;
    }
    if (primary && c.earliestCopyValid) return valid ? 100 : 80;
    return valid ? 90 : 70;
}

CEXT2SearchController::CEXT2SearchController() : language_(GetScanSettings().language) {}

CEXT2SearchController::~CEXT2SearchController() = default;

bool CEXT2SearchController::BeginSearch() {
    // Only the waiting sector is reset. Kept candidates and any table in progress stay as they
    // are.
    waitingSector_ = -1;
    return true;
}

bool CEXT2SearchController::EndSearch() {
    try {
        if (waitingSector_ >= 0) {
            // Nothing follows the last sector: it can still end a table.
            std::fill(waiting_.begin() + kSector, waiting_.end(), 0);
            AnalyseWindow(waitingSector_, waiting_);
        }
    } catch (const std::exception& error) {
        AppendExt2ErrorLog(error);
    }
    waitingSector_ = -1;
    // A table still in progress is dropped, and the scan buffer is freed.
    building_.reset();
    device_ = nullptr;
    block_.clear();
    block_.shrink_to_fit();
    return true;
}

bool CEXT2SearchController::AnalyzeSectors(int64_t first, int64_t count, SearchCounters&) {
    if (count <= 0 || first < 0) return true;
    try {
        const uint8_t* data = nullptr;
        // When the device exposes the scan's own block, it is read in place rather than copied
        // into block_.
        if (auto* view = dynamic_cast<IScanBlockView*>(device_)) data = view->GetBlockData(first, count);
        if (!data) {
            block_.assign(static_cast<size_t>(count) * kSector, 0);
            // An unreadable block reads as zeros, which hold nothing.
            if (!device_ || !device_->ReadSectors(block_.data(), first, count))
                std::fill(block_.begin(), block_.end(), 0);
            data = block_.data();
        }
        // The waiting sector pairs with this block's first sector only when they are contiguous.
        // Otherwise it pairs with zeros, so sectors across a gap never join one window.
        if (waitingSector_ >= 0) {
            if (waitingSector_ + 1 == first)
                std::memcpy(waiting_.data() + kSector, data, kSector);
            else
                std::fill(waiting_.begin() + kSector, waiting_.end(), 0);
            const int64_t w = waitingSector_;
            waitingSector_ = -1;
            AnalyseWindow(w, waiting_);
        }
        const std::span<const uint8_t> bytes(data, static_cast<size_t>(count) * kSector);
        // Each sector but the last gets a window with its successor. For first 100 and count 4:
        // windows at 100, 101 and 102, while 103 waits.
        for (int64_t i = 0; i + 1 < count; ++i)
            AnalyseWindow(first + i, bytes.subspan(static_cast<size_t>(i) * kSector, 2 * kSector));
        // The first half of waiting_ holds the waiting sector; the second half is filled when the
        // next block comes.
        std::memcpy(waiting_.data(), data + static_cast<size_t>(count - 1) * kSector, kSector);
        waitingSector_ = first + count - 1;
    } catch (const std::exception& error) {
        // Out of memory: this block is lost to the analyser, the scan goes on.
        AppendExt2ErrorLog(error);
    }
    return true;
}

void CEXT2SearchController::AnalyseWindow(int64_t w, std::span<const uint8_t> bytes) {
    if (bytes.size() < kSector) return;
    // Most sectors end here: no magic, and no table being collected.
    const bool magic = bytes.size() >= kSuperBlockSize && LeReader(bytes).U16(kSbMagic) == kExt2Magic;
    // A window that starts a candidate is not also taken as descriptor data.
    if (magic && StartCandidate(w, bytes.first(kSuperBlockSize))) return;
    // Descriptors are taken one sector per window, from buildingTableStart_ until every group has
    // one.
    if (building_ && building_->descriptorsCollected < buildingGroups_ && w >= buildingTableStart_)
        AppendDescriptors(w, bytes.first(kSector));
}

bool CEXT2SearchController::StartCandidate(int64_t w, std::span<const uint8_t> bytes) {
    const CExt2SuperBlock sb = Normalised(bytes);
    if (!sb.IsValid()) return false;
    const uint64_t groups = sb.GroupCount();
    // Descriptors are collected a sector at a time: one larger than a sector is not looked for.
    if (sb.DescriptorSize() > kSector || groups * sb.DescriptorSize() > kMaxTableBytes) return false;
    // A copy that would place its volume before sector 0 is no copy of a volume of this device.
    const int64_t offset = CopyOffset(sb);
    if (w < offset) return false;
    // A backup copy places its volume by its offset; a primary places it by its own sector.
    const int64_t base = sb.GroupNumber() != 0 ? w - offset : w;
    const int64_t start = base - kSuperBlockSector;
    if (start < 0) return false;

    auto c = std::make_unique<CExt2SearchedPartitionInfo>();
    std::copy(bytes.begin(), bytes.end(), c->superBlockCopy.begin());
    const int64_t spb = sb.SectorsPerBlock();
    c->fileSystemType = sb.TypeCode();
    c->sectorsPerCluster = static_cast<uint8_t>(spb);
    c->dataAreaStartSector = w;
    c->partitionStartSector = start;
    // The size in sectors is the block count times sectors per block.
    c->partitionSectorsCount = static_cast<int64_t>(uint64_t{sb.BlocksCount()} * static_cast<uint64_t>(spb));
    c->earliestSuperBlockSector = w;
    c->earliestCopyValid = CopyPassesTest(bytes) ? 1 : 0;
    // The table fills the blocks after the one that holds the superblock.
    buildingTableStart_ = start + ((w - start) / spb + 1) * spb;
    buildingGroups_ = groups;
    buildingSuperBlock_ = sb;
    // Any table still in progress is replaced by this one.
    building_ = std::move(c);
    return true;
}

void CEXT2SearchController::AppendDescriptors(int64_t w, std::span<const uint8_t> sector) {
    CExt2SearchedPartitionInfo& c = *building_;
    // The table's first sector is recorded on its first append.
    if (c.descriptorTable.empty()) c.descriptorTableSector = w;
    const uint64_t missing = buildingGroups_ - c.descriptorsCollected;
    const size_t size = buildingSuperBlock_.DescriptorSize();
    // A sector gives kSector / size descriptors, fewer on the last one. If a sector holds 16 and
    // 20 are missing, 16 are taken, then 4.
    const size_t take = static_cast<size_t>(std::min<uint64_t>(kSector / size, missing));
    c.descriptorTable.insert(c.descriptorTable.end(), sector.begin(),
                             sector.begin() + static_cast<std::ptrdiff_t>(take * size));
    c.descriptorsCollected += static_cast<uint32_t>(take);
    if (c.descriptorsCollected < buildingGroups_) return;
    CandidatePtr done = std::move(building_);
    // building_ is empty after the move either way, so later sectors are not appended. An unusable
    // table is just dropped.
    if (DescriptorTableUsable(buildingSuperBlock_, done->descriptorTable)) AddCandidate(std::move(done));
}

void CEXT2SearchController::AddCandidate(CandidatePtr c) {
    // A duplicate only raises the first match's hit count and is not kept.
    for (const CandidatePtr& known : candidates_) {
        if (SameCandidate(*known, *c)) {
            ++known->hitCount;
            return;
        }
    }
    // Past the cap, new volumes are dropped.
    if (candidates_.size() < kMaxExt2Candidates) candidates_.push_back(std::move(c));
}

void CEXT2SearchController::GetResults(CandidateList& results) {
    try {
        // The map hands results over in VolumeKey order, one per key.
        std::map<VolumeKey, size_t> volumes;
        for (size_t i = 0; i < candidates_.size(); ++i) {
            CExt2SearchedPartitionInfo& q = *candidates_[i];
            const auto [at, added] = volumes.emplace(KeyOf(q), i);
            if (added) continue;
            CExt2SearchedPartitionInfo& e = *candidates_[at->second];
            // On equal counts the one found first stays.
            if (e.hitCount < q.hitCount) {
                Absorb(q, e);
                at->second = i;
            } else {
                Absorb(e, q);
            }
        }
        for (const auto& [key, i] : volumes) {
            CandidatePtr& c = candidates_[i];
            c->baseScore = ComputeExt2BaseScore(*c);
            // Each candidate carries the store, so BuildTree can use it later.
            c->rawStore = store_;
            results.push_back(std::move(c));
        }
    } catch (const std::exception& error) {
        AppendExt2ErrorLog(error);
    }
    // The absorbed candidates go here.
    candidates_.clear();
}

CFileSystemNode* CEXT2SearchController::BuildTree(CSearchedPartitionInfo* candidate, IStorageDevice* device,
                                                  int index, IDIRBuildCallback* callback) {
    auto* ext2 = dynamic_cast<CExt2SearchedPartitionInfo*>(candidate);
    if (!ext2) return nullptr;
    // The candidate's own store comes first; the controller's is the fallback.
    return BuildCompleteExt2Tree(*ext2, ext2->rawStore ? ext2->rawStore : store_, device, index, callback,
                                 language_)
        .release();
}

std::vector<const CExt2SearchedPartitionInfo*> CEXT2SearchController::Candidates() const {
    std::vector<const CExt2SearchedPartitionInfo*> out;
    // The pointers stay valid only until candidates_ changes.
    for (const CandidatePtr& c : candidates_) out.push_back(c.get());
    return out;
}

namespace {

// One candidate as the state keeps it: its Save, then what the scan knew besides.
void SaveRecord(std::vector<uint8_t>& out, const CExt2SearchedPartitionInfo& c) {
    // Layout: Save, hit count (4 bytes), descriptors collected (4), earliest superblock sector
    // (8), superblock copy, table length (4), then the table.
    c.Save(out);
    Put(out, c.hitCount, 4);
    Put(out, c.descriptorsCollected, 4);
    Put(out, static_cast<uint64_t>(c.earliestSuperBlockSector), 8);
    out.insert(out.end(), c.superBlockCopy.begin(), c.superBlockCopy.end());
    Put(out, c.descriptorTable.size(), 4);
    out.insert(out.end(), c.descriptorTable.begin(), c.descriptorTable.end());
}

// The record at bytes[at]; null when the bytes end early. at moves past it.
std::unique_ptr<CExt2SearchedPartitionInfo> LoadRecord(std::span<const uint8_t> bytes, size_t& at) {
    const LeReader r(bytes);
    if (at > bytes.size()) return nullptr;
    auto c = std::make_unique<CExt2SearchedPartitionInfo>();
    size_t used = 0;
    if (!c->Load(bytes.subspan(at), &used)) return nullptr;
    at += used;
    // The fixed fields after the Save are checked to fit before any of them is read.
    if (bytes.size() - at < kStateRecordSize - used) return nullptr;
    c->hitCount = r.U32(at);
    c->descriptorsCollected = r.U32(at + 4);
    c->earliestSuperBlockSector = static_cast<int64_t>(r.U64(at + 8));
    at += 16;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kSuperBlockSize, c->superBlockCopy.begin());
    at += kSuperBlockSize;
    const uint64_t tableBytes = r.U32(at);
    at += 4;
    // The table length comes from the bytes, so it is checked against what remains before it is
    // copied.
    if (bytes.size() - at < tableBytes) return nullptr;
    c->descriptorTable.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              bytes.begin() + static_cast<std::ptrdiff_t>(at + tableBytes));
    at += static_cast<size_t>(tableBytes);
    return c;
}

}  // namespace

void CEXT2SearchController::SaveState(std::vector<uint8_t>& out) const {
    Put(out, candidates_.size(), 4);
    for (const CandidatePtr& c : candidates_) SaveRecord(out, *c);
}

bool CEXT2SearchController::LoadState(std::span<const uint8_t> bytes) {
    candidates_.clear();
    building_.reset();
    const LeReader r(bytes);
    if (!r.Has(0, 4)) return false;
    const uint64_t count = r.U32(0);
    // Every record takes at least kStateRecordSize bytes, so a count the bytes cannot hold fails
    // before anything is allocated.
    if ((bytes.size() - 4) / kStateRecordSize < count || count > kMaxExt2Candidates) return false;
    // Records load into a local vector, so a failure part way leaves candidates_ empty.
    std::vector<CandidatePtr> loaded;
    size_t at = 4;
    for (uint64_t i = 0; i < count; ++i) {
        CandidatePtr c = LoadRecord(bytes, at);
        if (!c) return false;
        loaded.push_back(std::move(c));
    }
    candidates_ = std::move(loaded);
    return true;
}

bool CEXT2SearchController::SaveCheckpoint(std::vector<uint8_t>& out) const {
    std::vector<uint8_t> kept;
    SaveState(kept);
    // An 8-byte length prefix lets LoadCheckpoint find where the table in progress begins.
    Put(out, kept.size(), 8);
    out.insert(out.end(), kept.begin(), kept.end());
    Put(out, building_ ? 1 : 0, 1);
    if (building_) {
        SaveRecord(out, *building_);
        Put(out, buildingGroups_, 8);
        Put(out, static_cast<uint64_t>(buildingTableStart_), 8);
    }
    // -1 is stored as all ones and reads back as -1.
    Put(out, static_cast<uint64_t>(waitingSector_), 8);
    out.insert(out.end(), waiting_.begin(), waiting_.begin() + kSector);
    return true;
}

bool CEXT2SearchController::LoadCheckpoint(std::span<const uint8_t> bytes) {
    const LeReader r(bytes);
    if (!r.Has(0, 8)) return false;
    const uint64_t keptBytes = r.U64(0);
    if (keptBytes > bytes.size() - 8 || !LoadState(bytes.subspan(8, static_cast<size_t>(keptBytes))))
        return false;
    size_t at = 8 + static_cast<size_t>(keptBytes);
    if (!r.Has(at, 1)) return false;
    const bool building = r.U8(at++) != 0;
    CandidatePtr c;
    uint64_t groups = 0;
    int64_t tableStart = 0;
    if (building) {
        c = LoadRecord(bytes, at);
        if (!c || !r.Has(at, 16)) return false;
        groups = r.U64(at);
        tableStart = static_cast<int64_t>(r.U64(at + 8));
        at += 16;
        // groups may not exceed what kMaxTableBytes holds at kGroupDescriptorSize each.
        if (groups > kMaxTableBytes / kGroupDescriptorSize) return false;
    }
    // The bytes must end exactly after the waiting sector; any extra bytes fail the load.
    if (!r.Has(at, 8 + kSector) || bytes.size() != at + 8 + kSector) return false;
    waitingSector_ = static_cast<int64_t>(r.U64(at));
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), kSector, waiting_.begin());
    // The superblock in progress is rebuilt from the record's copy, as it is not saved on its own.
    if (c) buildingSuperBlock_ = Normalised(c->superBlockCopy);
    // The table in progress and its settings change only after every check has passed.
    building_ = std::move(c);
    buildingGroups_ = groups;
    buildingTableStart_ = tableStart;
    return true;
}

}  // namespace keldrin::ext2
