#include "engine/raw/RawTreeBuilder.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/model/FileTree.h"
#include "engine/raw/RAWFileProperties.h"
#include "engine/raw/RawAnalyserList.h"
#include "engine/raw/RawFileAnalyser.h"
#include "engine/raw/RawFileType.h"
#include "platform/Worker.h"
#include "shared/ScanSettings.h"

namespace keldrin {
namespace {

constexpr int kLanguageGerman = 1;

const char* PhaseText(int language) {
    return language == kLanguageGerman ? "Erstelle RAW Datenbaum." : "Building RAW file tree.";
}

CFileNode* MakeFolderNode(std::string_view name) {
    auto properties = CRAWFileProperties::MakeFolder(name);
    if (!properties) return nullptr;
    CFileNode* node = CreateFileNode();
    if (!node) return nullptr;
    node->SetProperties(properties.release());
    return node;
}

void Rename(CFileNode* node, std::string_view name) {
    if (node && node->GetProperties()) static_cast<CRAWFileProperties*>(node->GetProperties())->SetName(name);
}

std::string RangeName(int64_t first, int64_t last) {
    char text[48];
    std::snprintf(text, sizeof text, "%lld-%lld", static_cast<long long>(first),
                  static_cast<long long>(last));
    return text;
}

// A candidate as the tree shows it.
struct Decided {
    uint64_t size = 0;  // 0 leaves the candidate out
    uint8_t check = kRawCheckNone;
    int64_t firstRunSectors = 0;  // a file in two pieces: as CRawFileInfo has them
    int64_t gapSectors = 0;
};

// The per-type folders and counters of one build.
class BranchBuilder {
  public:
    explicit BranchBuilder(CFileSystemNode* root)
        : root_(root), folder_(kRawTypeTableSize, nullptr), count_(kRawTypeTableSize, 0) {}

    bool AddFile(int type, int64_t startSector, const Decided& d) {
        const uint64_t size = d.size;
        const uint8_t check = d.check;
        int t = type & 0xFFFF;
        if (t >= kRawTypeTableSize || !RawFileType::IsRegistered(t)) t = kRawTypePlaceholder;
        if (!folder_[t] && !(folder_[t] = NewTypeFolder(t))) return false;
        const int64_t c = count_[t] + 1;
        char name[48];  // a user type's extension has up to 16 characters
        std::snprintf(name, sizeof name, "FILE%03lld.%s", static_cast<long long>(c),
                      RawFileType::Extension(t));
        std::unique_ptr<CRAWFileProperties> properties;
        if (d.firstRunSectors > 0 && static_cast<uint64_t>(d.firstRunSectors) * kSectorSize < size) {
            const uint64_t rest = size - static_cast<uint64_t>(d.firstRunSectors) * kSectorSize;
            const uint64_t second = static_cast<uint64_t>(startSector + d.firstRunSectors + d.gapSectors);
            const Extent runs[] = {
                {static_cast<uint64_t>(startSector), static_cast<uint64_t>(d.firstRunSectors)},
                {second, (rest + kSectorSize - 1) / kSectorSize}};
            properties = CRAWFileProperties::MakeFile(name, runs, size, check);
        } else {
            properties = CRAWFileProperties::MakeFile(name, startSector, size, check);
        }
        CFileNode* node = properties ? CreateFileNode() : nullptr;
        if (!node) return false;
        node->SetProperties(properties.release());
        CFileNode* into = folder_[t];
        if (c > kRawFilesPerFolder) {
            if (c % kRawFilesPerFolder == 1) {
                CFileNode* range = MakeFolderNode(RangeName(c, c + kRawFilesPerFolder - 1));
                if (!range) {
                    DeleteTree(node);
                    return false;
                }
                folder_[t]->AddChild(range);
            }
            into = folder_[t]->GetFirstChild();
        }
        into->AddChild(node);
        count_[t] = c;
        if (c == kRawFilesPerFolder) {
            // The full folder becomes the first range inside a new folder of the type.
            CFileNode* full = folder_[t];
            CFileNode* fresh = NewTypeFolder(t);
            if (fresh) {
                Rename(full, RangeName(1, kRawFilesPerFolder));
                fresh->AddChild(full);
                folder_[t] = fresh;
            }
        }
        return true;
    }

    // The newest range of each type with more than 300 files ends at its last file.
    void CloseRanges() {
        for (size_t t = 0; t < folder_.size(); ++t) {
            const int64_t c = count_[t];
            if (c <= kRawFilesPerFolder || !folder_[t]) continue;
            const int64_t first = (c - 1) / kRawFilesPerFolder * kRawFilesPerFolder + 1;
            Rename(folder_[t]->GetFirstChild(), RangeName(first, c));
        }
    }

  private:
    CFileNode* NewTypeFolder(int t) {
        const char* description = RawFileType::Description(t);
        CFileNode* folder = MakeFolderNode(*description ? description : RawFileType::Extension(t));
        if (folder) root_->AddChild(folder);
        return folder;
    }

