/*
 * Scans sectors for exFAT boot sectors and for sectors holding a checked entry set, then turns the
 * boot positions into volume candidates. The calls run in this order: BeginSearch, AnalyzeSectors
 * over each block, EndSearch, then GetResults. The two position lists are shared between
 * AnalyzeSectors and EndSearch, and they can be saved and loaded as a checkpoint. EndSearch opens
 * each possible volume start, keeps those with a bitmap, and gives each candidate the entry-set
 * sectors inside its volume.
 */
#include "engine/exfat/ExFatSearchController.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <span>

#include "engine/bytes/LeReader.h"
#include "engine/exfat/ExFatBootRegion.h"
#include "engine/exfat/ExFatCompleteBuilder.h"
#include "engine/exfat/ExFatEntrySet.h"
#include "engine/exfat/ExFatFileSystem.h"
#include "engine/exfat/ExFatLayout.h"
#include "engine/search/ScanBlockView.h"

namespace keldrin::exfat {

bool HoldsEntrySet(const uint8_t* sector) {
    static const CExFatUpcase upcase;
    // Set starts are tried every 32 bytes, up to the last place where a three-entry set still fits
    // in the sector.
    for (size_t at = 0; at + 3 * kEntrySize <= kSectorSize; at += kEntrySize) {
        const uint8_t type = sector[at];
        if ((type | kInUse) != kEntryFile) continue;
        // Within the sector only: a set that runs into the next one is left to the tree build.
        const auto set = ParseEntrySet(std::span(sector + at, kSectorSize - at), upcase);
        // Only a matching sum marks the sector; a set that merely parses is not enough.
        if (set && set->checksumOk) return true;
    }
    return false;
}

bool CExFatSearchController::BeginSearch() {
    bootSectors_.clear();
    entrySetSectors_.clear();
    candidates_.clear();
    return true;
}

bool CExFatSearchController::AnalyzeSectors(int64_t first, int64_t count, SearchCounters&) {
    // An empty or negative range is ignored and still reported as success.
    if (count <= 0 || first < 0) return true;
    try {
        const uint8_t* data = nullptr;
        if (auto* view = dynamic_cast<IScanBlockView*>(device_)) data = view->GetBlockData(first, count);
        if (!data) {
            block_.assign(static_cast<size_t>(count) * kSectorSize, 0);
            // An unreadable block reads as zeros, which hold nothing.
            if (!device_ || !device_->ReadSectors(block_.data(), first, count))
                std::fill(block_.begin(), block_.end(), 0);
            data = block_.data();
        }
        for (int64_t i = 0; i < count; ++i) {
            const uint8_t* sector = data + i * kSectorSize;
            // A sector carrying the exFAT name is only ever tested as a boot sector, never for
            // entry sets. Both lists stop growing at their limits.
            if (std::memcmp(sector + kBsName, "EXFAT   ", 8) == 0) {
                if (bootSectors_.size() < kMaxBootPositions &&
                    ParseBootSector(std::span(sector, kSectorSize)).has_value())
                    bootSectors_.push_back(first + i);
            } else if (entrySetSectors_.size() < kMaxEntrySetSectors && HoldsEntrySet(sector)) {
                entrySetSectors_.push_back(first + i);
            }
        }
    } catch (const std::exception&) {
        // Out of memory: what was collected stays.
    }
    return true;
}

bool CExFatSearchController::EndSearch() {
    try {
        if (!device_) return true;
        std::vector<int64_t> starts;
        for (const int64_t sector : bootSectors_) {
            starts.push_back(sector);
            // As a backup, the volume starts 12 volume sectors before it.
            uint8_t bytes[kSectorSize];
            if (!device_->ReadSectors(bytes, sector, 1)) continue;
            // Example: a boot sector at 2060 whose geometry gives unit 1 also proposes 2048; the
            // sector itself is always kept as a start too.
            if (const auto g = ParseBootSector(bytes); g && sector >= int64_t{kBackupBootSector} * g->unit)
                starts.push_back(sector - int64_t{kBackupBootSector} * g->unit);
        }
        std::sort(starts.begin(), starts.end());
        // Sorting and removing duplicates means that a main region and a backup pointing to one
        // start open it only once.
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        std::sort(entrySetSectors_.begin(), entrySetSectors_.end());
        for (const int64_t start : starts) {
            // A backup region is a whole copy, sum and all, so read as a main region it checks out
            // too: a volume is only taken where its root folder holds the allocation bitmap.
            const std::unique_ptr<CExFatFileSystem> fs = CExFatFileSystem::Open(device_, start);
            if (!fs || !fs->HasBitmap()) continue;
            const bool fromBackup = fs->FromBackup();
            const ExFatGeometry* g = &fs->Geometry();
            auto c = std::make_unique<CExFatSearchedPartitionInfo>();
            c->fileSystemType = kFsExFat;
            c->fromBackup = fromBackup;
            c->partitionStartSector = start;
            c->partitionSectorsCount = g->volumeSectors;
            c->dataAreaStartSector = start + g->heapSector;
            // The saved field has 8 bits; larger clusters are read again from the boot region.
            c->sectorsPerCluster = static_cast<uint8_t>(std::min<uint32_t>(g->sectorsPerCluster, 255));
            const auto from =
                std::lower_bound(entrySetSectors_.begin(), entrySetSectors_.end(), c->dataAreaStartSector);
            // The entry-set list is sorted, so two binary searches pick the sectors from the
            // heap's start up to, but not including, the volume's end.
            const auto to = std::lower_bound(from, entrySetSectors_.end(), start + g->volumeSectors);
            c->entrySetSectors.assign(from, to);
            c->foldersMatch = static_cast<int64_t>(c->entrySetSectors.size());
            // A checked main region counts more than the backup alone.
            c->baseScore = fromBackup ? 50 : 100;
            candidates_.push_back(std::move(c));
        }
    } catch (const std::exception&) {
        // Out of memory: the candidates made so far stay.
    }
    // The lists are emptied once the candidates are made; the candidates wait in candidates_ until
    // GetResults takes them.
    bootSectors_.clear();
    entrySetSectors_.clear();
    return true;
}

void CExFatSearchController::GetResults(CandidateList& results) {
    // Ownership moves to results, so a second call adds nothing.
    for (auto& c : candidates_) results.push_back(std::move(c));
    candidates_.clear();
}

namespace {

// Writes a 4-byte count, then each sector in 8 bytes, low byte first. Two boot sectors and no
// entry sets take 4 + 16 + 4 = 24 bytes.
void PutList(std::vector<uint8_t>& out, const std::vector<int64_t>& list) {
    const auto put = [&out](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(list.size(), 4);
    for (const int64_t sector : list) put(static_cast<uint64_t>(sector), 8);
}

bool GetList(const LeReader& in, size_t& at, size_t limit, std::vector<int64_t>& out) {
    if (!in.Has(at, 4)) return false;
    const size_t count = in.U32(at);
    at += 4;
    // A count above the limit, or one reaching past the end of the bytes, fails before anything is
    // resized.
    if (count > limit || !in.Has(at, count * 8)) return false;
    out.resize(count);
    for (size_t i = 0; i < count; ++i, at += 8) out[i] = in.I64(at);
    return true;
}

}  // namespace

bool CExFatSearchController::SaveCheckpoint(std::vector<uint8_t>& out) const {
    PutList(out, bootSectors_);
    PutList(out, entrySetSectors_);
    return true;
}

bool CExFatSearchController::LoadCheckpoint(std::span<const uint8_t> bytes) {
    const LeReader in(bytes);
    size_t at = 0;
    std::vector<int64_t> boots;
    std::vector<int64_t> entrySets;
    // Bytes left over after both lists also fail the load, and on any failure the current lists
    // stay as they were.
    if (!GetList(in, at, kMaxBootPositions, boots) || !GetList(in, at, kMaxEntrySetSectors, entrySets) ||
        at != bytes.size())
        return false;
    bootSectors_ = std::move(boots);
    entrySetSectors_ = std::move(entrySets);
    return true;
}

CFileSystemNode* CExFatSearchController::BuildTree(CSearchedPartitionInfo* candidate, IStorageDevice* device,
                                                   int index, IDIRBuildCallback* callback) {
    if (!candidate) return nullptr;
    // The caller takes ownership of the released tree; a null candidate gives null.
    return BuildCompleteExFatTree(*candidate, device, index, callback).release();
}

}  // namespace keldrin::exfat
