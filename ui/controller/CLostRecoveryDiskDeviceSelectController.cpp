/*
 * Runs the disk step of lost-partition recovery. It lists the machine's disks from diskSource_ and
 * the images opened here as rows, optionally headed by a "Previous Recovery..." row, and on Next
 * searches the chosen one for lost partitions and hands them to the partition page. RebuildRows
 * keeps rows_ and rowDisks_ parallel, with a null entry for the previous-recovery row, so
 * SelectEntry maps a row index straight to a disk. selected_ follows the list selection, while
 * chosen_ holds the disk the flow runs on from Next until Release. SaveState and RestoreState keep
 * chosen_ as an image path or a disk record.
 */
#include "ui/controller/CLostRecoveryDiskDeviceSelectController.h"

#include <algorithm>
#include <filesystem>

#include "engine/devices/CollectDiskDevice.h"
#include "engine/devices/DiskDevice.h"
#include "engine/devices/ImageFileDevice.h"
#include "engine/devices/SameSource.h"
#include "engine/partitions/SearchLostPartitions.h"
#include "engine/state/DeviceSections.h"
#include "shared/Log.h"
#include "ui/controller/CLostRecoveryPartitionDeviceSelectController.h"
#include "ui/controller/DeviceRows.h"
#include "ui/controller/ImageDevice.h"
#include "ui/controller/ImageSet.h"
#include "ui/controller/Messages.h"
#include "ui/controller/PageIndex.h"

