/*
 * Runs the partition step. SetPartitions fills partitions_ and the parallel rows_ from the disk
 * page's search. EnterStep shows them, or goes straight to a full scan when none were found.
 * GoNext either rebuilds the selected partition's tree for the file page or scans the whole disk
 * for the scan page. The disk is read from the previous page's DeviceSource of kind 0. chosen_
 * points into partitions_ once a tree was built, and savePending_ makes the first Enter after new
 * partitions save the state chain once.
 */
#include "ui/controller/CLostRecoveryPartitionDeviceSelectController.h"

#include <filesystem>

#include "engine/identify/ReaderRegistry.h"
#include "engine/state/DeviceSections.h"
#include "ui/controller/Messages.h"
#include "ui/controller/PageIndex.h"

namespace keldrin::ui {
namespace {

// Example: an image at a/b/disk.img gives kImage with "disk.img"; a disk with number 2 gives kDisk
// with its DiskName.
ScanSourceText DiskSourceText(const StorageDisk& disk) {
    // Images are listed with number -1: the header names their file.
    if (disk.number < 0)
        return {ScanSourceText::kImage, std::filesystem::path(disk.devicePath).filename().string()};
    return {ScanSourceText::kDisk, DiskName(disk)};
}

}  // namespace

CLostRecoveryPartitionDeviceSelectController::CLostRecoveryPartitionDeviceSelectController(
    IWizardHost& host, ScanPageController& scanPage, CFileSelectController& fileSelect)
    : CWizardPageControllerBase(host, kPageLostPartition),
      scanPage_(scanPage),
      fileSelect_(fileSelect),
      analyserSource_([] { return MakeScanAnalysers(GetScanSettings().raw); }) {}

// Release comes first, so the rows, selection and chosen pointer of an earlier search do not
// outlive it.
void CLostRecoveryPartitionDeviceSelectController::SetPartitions(std::vector<FoundPartition> partitions) {
    Release();
    partitions_ = std::move(partitions);
    for (const FoundPartition& partition : partitions_) rows_.push_back(FoundPartitionRow(partition));
    savePending_ = true;
}

std::vector<std::pair<std::string, std::string>> CLostRecoveryPartitionDeviceSelectController::Properties(
    int row) const {
    // The row is an index into partitions_, which rows_ mirrors one to one.
    if (row < 0 || static_cast<size_t>(row) >= partitions_.size()) return {};
    const FoundPartition& partition = partitions_[static_cast<size_t>(row)];
    return {{QT_TRANSLATE_NOOP("Keldrin", "Start Sector"), std::to_string(partition.startSector)},
            {QT_TRANSLATE_NOOP("Keldrin", "Total Sector"), std::to_string(partition.sectorCount)}};
}

bool CLostRecoveryPartitionDeviceSelectController::EnterStep() {
    chosen_ = nullptr;
    // chosen_ is reset on each entry. An empty search skips the page, and FullScan's result says
    // whether another page was entered.
    if (partitions_.empty()) return FullScan();
    // The flag is cleared before SaveChain, so entering again, as on Back, does not save the same
    // partitions twice.
    if (savePending_) {
        savePending_ = false;
        SaveChain();
    }
    WriteStep();
    host_.ShowPage(kPageLostPartition);
    return true;
}

void CLostRecoveryPartitionDeviceSelectController::GoHome() {
    // Leaving the page unticks Full Scan, so the box starts clear next time.
    fullScan_ = false;
    CWizardPageControllerBase::GoHome();
}

void CLostRecoveryPartitionDeviceSelectController::GoBack() {
    // Same reset as GoHome, for the Back path.
    fullScan_ = false;
    CWizardPageControllerBase::GoBack();
}

void CLostRecoveryPartitionDeviceSelectController::Release() {
    chosen_ = nullptr;
    selected_ = -1;
    rows_.clear();
    // The records share their devices with nobody else once the file page has let go.
    partitions_.clear();
    savePending_ = false;
}

bool CLostRecoveryPartitionDeviceSelectController::SaveState(IRSData& out, IDIRBuildCallback*) {
    // chosen_ is matched by address; with no rebuilt partition, the sentinel is written.
    uint32_t chosen = kNoChosenPartition;
    for (size_t i = 0; i < partitions_.size(); ++i)
        if (&partitions_[i] == chosen_) chosen = static_cast<uint32_t>(i);
    return WriteLostPartitionsSection(out, partitions_, chosen);
}

bool CLostRecoveryPartitionDeviceSelectController::RestoreState(IRSData& in, IDIRBuildCallback*) {
    Release();
    IWizardPageController* previous = GetPrevious();
    const DeviceSource source = previous ? previous->GetDeviceSource() : DeviceSource{};
    const auto* disk = static_cast<const StorageDisk*>(source.object);
    // The partitions are read against the previous page's disk device, so each gets its window on
    // that disk again.
    if (source.kind != 0 || !disk || !disk->device) return false;
    std::vector<FoundPartition> partitions;
    uint32_t chosen = kNoChosenPartition;
    if (!ReadLostPartitionsSection(in, disk->device.get(), partitions, chosen) || partitions.empty())
        return false;
    partitions_ = std::move(partitions);
    for (const FoundPartition& partition : partitions_) rows_.push_back(FoundPartitionRow(partition));
    // The saved index both selects the row and marks the partition as rebuilt.
    if (chosen != kNoChosenPartition) {
        selected_ = static_cast<int>(chosen);
        chosen_ = &partitions_[chosen];
    }
    return true;
}

DeviceSource CLostRecoveryPartitionDeviceSelectController::GetDeviceSource() const {
    // Kind 2 carries the rebuilt partition; otherwise the base class answers.
    if (chosen_) return {2, chosen_};
    return CWizardPageControllerBase::GetDeviceSource();
}

void CLostRecoveryPartitionDeviceSelectController::SetFullScan(bool on) {
    fullScan_ = on;
    if (on) selected_ = -1;
}

bool CLostRecoveryPartitionDeviceSelectController::SelectEntry(int row) {
    selected_ = row >= 0 && static_cast<size_t>(row) < partitions_.size() ? row : -1;
    if (selected_ >= 0) fullScan_ = false;
    return selected_ >= 0;
}

bool CLostRecoveryPartitionDeviceSelectController::GoNext() {
    return fullScan_ ? FullScan() : RecoverPartition();
}

bool CLostRecoveryPartitionDeviceSelectController::RecoverPartition() {
    if (selected_ < 0) {
        host_.ShowMessage(msg::kSelectPartition);
        return false;
    }
    FoundPartition& partition = partitions_[static_cast<size_t>(selected_)];
    if (!partition.device) return false;
    // Every file of a lost partition is wanted, live ones too: none of them is listed anywhere now.
    const FileSystemReader* reader = FindReader(partition.fileSystemType);
    TreeOwner<CFileSystemNode> built;
    IStorageDevice* device = partition.device.get();
    // With no reader for the file system, no build runs and built stays empty, which leads to the
    // no-files message. A build the host reports as failed returns false without a message.
    if (reader && !host_.RunBuild([&](IDIRBuildCallback& callback) {
            built = reader->buildQuickTree(device, 0, true, &callback);
        }))
        return false;
    if (!built) {
        host_.ShowMessage(msg::kNoFilesFoundByScan);
        return false;
    }
    TreeOwner<CFileSystemNode> root(CreateRootNode());
    // The built tree goes under a fresh root. built gives up ownership only after AddChild
    // succeeds, which is why release follows it.
    if (!root || !root->AddChild(built.get())) return false;
    built.release();
    root->SetVolumeLocation(0, 1);
    // The tip keeps showing until the host reports it was taken.
    if (showTip_ && host_.ShowTip(msg::kFullScanTip)) showTip_ = false;
    std::unique_ptr<RecoveredTree> tree = RecoveredTree::MakeScanned(std::move(root));
    if (!tree) {
        host_.ShowMessage(msg::kNoFilesFoundByScan);
        return false;
    }
    // chosen_ is set only once a tree exists, so GetDeviceSource names the partition only for a
    // real result.
    chosen_ = &partition;
    fileSelect_.SetTree(std::move(tree));
    EnterNext(fileSelect_);
    return true;
}

bool CLostRecoveryPartitionDeviceSelectController::FullScan() {
    chosen_ = nullptr;
    IWizardPageController* previous = GetPrevious();
    const DeviceSource source = previous ? previous->GetDeviceSource() : DeviceSource{};
    const auto* disk = static_cast<const StorageDisk*>(source.object);
    // Kind 0 means the previous page's source is a StorageDisk; any other kind refuses the scan.
    if (source.kind != 0 || !disk || !disk->device) return false;
    std::unique_ptr<ScanResults> results = analyserSource_();
    if (!results) return false;
    bool started = false;
    ScanResults& scan = *results;
    IStorageDevice* device = disk->device.get();
    // A stopped scan keeps what it found: the results are used either way.
    host_.RunScan([&](IIntelligentSearchCallback& callback) { started = RunScan(scan, device, callback); });
    if (!started) {
        host_.ShowMessage(msg::kImageNotReadable);
        return false;
    }
    // Without lost partitions this page was never shown: the next page leads back to the disks.
    IWizardPageController* back = partitions_.empty() ? previous : this;
    // Without file-system candidates, the RAW files go straight to the file page, skipping the
    // scan page. An aborted build returns false with no message.
    if (scan.candidates.empty()) {
        bool aborted = false;
        std::unique_ptr<RecoveredTree> tree = BuildRawFilesTree(host_, scan, aborted);
        if (aborted) return false;
        if (!tree) {
            host_.ShowMessage(msg::kNoFilesOnDevice);
            return false;
        }
        fileSelect_.SetTree(std::move(tree));
        fileSelect_.SetPrevious(back);
        fileSelect_.Enter();
        return true;
    }
    // The scan page gets the results and a header naming the disk or image file.
    scanPage_.SetScanResults(std::move(results), DiskSourceText(*disk));
    scanPage_.SetPrevious(back);
    scanPage_.Enter();
    return true;
}

}  // namespace keldrin::ui