    CFileSystemNode* root_;
    std::vector<CFileNode*> folder_;
    std::vector<int64_t> count_;
};

// The size and check result of a candidate as the tree shows them. A file never runs past the end
// of the volume: one that would is cut there and counted truncated.
Decided DecideSize(CRawFileInfo& candidate, IStorageDevice* volume, int64_t maxSize) {
    Decided d;
    int64_t size = candidate.size;
    d.check = candidate.check;
    d.firstRunSectors = candidate.firstRunSectors;
    d.gapSectors = candidate.gapSectors;
    if (size == 0 && candidate.analyserId != kCustomAnalyserId) {
        IRawFileAnalyser* analyser = FindRawAnalyser(candidate.analyserId);
        if (!analyser) return d;
        try {
            if (analyser->FindFileSize(candidate, volume)) {
                size = candidate.size;
                d.check = candidate.check;
                d.firstRunSectors = candidate.firstRunSectors;
                d.gapSectors = candidate.gapSectors;
                if (maxSize > 0 && size > maxSize) size = maxSize;
            }
        } catch (...) {
            size = 0;
        }
        // Left undecided in the store, so that a later build decides it again.
        candidate.size = 0;
        candidate.check = kRawCheckNone;
        candidate.firstRunSectors = 0;
        candidate.gapSectors = 0;
    }
    if (size <= 0) return d;
    const int64_t total = volume ? volume->GetTotalSectors() : 0;
    if (total > 0 && candidate.startSector < total) {
        const int64_t room = (total - candidate.startSector - d.gapSectors) * kSectorSize;
        if (size > room) {
            size = room;
            d.check = kRawTruncated;
        }
    } else if (total > 0) {
        return d;  // starts past the volume's end
    }
    d.size = static_cast<uint64_t>(size);
    return d;
}

// A user type's file: from its start to the next file found (or the volume's end), at most the
// largest RAW size; nothing can check it.
Decided DecideUserTypeSize(const CRawFileInfo& candidate, IStorageDevice* volume,
                           const std::vector<int64_t>& starts, int64_t maxSize) {
    Decided d;
    const int64_t total = volume ? volume->GetTotalSectors() : 0;
    const auto next = std::upper_bound(starts.begin(), starts.end(), candidate.startSector);
    int64_t end = next != starts.end() ? *next : total;
    if (total > 0) end = std::min(end, total);
    if (end <= candidate.startSector) return d;
    int64_t size = (end - candidate.startSector) * kSectorSize;
    if (maxSize > 0) size = std::min(size, maxSize);
    d.size = static_cast<uint64_t>(size);
    d.check = kRawCheckNone;
    return d;
}

TreeOwner<CFileSystemNode> Build(IStorageDevice* volume, IIterator<CRawFileInfo*>& candidates,
                                 const IIsClusterUsed* usedMap, IDIRBuildCallback* callback) {
    const ScanSettings& settings = GetScanSettings();
    if (!settings.raw.recoverRawFiles) return nullptr;
    auto rootProperties = CRAWFileProperties::MakeFolder("Raw Files");
    TreeOwner<CFileSystemNode> root(rootProperties ? CreateFileSystemNode() : nullptr);
    if (!root) return nullptr;
    root->SetProperties(rootProperties.release());
    root->SetVolumeLocation(0, 1);
    root->SetFileSystemType(kFsRaw);

    if (callback) {
        int64_t total = 0;
        for (candidates.First(); !candidates.IsDone(); candidates.Next()) {
            const CRawFileInfo* c = candidates.CurrentItem();
            if (c && !(usedMap && usedMap->IsSectorUsed(c->startSector))) ++total;
        }
        callback->BeginPhase(PhaseText(settings.language), total);
    }
    const std::unordered_set<int> chosen(settings.raw.chosenTypes.begin(), settings.raw.chosenTypes.end());
    // A user type's script says where its files start, not where they end: each runs to the next
    // file found, so the starts of all of them are needed first.
    std::vector<int64_t> starts;
    if (std::any_of(chosen.begin(), chosen.end(), [](int t) { return t >= kFirstCustomRawType; })) {
        for (candidates.First(); !candidates.IsDone(); candidates.Next())
            if (const CRawFileInfo* c = candidates.CurrentItem()) starts.push_back(c->startSector);
        std::sort(starts.begin(), starts.end());
    }
    BranchBuilder branch(root.get());
    for (candidates.First(); !candidates.IsDone(); candidates.Next()) {
        CRawFileInfo* c = candidates.CurrentItem();
        if (callback) callback->IsCancelled();
        if (!c || !chosen.count(c->type)) continue;
        if (usedMap && usedMap->IsSectorUsed(c->startSector)) continue;
        const Decided d = c->analyserId == kCustomAnalyserId && c->type >= kFirstCustomRawType && c->size == 0
                              ? DecideUserTypeSize(*c, volume, starts, settings.raw.maxFileSize)
                              : DecideSize(*c, volume, settings.raw.maxFileSize);
        if (d.size == 0) continue;
        if (!branch.AddFile(c->type, c->startSector, d)) break;  // out of memory
        if (callback && callback->Step(1) == kCancelled) break;
    }
    branch.CloseRanges();
    if (callback) callback->Finish();
    return root;
}

}  // namespace

TreeOwner<CFileSystemNode> CRawTreeBuilder::BuildRawTree(IStorageDevice* volume,
                                                         IIterator<CRawFileInfo*>& candidates,
                                                         const IIsClusterUsed* usedMap,
                                                         IDIRBuildCallback* callback, bool threaded) {
    if (!threaded) return Build(volume, candidates, usedMap, callback);
    TreeOwner<CFileSystemNode> root;
    platform::RunWorker([&] { root = Build(volume, candidates, usedMap, callback); });
    return root;
}

}  // namespace keldrin