namespace keldrin::ui {

// The disk list comes from CollectSystemDisks until SetDiskSource replaces the source.
CLostRecoveryDiskDeviceSelectController::CLostRecoveryDiskDeviceSelectController(
    IWizardHost& host, CLostRecoveryPartitionDeviceSelectController& partitionPage)
    : CWizardPageControllerBase(host, kPageLostDisk),
      partitionPage_(partitionPage),
      diskSource_(CollectSystemDisks) {}

void CLostRecoveryDiskDeviceSelectController::Enter() {
    // The state the previous run reached is offered from now on; once per run, so that this run's
    // own saves are not taken for it.
    if (!promoted_) {
        PromoteTemporaryState(*GetStatePage());
        promoted_ = true;
    }
    WriteStep();
    RefreshDevices();
    host_.ShowPage(kPageLostDisk);
}

// selected_ and chosen_ point into disks_ or images_, so they are dropped with the lists. images_
// and setVolumes_ are not cleared, so opened images survive a refresh.
void CLostRecoveryDiskDeviceSelectController::Release() {
    selected_ = nullptr;
    chosen_ = nullptr;
    rows_.clear();
    rowDisks_.clear();
    volumes_.clear();
    disks_.clear();
}

// The wait indicator covers only the collection, and the rows are rebuilt after it ends.
// unreadableDisks_ takes the count that CollectDevices returns.
void CLostRecoveryDiskDeviceSelectController::RefreshDevices() {
    host_.BeginWaiting();
    Release();
    unreadableDisks_ = CollectDevices(diskSource_, disks_, volumes_);
    host_.EndWaiting();
    RebuildRows();
}

// Row indices and the pointers in rowDisks_ change here, so the selection is cleared. The
// previous-recovery row goes first, so it is row 0 whenever present. Disks without a device are
// left out, and images follow them. Because rowDisks_ points into images_, each push_back to
// images_ below is followed by a call to this.
void CLostRecoveryDiskDeviceSelectController::RebuildRows() {
    selected_ = nullptr;
    previousSelected_ = false;
    hasPreviousRow_ = false;
    rows_.clear();
    rowDisks_.clear();
    AddPreviousRecoveryRow();
    for (StorageDisk& disk : disks_) {
        if (!disk.device) continue;
        rows_.push_back(DiskRow(disk, volumes_));
        rowDisks_.push_back(&disk);
    }
    for (StorageDisk& image : images_) {
        rows_.push_back(ImageDiskRow(image, setVolumes_));
        rowDisks_.push_back(&image);
    }
}

bool CLostRecoveryDiskDeviceSelectController::OpenImage(const std::string& path) {
    std::error_code error;
    // The error_code overload keeps a bad path from throwing. Two spellings of one file compare
    // equal after weakly_canonical.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    for (const StorageDisk& open : images_)
        if (std::filesystem::weakly_canonical(open.devicePath, error) == canonical) {
            host_.ShowWarning(msg::kImageAlreadyOpen);
            return false;
        }
    // The duplicate check comes first, so a file is opened only once. On refusal, image.refusal
    // carries the message shown.
    OpenedImage image = OpenImageDevice(path);
    if (!image.device) {
        host_.ShowMessage(image.refusal);
        return false;
    }
    images_.push_back(MakeImageDisk(std::move(image.device), path));
    RebuildRows();
    return true;
}

bool CLostRecoveryDiskDeviceSelectController::OpenDiskSet(const std::vector<std::string>& paths) {
    OpenedImageSet opened = OpenImageSet(paths);
    if (!opened.set) {
        // A set refused without its own message falls back to the generic unreadable text.
        host_.ShowMessage(opened.refusal ? opened.refusal : msg::kImageNotReadable);
        return false;
    }
    std::error_code error;
    for (StorageDisk& disk : opened.set->disks) {
        const std::filesystem::path canonical = std::filesystem::weakly_canonical(disk.devicePath, error);
        const bool open = std::any_of(images_.begin(), images_.end(), [&](const StorageDisk& d) {
            return std::filesystem::weakly_canonical(d.devicePath, error) == canonical;
        });
        // A disk already open stays in the set and goes away with it. The copy already in images_
        // is the one the rows show.
        if (!open) images_.push_back(std::move(disk));
    }
    // A volume whose image was open already would read a disk no longer kept: it is not named.
    for (VolumeEntry& entry : opened.set->volumes) {
        if (!IsListed(entry)) continue;
        // Example: a volume spans A and B, and B was already open. The set's B device is not in
        // images_, so the check fails for B and the volume is dropped. A member with a null disk
        // does not block it.
        const bool kept =
            std::all_of(entry.members.begin(), entry.members.end(), [this](const VolumeMember& m) {
                return !m.disk || std::any_of(images_.begin(), images_.end(), [&m](const StorageDisk& d) {
                    return d.device.get() == m.disk;
                });
            });
        if (kept) setVolumes_.push_back(std::move(entry));
    }
    RebuildRows();
    return true;
}

bool CLostRecoveryDiskDeviceSelectController::DeleteImage() {
    // Only an image row can be deleted. The setVolumes_ entries that read the image are erased
    // before the image itself, which is matched by address. RebuildRows then clears the stale
    // selected_.
    if (!IsImageEntry()) return false;
    const StorageDisk* image = selected_;
    std::erase_if(setVolumes_, [image](const VolumeEntry& e) {
        return std::any_of(e.members.begin(), e.members.end(), [image](const VolumeMember& m) {
            return m.disk && m.disk == image->device.get();
        });
    });
    std::erase_if(images_, [image](const StorageDisk& d) { return &d == image; });
    RebuildRows();
    return true;
}

bool CLostRecoveryDiskDeviceSelectController::SelectEntry(int row) {
    // Out-of-range rows, -1 included, select nothing. Row 0 with a previous row maps to a null
    // disk, so the result reports either a real disk or the previous-recovery entry.
    selected_ = row >= 0 && static_cast<size_t>(row) < rowDisks_.size() ? rowDisks_[row] : nullptr;
    previousSelected_ = hasPreviousRow_ && row == 0;
    return selected_ != nullptr || previousSelected_;
}

void CLostRecoveryDiskDeviceSelectController::AddPreviousRecoveryRow() {
    std::string description;
    // No row is added when the state page yields no last description.
    if (!ReadLastDescription(*GetStatePage(), description)) return;
    rows_.push_back(PreviousRecoveryRow(description));
    rowDisks_.push_back(nullptr);
    hasPreviousRow_ = true;
}

bool CLostRecoveryDiskDeviceSelectController::DeletePreviousState() {
    if (!hasPreviousRow_) return false;
    // Rebuilding reads the description again; with the file gone, the row disappears.
    DeleteLastStateFile(*GetStatePage());
    RebuildRows();
    return true;
}

bool CLostRecoveryDiskDeviceSelectController::ImportState(const std::string& path) {
    if (!ImportStateBundle(host_, *GetStatePage(), path)) return false;
    // RefreshDevices collects the disks again and rebuilds the rows, so the previous-recovery row
    // now reads the imported state.
    RefreshDevices();
    return true;
}

bool CLostRecoveryDiskDeviceSelectController::RestorePrevious() {
    if (RestoreLastState(host_, *GetStatePage(), lookup_)) return true;
    // On failure, chosen_ is cleared so the flow keeps no disk from a half-restored state.
    chosen_ = nullptr;
    host_.ShowMessage(msg::kRestoreFailed);
    // A restore that failed part way may have listed an image: the page shows the list anew.
    host_.ShowPage(kPageLostDisk);
    return false;
}

bool CLostRecoveryDiskDeviceSelectController::SaveState(IRSData& out, IDIRBuildCallback*) {
    if (!chosen_) return false;
    // The image index is found by address; -1 means chosen_ is a machine disk. Example: with two
    // images open and chosen_ == &images_[1], imageNumber is 1, and the description names that
    // image's displayName.
    int imageNumber = -1;
    for (size_t i = 0; i < images_.size(); ++i)
        if (&images_[i] == chosen_) imageNumber = static_cast<int>(i);
    const std::string text = DiskName(*chosen_);
    const std::string description = imageNumber >= 0
                                        ? "Results for \r\nImage File \"" + chosen_->displayName + "\""
                                        : "Results for \r\nDisk \"" + text + "\"";
    // A failed description is only traced; the disk record is still written and alone decides the
    // result.
    if (!out.SetDescription(description))
        ReleaseTrace("Failed to set result info, Error code:%d", out.GetErrorCode());
    const SavedDiskRecord saved =
        imageNumber >= 0 ? DescribeImageDisk(*chosen_, imageNumber) : DescribeDisk(*chosen_, text);
    return WriteDiskRecordSection(out, saved);
}

bool CLostRecoveryDiskDeviceSelectController::RestoreState(IRSData& in, IDIRBuildCallback*) {
    SavedDiskRecord saved;
    if (!ReadDiskRecordSection(in, saved)) return false;
    StorageDisk* found = nullptr;
    // An image is matched by its exact stored path, not canonically. If it is not open, it is
    // reopened and listed. A machine disk must match one in the current disks_.
    if (saved.isImage) {
        for (StorageDisk& image : images_)
            if (image.devicePath == saved.imagePath) found = &image;
        if (!found) {
            OpenedImage image = OpenImageDevice(saved.imagePath);
            if (!image.device) return false;
            images_.push_back(MakeImageDisk(std::move(image.device), saved.imagePath));
            found = &images_.back();
        }
    } else {
        found = MatchDisk(saved, disks_);
    }
    if (!found) return false;
    // chosen_ is set after the push_back that may move images_ and after RebuildRows, which clears
    // only selected_.
    RebuildRows();
    chosen_ = found;
    return true;
}

// Identity is by address within images_, so a machine disk is never taken for an image entry.
bool CLostRecoveryDiskDeviceSelectController::IsImageEntry() const {
    if (!selected_) return false;
    for (const StorageDisk& image : images_)
        if (&image == selected_) return true;
    return false;
}

std::vector<std::string> CLostRecoveryDiskDeviceSelectController::SourceFiles() const {
    // The machine's disks are devices, not files: only an image is named.
    if (chosen_ && chosen_->kernelName.empty() && !chosen_->devicePath.empty()) return {chosen_->devicePath};
    return {};
}

bool CLostRecoveryDiskDeviceSelectController::IsSameDrive(const std::string& destinationFolder) const {
    // An image is a file: writing beside it cannot overwrite the sectors it holds.
    if (!chosen_) return false;
    for (const StorageDisk& image : images_)
        if (&image == chosen_) return false;
    // For a machine disk, the same-source test decides whether the destination folder lies on it.
    return IsSameSource(*chosen_, destinationFolder);
}

bool CLostRecoveryDiskDeviceSelectController::GoNext() {
    // A successful restore has entered the page reached; either way this step goes no further.
    if (previousSelected_) return RestorePrevious();
    if (!selected_) {
        host_.ShowMessage(msg::kSelectDisk);
        return false;
    }
    // RebuildRows lists no disk without a device. chosen_ is set only once Next gets this far.
    if (!selected_->device) return false;
    chosen_ = selected_;
    IStorageDevice* disk = chosen_->device.get();
    auto* real = dynamic_cast<CDiskDevice*>(disk);
    // Only a real disk reports its geometry; an image is searched with kDefaultHeadsPerCylinder.
    const int heads = real ? real->GetHeadsPerCylinder() : kDefaultHeadsPerCylinder;
    std::vector<FoundPartition> found;
    bool started = false;
    // A stopped search keeps what it found up to then.
    host_.RunPartitionSearch([&](IPartitionSearchCallback& callback) {
        started = SearchLostPartitions(disk, heads, &callback, found);
    });
    // started stays false when the search could not begin, and chosen_ is reset so no disk stays
    // claimed.
    if (!started) {
        chosen_ = nullptr;
        host_.ShowMessage(msg::kImageNotReadable);
        return false;
    }
    // The partition page learns where Back leads before taking the partitions. EnterStep's result
    // is returned because it may stay, show the list, or start a full scan.
    partitionPage_.SetPrevious(this);
    partitionPage_.SetPartitions(std::move(found));
    return partitionPage_.EnterStep();
}

}  // namespace keldrin::ui
