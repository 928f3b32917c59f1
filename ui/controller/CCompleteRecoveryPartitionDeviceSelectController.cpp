#include "ui/controller/CCompleteRecoveryPartitionDeviceSelectController.h"

#include <algorithm>
#include <filesystem>

#include "engine/devices/CollectDiskDevice.h"
#include "engine/devices/FileSystemTypeName.h"
#include "engine/devices/ImageFileDevice.h"
#include "engine/devices/SameSource.h"
#include "engine/identify/IdentifyVolume.h"
#include "engine/state/DeviceSections.h"
#include "engine/state/ScanCheckpoint.h"
#include "engine/state/StateFiles.h"
#include "shared/Log.h"
#include "ui/controller/DeviceRows.h"
#include "ui/controller/ImageDevice.h"
#include "ui/controller/Messages.h"
#include "ui/controller/PageIndex.h"

namespace keldrin::ui {
namespace {

// A whole image file as one source, named by its file and, when the reader knows it, its volume.
std::unique_ptr<VolumeEntry> ImageEntry(const std::string& path) {
    std::unique_ptr<IStorageDevice> device = OpenImageDevice(path).device;
    if (!device) return nullptr;
    auto entry = std::make_unique<VolumeEntry>();
    entry->isImage = true;
    entry->devicePath = path;
    entry->diskText = std::filesystem::path(path).filename().string();
    if (std::unique_ptr<IVolume> volume = IdentifyVolume(device.get(), 0)) {
        entry->fileSystemType = volume->GetFileSystemType();
        char label[256] = {};
        volume->GetVolumeLabel(label, sizeof label);
        entry->label = label;
    }
    entry->members[0].disk = device.get();
    entry->members[0].sectorCount = device->GetTotalSectors();
    entry->device = std::move(device);
    return entry;
}

ScanSourceText SourceText(const VolumeEntry& entry) {
    if (entry.isImage && entry.kind == kVolumeKindDynamic)
        return {ScanSourceText::kVolume, DiskSetRow(entry).device};
    if (entry.isImage) return {ScanSourceText::kImage, entry.diskText};
    return {ScanSourceText::kVolume, VolumeRow(entry).device};
}

}  // namespace

CCompleteRecoveryPartitionDeviceSelectController::CCompleteRecoveryPartitionDeviceSelectController(
    IWizardHost& host, ScanPageController& scanPage, CFileSelectController& fileSelect)
    : CWizardPageControllerBase(host, kPageCompleteDevice),
      scanPage_(scanPage),
      fileSelect_(fileSelect),
      diskSource_(CollectSystemDisks),
      analyserSource_([] { return MakeScanAnalysers(GetScanSettings().raw); }) {}

void CCompleteRecoveryPartitionDeviceSelectController::Enter() {
    // The state the previous run reached is offered from now on; once per run, so that this run's
    // own saves are not taken for it.
    if (!promoted_) {
        PromoteTemporaryState(*GetStatePage());
        promoted_ = true;
    }
    WriteStep();
    RefreshDevices();
    host_.ShowPage(kPageCompleteDevice);
}

void CCompleteRecoveryPartitionDeviceSelectController::Release() {
    selected_ = nullptr;
    chosen_ = nullptr;
    rows_.clear();
    rowEntries_.clear();
    rawImage_.reset();
    volumes_.clear();
    disks_.clear();
}

void CCompleteRecoveryPartitionDeviceSelectController::RefreshDevices() {
    host_.BeginWaiting();
    Release();
    unreadableDisks_ = CollectDevices(diskSource_, disks_, volumes_);
    host_.EndWaiting();
    RebuildRows();
}

void CCompleteRecoveryPartitionDeviceSelectController::RebuildRows() {
    selected_ = nullptr;
    previousSelected_ = false;
    hasPreviousRow_ = false;
    rows_.clear();
    rowEntries_.clear();
    AddPreviousRecoveryRow();
    // A formatted or damaged volume is what this mode is for: every volume is listed, whether its
    // file system is recognised or not.
    for (VolumeEntry& entry : volumes_) {
        if (!entry.device) continue;
        rows_.push_back(VolumeRow(entry));
        rowEntries_.push_back(&entry);
    }
    for (VolumeEntry& entry : images_) {
        rows_.push_back(ImageRow(entry, entry.diskText, false));
        rows_.back().information = entry.label;
        rowEntries_.push_back(&entry);
    }
    // A set gives every dynamic volume, recognised or not (a damaged one is what this mode is for),
    // and the basic partitions of its images whose file system is known, as Deleted File Recovery
    // lists them.
    for (const std::unique_ptr<ImageSet>& set : sets_)
        for (VolumeEntry& entry : set->volumes) {
            if (!entry.device) continue;
            if (entry.kind == kVolumeKindDynamic) {
                rows_.push_back(DiskSetRow(entry));
            } else if (IsListedFromImage(entry)) {
                const bool numbered = ListedOnSameImage(*set, entry) > 1 && entry.partitionNumber >= 0;
                rows_.push_back(ImageRow(entry, ImageNameOf(*set, entry), numbered));
            } else {
                continue;
            }
            rowEntries_.push_back(&entry);
        }
}

bool CCompleteRecoveryPartitionDeviceSelectController::OpenDiskSet(const std::vector<std::string>& paths) {
    OpenedImageSet opened = OpenImageSet(paths);
    if (!opened.set) {
        host_.ShowMessage(opened.refusal ? opened.refusal : msg::kImageNotReadable);
        return false;
    }
    const VolumeList& volumes = opened.set->volumes;
    const bool any = std::any_of(volumes.begin(), volumes.end(), [](const VolumeEntry& e) {
        return e.device && (e.kind == kVolumeKindDynamic || IsListedFromImage(e));
    });
    if (!any) {
        const bool member = std::any_of(opened.set->disks.begin(), opened.set->disks.end(), IsDynamicMember);
        host_.ShowMessage(member ? msg::kOpenWithItsSet : msg::kImageNotReadable);
        return false;
    }
    sets_.push_back(std::move(opened.set));
    RebuildRows();
    return true;
}

int CCompleteRecoveryPartitionDeviceSelectController::RowOfLastOpened() const {
    for (size_t row = 0; row < rowEntries_.size(); ++row)
        if (lastOpened_ && rowEntries_[row] == lastOpened_) return static_cast<int>(row);
    return -1;
}

bool CCompleteRecoveryPartitionDeviceSelectController::OpenImage(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    for (const VolumeEntry& open : images_)
        if (std::filesystem::weakly_canonical(open.devicePath, error) == canonical) {
            host_.ShowWarning(msg::kImageAlreadyOpen);
            return false;
        }
    std::unique_ptr<VolumeEntry> entry = ImageEntry(path);
    if (!entry) {
        host_.ShowMessage(msg::kImageNotReadable);
        return false;
    }
    images_.push_back(std::move(*entry));
    lastOpened_ = &images_.back();
    RebuildRows();
    return true;
}

bool CCompleteRecoveryPartitionDeviceSelectController::OpenRawImage(const std::string& path) {
    std::unique_ptr<VolumeEntry> entry = ImageEntry(path);
    if (!entry) {
        host_.ShowMessage(msg::kImageNotReadable);
        return false;
    }
    // The flow may still read the image of an earlier Ctrl+O: that one goes with the step.
    scanPage_.Release();
    fileSelect_.Release();
    rawImage_ = std::move(entry);
    return StartScan(*rawImage_);
}

bool CCompleteRecoveryPartitionDeviceSelectController::DeleteImage() {
    if (!IsImageEntry()) return false;
    const VolumeEntry* image = selected_;
    lastOpened_ = nullptr;
    // A volume of a disk set takes the whole set with it.
    if (const ImageSet* set = SetOf(sets_, image))
        std::erase_if(sets_, [set](const std::unique_ptr<ImageSet>& s) { return s.get() == set; });
    else
        std::erase_if(images_, [image](const VolumeEntry& e) { return &e == image; });
    RebuildRows();
    return true;
}

void CCompleteRecoveryPartitionDeviceSelectController::AddPreviousRecoveryRow() {
    std::string description;
    if (!ReadLastDescription(*GetStatePage(), description)) return;
    rows_.push_back(PreviousRecoveryRow(description));
    rowEntries_.push_back(nullptr);
    hasPreviousRow_ = true;
}

bool CCompleteRecoveryPartitionDeviceSelectController::SelectEntry(int row) {
    selected_ = row >= 0 && static_cast<size_t>(row) < rowEntries_.size() ? rowEntries_[row] : nullptr;
    previousSelected_ = hasPreviousRow_ && row == 0;
    return selected_ != nullptr || previousSelected_;
}

bool CCompleteRecoveryPartitionDeviceSelectController::DeletePreviousState() {
    if (!hasPreviousRow_) return false;
    DeleteLastStateFile(*GetStatePage());
    RebuildRows();
    return true;
}

bool CCompleteRecoveryPartitionDeviceSelectController::ImportState(const std::string& path) {
    if (!ImportStateBundle(host_, *GetStatePage(), path)) return false;
    RefreshDevices();
    return true;
}

bool CCompleteRecoveryPartitionDeviceSelectController::RestorePrevious() {
    const std::string last = LastStateFile(kModeComplete);
    if (IsScanCheckpointFile(last)) {
        if (VolumeEntry* source = RestoreScanSource()) return StartScan(*source, last);
    } else if (RestoreLastState(host_, *GetStatePage(), lookup_)) {
        return true;
    }
    chosen_ = nullptr;
    host_.ShowMessage(msg::kRestoreFailed);
    // A restore that failed part way may have listed an image: the page shows the list anew.
    host_.ShowPage(kPageCompleteDevice);
    return false;
}

VolumeEntry* CCompleteRecoveryPartitionDeviceSelectController::RestoreScanSource() {
    IStatePage* reached = nullptr;
    host_.RunStateRestore(
        [&](IDIRBuildCallback& callback) { reached = LoadStateChain(*GetStatePage(), lookup_, &callback); });
    // The file holds this page alone: it gives back the source the scan goes on with.
    if (reached == GetStatePage() && chosen_ && chosen_->device) return chosen_;
    if (reached) reached->Release();
    return nullptr;
}

bool CCompleteRecoveryPartitionDeviceSelectController::SaveState(IRSData& out, IDIRBuildCallback*) {
    if (!chosen_) return false;
    // A volume of a disk set is not opened again by a later run: it too is saved to match nothing.
    const bool inSet = SetOf(sets_, chosen_) != nullptr;
    const bool unlisted = chosen_ == rawImage_.get() || inSet;
    int imageNumber = -1;
    for (size_t i = 0; i < images_.size(); ++i)
        if (&images_[i] == chosen_) imageNumber = static_cast<int>(i);
    std::string description;
    if (inSet && chosen_->kind == kVolumeKindDynamic) {
        description = "Results for \r\nDisk Set \"" + chosen_->dynamicName + "\"";
    } else if (inSet) {
        description = "Results for \r\nImage File \"" + ImageNameOf(*SetOf(sets_, chosen_), *chosen_) + "\"";
    } else if (chosen_->isImage) {
        description = "Results for \r\nImage File \"" + chosen_->diskText + "\"";
    } else {
        const std::string where = chosen_->mountPoint.empty() ? "*" : chosen_->mountPoint;
        description = "Results for \r\nPartition \"" + where + ": " + chosen_->label + " (" +
                      FileSystemTypeName(chosen_->fileSystemType) + ")\"";
    }
    if (!out.SetDescription(description))
        ReleaseTrace("Failed to set result info, Error code:%d", out.GetErrorCode());
    SavedVolumeEntry saved;
    if (imageNumber >= 0) {
        saved = DescribeImage(*chosen_, imageNumber);
    } else {
        saved = DescribeVolume(*chosen_);
        // The image of Ctrl+O is listed nowhere: saved without members, it matches nothing later.
        if (unlisted) {
            saved.members.clear();
            saved.identities.clear();
        }
    }
    return WriteVolumeEntrySection(out, saved);
}

bool CCompleteRecoveryPartitionDeviceSelectController::RestoreState(IRSData& in, IDIRBuildCallback*) {
    SavedVolumeEntry saved;
    if (!ReadVolumeEntrySection(in, saved)) return false;
    VolumeEntry* found = nullptr;
    if (saved.isImage) {
        for (VolumeEntry& image : images_)
            if (image.devicePath == saved.imagePath) found = &image;
        if (!found) {
            std::unique_ptr<VolumeEntry> entry = ImageEntry(saved.imagePath);
            if (!entry) return false;
            lastOpened_ = nullptr;  // the list may move
            images_.push_back(std::move(*entry));
            found = &images_.back();
        }
    } else {
        found = MatchVolume(saved, volumes_);
    }
    if (!found) return false;
    RebuildRows();
    chosen_ = found;
    return true;
}

std::vector<std::string> CCompleteRecoveryPartitionDeviceSelectController::SourceFiles() const {
    std::vector<std::string> files;
    if (!chosen_) return files;
    if (chosen_->isImage && !chosen_->devicePath.empty()) files.push_back(chosen_->devicePath);
    for (const std::unique_ptr<ImageSet>& set : sets_)
        if (std::any_of(set->volumes.begin(), set->volumes.end(),
                        [this](const VolumeEntry& e) { return &e == chosen_; }))
            for (const StorageDisk& disk : set->disks) files.push_back(disk.devicePath);
    return files;
}

bool CCompleteRecoveryPartitionDeviceSelectController::IsSameDrive(
    const std::string& destinationFolder) const {
    return chosen_ && IsSameSource(*chosen_, destinationFolder);
}

bool CCompleteRecoveryPartitionDeviceSelectController::GoNext() {
    // A successful restore has entered the page reached; either way this step goes no further.
    if (previousSelected_) return RestorePrevious();
    if (!selected_) {
        host_.ShowMessage(msg::kSelectScanSource);
        return false;
    }
    if (!selected_->device) return false;
    return StartScan(*selected_);
}

bool CCompleteRecoveryPartitionDeviceSelectController::StartScan(VolumeEntry& entry,
                                                                 const std::string& resumeFrom) {
    std::unique_ptr<ScanResults> results = analyserSource_();
    if (!results || !entry.device) return false;
    chosen_ = &entry;
    IStorageDevice* device = entry.device.get();
    ScanCheckpointInfo info;
    ResumableScan how;
    if (!resumeFrom.empty()) {
        if (ReadScanCheckpointFile(resumeFrom, *device, info, *results->store) == StateFileResult::kOk &&
            CheckpointFits(info, results->analysers, GetScanSettings(), *device)) {
            how.resume = &info.point;
        } else {
            ReleaseTrace("The unfinished scan cannot be taken up; scanning from the start");
            results = analyserSource_();
            if (!results) return false;
        }
    }
    // While the scan runs, the temporary file holds this page and the scan's checkpoint, so that
    // a scan the program did not live to finish is offered to go on in the next run.
    const std::string temporary = TemporaryStateFile(kModeComplete);
    const SourceIdentity identity = ComputeSourceIdentity(*device, entry.diskText);
    how.policy = checkpointPolicy_;
    ScanResults* scanning = results.get();
    if (!temporary.empty())
        how.sink = [&](int64_t nextBlock, const SearchCounters& counters) {
            WriteScanCheckpointFile(temporary, identity, scanning->analysers, *scanning->store,
                                    device->GetTotalSectors(), nextBlock, counters, [&](IRSData& out) {
                                        return WriteChainSection(out, {GetStateKind()}) &&
                                               SaveState(out, nullptr);
                                    });
        };
    SectorScanOutcome outcome = SectorScanOutcome::kNotStarted;
    // A stopped scan keeps what it found: the results are used either way.
    host_.RunScan(
        [&](IIntelligentSearchCallback& callback) { outcome = RunScan(*scanning, device, callback, how); });
    if (outcome == SectorScanOutcome::kResumeRefused) {
        ReleaseTrace("The unfinished scan cannot be taken up; scanning from the start");
        results = analyserSource_();
        if (!results) return false;
        scanning = results.get();
        how.resume = nullptr;
        host_.RunScan([&](IIntelligentSearchCallback& callback) {
            outcome = RunScan(*scanning, device, callback, how);
        });
    }
    ScanResults& scan = *results;
    const bool started = outcome == SectorScanOutcome::kDone;
    if (!started) {
        host_.ShowMessage(msg::kImageNotReadable);
        return false;
    }
    if (scan.candidates.empty()) return ScanRawFilesOnly(scan);
    scanPage_.SetScanResults(std::move(results), SourceText(entry));
    EnterNext(scanPage_);
    return true;
}

bool CCompleteRecoveryPartitionDeviceSelectController::ScanRawFilesOnly(ScanResults& results) {
    bool aborted = false;
    std::unique_ptr<RecoveredTree> tree = BuildRawFilesTree(host_, results, aborted);
    if (aborted) return false;
    if (!tree) {
        host_.ShowMessage(msg::kNoFilesFoundByScan);
        return false;
    }
    fileSelect_.SetTree(std::move(tree));
    EnterNext(fileSelect_);
    return true;
}

}  // namespace keldrin::ui
