/*
 * Drives the scan page that two recovery modes share. Results of a sector scan arrive through
 * SetScanResults or RestoreState, and Fill turns their candidates into rows with tick states. The
 * user then edits the ticks and sub-options, and GoNext builds one tree for each ticked candidate
 * under a single root and hands it to the file-selection page. A ScanPageStyle fixed by each
 * subclass's constructor decides how many rows start ticked, whether the scan's own selection
 * stays, and whether each build gets a dialog of its own. Rows index into results_->candidates, so
 * rows_ and checked_ are rebuilt whenever results_ changes and cleared along with it.
 */
#include "ui/controller/ScanPageController.h"

#include <filesystem>

#include "engine/devices/StorageDisk.h"
#include "engine/devices/VolumeEntry.h"
#include "engine/model/FileTree.h"
#include "engine/state/StateSections.h"
#include "ui/controller/DeviceRows.h"
#include "ui/controller/Messages.h"
#include "ui/controller/PageIndex.h"

namespace keldrin::ui {

ScanSourceText SourceTextOf(const DeviceSource& source) {
    // Kind 1 is read as a volume entry and kind 0 as a disk record. A null object or any other
    // kind gives an empty name with kind kVolume.
    if (!source.object) return {};
    if (source.kind == 1) {
        const auto& entry = *static_cast<const VolumeEntry*>(source.object);
        // A volume of a disk set lies on several images: it goes by its name in the set.
        if (entry.isImage && entry.kind == kVolumeKindDynamic)
            return {ScanSourceText::kVolume, DiskSetRow(entry).device};
        if (entry.isImage) return {ScanSourceText::kImage, entry.diskText};
        return {ScanSourceText::kVolume, VolumeRow(entry).device};
    }
    if (source.kind == 0) {
        const auto& disk = *static_cast<const StorageDisk*>(source.object);
        // Images are listed with number -1: the header names their file.
        if (disk.number < 0)
            return {ScanSourceText::kImage, std::filesystem::path(disk.devicePath).filename().string()};
        return {ScanSourceText::kDisk, DiskName(disk)};
    }
    return {};
}

ScanPageController::ScanPageController(IWizardHost& host, CFileSelectController& fileSelect,
                                       const ScanPageStyle& style)
    : CWizardPageControllerBase(host, style.pageIndex), fileSelect_(fileSelect), style_(style) {}

void ScanPageController::SetScanResults(std::unique_ptr<ScanResults> results, ScanSourceText source) {
    results_ = std::move(results);
    source_ = std::move(source);
    Fill();
    // This is set after Fill so that the next Enter writes these results into the state.
    // RestoreState leaves it off, because its results came from the state.
    savePending_ = true;
}

void ScanPageController::Fill() {
    rows_.clear();
    checked_.clear();
    if (!results_) return;
    // With keepScanSelection off, the candidates' own selection is narrowed to the highest-ranked
    // one before the rows are made. This changes the candidates themselves, not only the rows.
    if (!style_.keepScanSelection) SelectHighestRankOnly(results_->candidates);
    rows_ = MakeCandidateRows(results_->candidates);
    int ticked = 0;
    for (const CandidateRow& row : rows_) {
        // Only rows whose candidate is selected start ticked, and no more than startLimit of them
        // in row order. With startLimit 1 and three selected candidates, only the first such row
        // is ticked.
        const bool tick = results_->candidates[row.candidate]->selected == 1 && ticked < style_.startLimit;
        ticked += tick;
        checked_.push_back(tick);
    }
}

void ScanPageController::SetChecked(size_t row, bool checked) {
    // Rows out of range are ignored.
    if (row < checked_.size()) checked_[row] = checked;
}

int ScanPageController::CheckedCount() const {
    int count = 0;
    for (const bool c : checked_) count += c;
    return count;
}

bool ScanPageController::SetSubOption(size_t row, SubOption option, bool ticked) {
    if (!results_ || row >= rows_.size()) return false;
    // The candidate is written first. The row's copy of the options is refreshed only when that
    // write succeeded, which keeps the two in step.
    if (!keldrin::ui::SetSubOption(*results_->candidates[rows_[row].candidate], option, ticked)) return false;
    rows_[row].options = SubOptionsOf(*results_->candidates[rows_[row].candidate]);
    return true;
}

std::vector<CSearchedPartitionInfo::PropertyRow> ScanPageController::Properties(size_t row) const {
    if (!results_ || row >= rows_.size()) return {};
    return results_->candidates[rows_[row].candidate]->PropertyRows();
}

void ScanPageController::Enter() {
    if (savePending_) {
        // The flag is cleared before SaveChain, so a later Enter does not save the same results
        // again.
        savePending_ = false;
        SaveChain();
    }
    WriteStep();
    host_.ShowPage(style_.pageIndex);
}

void ScanPageController::GoBack() {
    // Going back to the device page asks the user first. Declining leaves the page and its results
    // as they are.
    if (!host_.Ask(msg::kReturnToDevices)) return;
    CWizardPageControllerBase::GoBack();
}

void ScanPageController::Release() {
    rows_.clear();
    checked_.clear();
    results_.reset();
    savePending_ = false;
}

bool ScanPageController::SaveState(IRSData& out, IDIRBuildCallback*) {
    // There is nothing to write without results, or without the RAW store that the sections are
    // written from.
    if (!results_ || !results_->store) return false;
    return WriteScanSections(out, results_->analysers, *results_->store, results_->candidates);
}

bool ScanPageController::RestoreState(IRSData& in, IDIRBuildCallback*) {
    // The page is emptied first, so a failed read leaves it without results rather than with the
    // old ones.
    Release();
    const DeviceSource source = GetDeviceSource();
    IStorageDevice* device = nullptr;
    if (source.object && source.kind == 1)
        device = static_cast<const VolumeEntry*>(source.object)->device.get();
    if (source.object && source.kind == 0)
        device = static_cast<const StorageDisk*>(source.object)->device.get();
    // The analysers are given the device of the flow's current source. Without a volume or disk
    // device there is nothing to read the sections against.
    if (!device) return false;
    keldrin::ScanResults read;
    if (!ReadScanSections(in, device, read)) return false;
    auto results = std::make_unique<ScanResults>();
    results->store = std::move(read.store);
    results->owned = std::move(read.owned);
    results->analysers = std::move(read.analysers);
    results->candidates = std::move(read.candidates);
    results->device = device;
    results->totalSectors = device->GetTotalSectors();
    results_ = std::move(results);
    source_ = SourceTextOf(source);
    Fill();
    return true;
}

bool ScanPageController::GoNext() {
    // With no candidates, only styles with messageWhenNoCandidate say so. Every style stays on the
    // page.
    if (!results_ || results_->candidates.empty()) {
        if (style_.messageWhenNoCandidate) host_.ShowMessage(msg::kSelectDevice);
        return false;
    }
    TreeOwner<CFileSystemNode> root(CreateRootNode());
    // The root exists before the tick count is checked. Each early return below frees it through
    // its TreeOwner.
    if (!root) return false;
    root->SetVolumeLocation(0, 1);
    const int checked = CheckedCount();
    if (checked == 0) {
        host_.ShowMessage(msg::kChoosePartition);
        return false;
    }
    // More ticked rows than kMaxBuiltCandidates are refused. With five rows ticked, the page stays
    // and shows its message.
    if (checked > kMaxBuiltCandidates) {
        host_.ShowMessage(msg::kNoMoreThanFour);
        return false;
    }
    std::vector<CSearchedPartitionInfo*> chosen;
    // chosen keeps row order. The index given to each build is its position among the chosen
    // candidates, not its row number.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (checked_[i]) chosen.push_back(results_->candidates[rows_[i].candidate].get());
    ScanResults& scan = *results_;
    CFileSystemNode* top = root.get();
    // Runs on the worker; the root is not shown until the build is over.
    const auto build = [&scan, top](CSearchedPartitionInfo* candidate, int index,
                                    IDIRBuildCallback& callback) {
        TreeOwner<CFileSystemNode> tree(
            BuildTreeForCandidate(scan.analysers, candidate, scan.device, index, &callback));
        // A tree moves under the root only when the build was not cancelled and AddChild accepted
        // it. Otherwise the TreeOwner frees it when the lambda returns.
        if (tree && !callback.IsCancelled() && top->AddChild(tree.get())) tree.release();
    };
    bool finished = true;
    if (style_.dialogPerCandidate) {
        // Each candidate runs under its own RunBuild. The loop stops at the first build that does
        // not finish, and trees added before it are freed with the root.
        for (size_t i = 0; i < chosen.size() && finished; ++i)
            finished = host_.RunBuild(
                [&, i](IDIRBuildCallback& callback) { build(chosen[i], static_cast<int>(i), callback); });
    } else {
        // One RunBuild covers every chosen candidate and stops between candidates once the
        // callback reports a cancel.
        finished = host_.RunBuild([&](IDIRBuildCallback& callback) {
            for (size_t i = 0; i < chosen.size() && !callback.IsCancelled(); ++i)
                build(chosen[i], static_cast<int>(i), callback);
        });
    }
    if (!finished) return false;
    // MakeScanned gives null when no build added a child, and this is reported as no files found.
    std::unique_ptr<RecoveredTree> tree = RecoveredTree::MakeScanned(std::move(root));
    if (!tree) {
        host_.ShowMessage(msg::kNoFilesFoundByScan);
        return false;
    }
    fileSelect_.SetTree(std::move(tree));
    EnterNext(fileSelect_);
    return true;
}

// Complete Recovery: one row starts ticked, only the highest-ranked candidate stays selected, and
// all builds share one dialog.
CCompleteRecoveryScanPartitionDeviceSelectController::CCompleteRecoveryScanPartitionDeviceSelectController(
    IWizardHost& host, CFileSelectController& fileSelect)
    : ScanPageController(host, fileSelect,
                         ScanPageStyle{.pageIndex = kPageCompleteScan,
                                       .stateKind = 1,
                                       .startLimit = 1,
                                       .keepScanSelection = false,
                                       .dialogPerCandidate = false,
                                       .messageWhenNoCandidate = true}) {}

CLostRecoveryScanPartitionDeviceSelectController::CLostRecoveryScanPartitionDeviceSelectController(
    IWizardHost& host, CFileSelectController& fileSelect)
    : ScanPageController(host, fileSelect,
                         ScanPageStyle{.pageIndex = kPageLostScan,
                                       .stateKind = 4,
                                       .startLimit = kMaxBuiltCandidates,
                                       .keepScanSelection = true,
                                       .dialogPerCandidate = true,
                                       .messageWhenNoCandidate = false}) {}

}  // namespace keldrin::ui
