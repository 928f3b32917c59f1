#include "engine/partitions/LostPartitionSearcher.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "engine/devices/GptTable.h"
#include "engine/devices/GptTypes.h"
#include "engine/model/Utf8Cut.h"
#include "engine/partitions/PartitionEXT2SearchController.h"
#include "engine/partitions/PartitionExFatSearchController.h"
#include "engine/partitions/PartitionFATSearchController.h"
#include "engine/partitions/PartitionNTFSSearchController.h"
#include "engine/partitions/ProbeWindowDevice.h"
#include "platform/Worker.h"

namespace keldrin {
namespace {

// The window read at a position: the 4096 bytes before it (the last sector of a partition that ends
// there, 512 or 4096 bytes long, where NTFS keeps its backup boot sector) up to the FAT32 backup
// boot sector six sectors on, and the FSInfo sector of a FAT32 volume of 4096-byte sectors, 4096
// bytes on.
constexpr int64_t kWindowBefore = 8;
constexpr int64_t kWindowAfter = 9;
// Where the last sector of a partition ending at a position starts: 512 or 4096 bytes before it.
constexpr int64_t kLastSectorBack[] = {1, 8};
constexpr size_t kRecentPositions = 8;
// The 240-head pass leaves out multiples of this.
constexpr int64_t kFirstPassHeads = 255;

struct Pass {
    IPartitionSearchAlgorithm* algorithm;
    int64_t left;
    int64_t next;
};

}  // namespace

CLostPartitionSearcher::CLostPartitionSearcher() = default;
CLostPartitionSearcher::~CLostPartitionSearcher() = default;

void CLostPartitionSearcher::SetDevice(IStorageDevice* disk) {
    disk_ = disk;
    diskSectors_ = disk ? std::max<int64_t>(disk->GetTotalSectors(), 0) : 0;
}

void CLostPartitionSearcher::AddController(IPartitionFileSystemSearchController* recogniser) {
    if (recogniser) recognisers_.push_back(recogniser);
}

void CLostPartitionSearcher::AddOwnControllers() {
    own_.push_back(std::make_unique<CPartitionFATSearchController>());
    own_.push_back(std::make_unique<CPartitionNTFSSearchController>());
    own_.push_back(std::make_unique<CPartitionEXT2SearchController>());
    own_.push_back(std::make_unique<CPartitionExFatSearchController>());
    for (const auto& r : own_) AddController(r.get());
}

void CLostPartitionSearcher::AddAlgorithms(int heads) {
    AddAlgorithm(std::make_unique<CPartitionSearchAccordingTo255Head>(diskSectors_));
    if (heads == 240) AddAlgorithm(std::make_unique<CPartitionSearchAccordingTo240Head>(diskSectors_));
    AddAlgorithm(std::make_unique<AlignedPartitionSearch>(diskSectors_));
}

void CLostPartitionSearcher::AddAlgorithm(std::unique_ptr<IPartitionSearchAlgorithm> algorithm) {
    if (algorithm) algorithms_.push_back(std::move(algorithm));
}

int64_t CLostPartitionSearcher::GetTotalSteps() {
    int64_t total = 0;
    for (const auto& a : algorithms_) total += a->GetStepCount();
    return total;
}

bool CLostPartitionSearcher::Run(IPartitionSearchCallback* callback) {
    if (!disk_) return false;
    callback_ = callback;
    platform::RunWorker([this] { Work(); });
    callback_ = nullptr;
    return true;
}

void CLostPartitionSearcher::Work() {
    window_ = std::make_unique<ProbeWindowDevice>(disk_);
    for (IPartitionFileSystemSearchController* r : recognisers_) r->SetDevice(window_.get());
    for (IPartitionFileSystemSearchController* r : recognisers_) r->BeginSearch();
    if (callback_) {
        callback_->SetRange(0, GetTotalSteps());
        callback_->SetStep(1);
    }
    ListBackupGpt();

    // The passes are merged into one walk up the disk, so each region is read once in order and a
    // partition found by one pass keeps the others out of its sectors.
    std::vector<Pass> passes;
    for (const auto& a : algorithms_) {
        const int64_t steps = a->GetStepCount();
        passes.push_back({a.get(), steps, steps > 0 ? a->GetNextSector() : 0});
    }
    for (;;) {
        Pass* pass = nullptr;
        for (Pass& p : passes)
            if (p.left > 0 && (!pass || p.next < pass->next)) pass = &p;
        if (!pass) break;
        if (callback_ && callback_->IsCancelled()) return;  // no EndSearch: the search did not end
        if (callback_) {
            callback_->Step();
            callback_->Yield();
        }
        const int64_t sector = pass->next;
        if (--pass->left > 0) pass->next = pass->algorithm->GetNextSector();
        if (pass->algorithm->IsSecondPass() && sector % kFirstPassHeads == 0) continue;
        ProbeSector(sector);
        if (const int64_t offset = pass->algorithm->GetTrackOffset(); offset > 0)
            ProbeSector(sector + offset);
    }
    // A partition that ends with the disk keeps its NTFS backup in the disk's last sector.
    ProbeSector(diskSectors_);
    for (IPartitionFileSystemSearchController* r : recognisers_) r->EndSearch();
}

void CLostPartitionSearcher::ListBackupGpt() {
    // The tables count in 512- or 4096-byte sectors; the backup header lies in the last of them.
    std::optional<std::vector<GptEntry>> entries;
    for (const int64_t unit : {int64_t{1}, int64_t{8}}) {
        if (diskSectors_ < 2 * unit) break;
        if (ReadCheckedGptEntries(disk_, gpt::kHeaderLba * unit, unit)) return;
        if (!entries) entries = ReadCheckedGptEntries(disk_, (diskSectors_ / unit - 1) * unit, unit);
    }
    if (!entries) return;
    for (const GptEntry& e : *entries) {
        if (e.lastSector < e.firstSector || e.firstSector >= static_cast<uint64_t>(diskSectors_)) continue;
        FoundPartition found;
        found.startSector = static_cast<int64_t>(e.firstSector);
        found.claimedSectors =
            static_cast<int64_t>(std::min<uint64_t>(e.lastSector - e.firstSector, INT64_MAX - 1)) + 1;
        found.sectorCount = std::min(found.claimedSectors, diskSectors_ - found.startSector);
        const std::string guid = FormatGptGuid(e.type);
        const char* typeName = FindGptTypeName(guid);
        std::string how =
            "backup GPT entry " + std::to_string(e.index + 1) + " (" + (typeName ? typeName : guid) + ")";
        // The file system inside names the type and label; the table gives the extent.
        if (window_->Load(found.startSector,
                          std::min<int64_t>(kWindowAfter, diskSectors_ - found.startSector))) {
            for (IPartitionFileSystemSearchController* r : recognisers_) {
                working_ = FoundPartition{};
                const std::span<const uint8_t> bytes(window_->Sector(found.startSector), kSectorSize);
                if (!r->AnalyseSector(bytes, found.startSector, working_) ||
                    working_.startSector != found.startSector)
                    continue;
                found.fileSystemType = working_.fileSystemType;
                found.label = working_.label;
                how += ", " + working_.how;
                break;
            }
        }
        found.how = std::move(how);
        Report(std::move(found));
    }
}

bool CLostPartitionSearcher::Covered(int64_t sector) const {
    return std::any_of(found_.begin(), found_.end(), [sector](const FoundPartition& f) {
        return sector >= f.startSector && sector - f.startSector < f.sectorCount;
    });
}

void CLostPartitionSearcher::ProbeSector(int64_t sector) {
    if (sector < 0 || sector > diskSectors_ || Covered(sector)) return;
    if (std::find(recent_.begin(), recent_.end(), sector) != recent_.end()) return;
    if (recent_.size() == kRecentPositions) recent_.erase(recent_.begin());
    recent_.push_back(sector);

    const int64_t first = std::max<int64_t>(sector - kWindowBefore, 0);
    const int64_t end = std::min(sector + kWindowAfter, diskSectors_);
    if (!window_->MayHoldData(first, end - first)) return;
    // A bad sector in the window costs only the window, not the position.
    if (!window_->Load(first, end - first) && !(sector < diskSectors_ && window_->Load(sector, 1))) return;
    if (window_->IsAllZero()) return;

    if (const uint8_t* bytes = window_->Sector(sector); bytes && sector < diskSectors_) {
        for (IPartitionFileSystemSearchController* r : recognisers_) {
            working_ = FoundPartition{};
            if (r->AnalyseSector(std::span<const uint8_t>(bytes, kSectorSize), sector, working_)) {
                Report(working_);
                return;
            }
        }
    }
    for (const int64_t back : kLastSectorBack) {
        const int64_t last = sector - back;
        const uint8_t* bytes = window_->Sector(last);
        if (!bytes || Covered(last)) continue;
        for (IPartitionFileSystemSearchController* r : recognisers_) {
            working_ = FoundPartition{};
            if (r->AnalyseLastSector(std::span<const uint8_t>(bytes, kSectorSize), last, working_)) {
                Report(working_);
                return;
            }
        }
    }
}

bool CLostPartitionSearcher::Report(FoundPartition found) {
    if (found.startSector < 0 || found.startSector >= diskSectors_ || found.sectorCount <= 0) return false;
    for (const FoundPartition& f : found_)
        if (f.startSector == found.startSector) return false;
    found.label.resize(Utf8PrefixLength(found.label, FoundPartition::kMaxLabelBytes));
    found.claimedSectors = std::max(found.claimedSectors, found.sectorCount);
    found.device = std::make_shared<CBasicPartitionDevice>(disk_, found.startSector, found.claimedSectors);
    found_.push_back(found);
    if (callback_) callback_->AddFoundPartition(found_.back());
    return true;
}

}  // namespace keldrin
