#include "ui/controller/CLostRecoveryDiskDeviceSelectController.h"

#include <filesystem>

#include "engine/devices/CollectDiskDevice.h"
#include "engine/devices/DiskDevice.h"
#include "engine/devices/ImageFileDevice.h"
#include "engine/devices/SameSource.h"
#include "engine/partitions/SearchLostPartitions.h"
#include "ui/controller/CLostRecoveryPartitionDeviceSelectController.h"
#include "ui/controller/DeviceRows.h"
#include "ui/controller/Messages.h"
#include "ui/controller/PageIndex.h"

namespace keldrin::ui {

CLostRecoveryDiskDeviceSelectController::CLostRecoveryDiskDeviceSelectController(
    IWizardHost& host, CLostRecoveryPartitionDeviceSelectController& partitionPage)
    : CWizardPageControllerBase(host, kPageLostDisk),
      partitionPage_(partitionPage),
      diskSource_(CCollectDiskDevice::CollectDiskDevice) {}

void CLostRecoveryDiskDeviceSelectController::Enter() {
    RefreshDevices();
    host_.ShowPage(kPageLostDisk);
}

void CLostRecoveryDiskDeviceSelectController::Release() {
    selected_ = nullptr;
    chosen_ = nullptr;
    rows_.clear();
    rowDisks_.clear();
    volumes_.clear();
    disks_.clear();
}

void CLostRecoveryDiskDeviceSelectController::RefreshDevices() {
    host_.BeginWaiting();
    Release();
    CollectDevices(diskSource_, disks_, volumes_);
    host_.EndWaiting();
    RebuildRows();
}

void CLostRecoveryDiskDeviceSelectController::RebuildRows() {
    selected_ = nullptr;
    rows_.clear();
    rowDisks_.clear();
    AddPreviousRecoveryRow();
    for (StorageDisk& disk : disks_) {
        if (!disk.device) continue;
        rows_.push_back(DiskRow(disk, volumes_));
        rowDisks_.push_back(&disk);
    }
    for (StorageDisk& image : images_) {
        rows_.push_back(ImageDiskRow(image));
        rowDisks_.push_back(&image);
    }
}

bool CLostRecoveryDiskDeviceSelectController::OpenImage(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    for (const StorageDisk& open : images_)
        if (std::filesystem::weakly_canonical(open.devicePath, error) == canonical) {
            host_.ShowWarning(msg::kImageAlreadyOpen);
            return false;
        }
    auto device = std::make_unique<CImageFileDevice>(path);
    if (!device->Open() || device->GetTotalSectors() <= 0) {
        host_.ShowMessage(msg::kImageNotReadable);
        return false;
    }
    images_.push_back(MakeImageDisk(std::move(device), path));
    RebuildRows();
    return true;
}

bool CLostRecoveryDiskDeviceSelectController::DeleteImage() {
    if (!IsImageEntry()) return false;
    const StorageDisk* image = selected_;
    std::erase_if(images_, [image](const StorageDisk& d) { return &d == image; });
    RebuildRows();
    return true;
}

bool CLostRecoveryDiskDeviceSelectController::SelectEntry(int row) {
    selected_ = row >= 0 && static_cast<size_t>(row) < rowDisks_.size() ? rowDisks_[row] : nullptr;
    return selected_ != nullptr;
}

bool CLostRecoveryDiskDeviceSelectController::IsImageEntry() const {
    if (!selected_) return false;
    for (const StorageDisk& image : images_)
        if (&image == selected_) return true;
    return false;
}

bool CLostRecoveryDiskDeviceSelectController::IsSameDrive(const std::string& destinationFolder) const {
    // An image is a file: writing beside it cannot overwrite the sectors it holds.
    if (!chosen_) return false;
    for (const StorageDisk& image : images_)
        if (&image == chosen_) return false;
    return IsSameSource(*chosen_, destinationFolder);
}

bool CLostRecoveryDiskDeviceSelectController::GoNext() {
    if (!selected_) {
        host_.ShowMessage(msg::kSelectDisk);
        return false;
    }
    if (!selected_->device) return false;
    chosen_ = selected_;
    IStorageDevice* disk = chosen_->device.get();
    auto* real = dynamic_cast<CDiskDevice*>(disk);
    const int heads = real ? real->GetHeadsPerCylinder() : kDefaultHeadsPerCylinder;
    std::vector<FoundPartition> found;
    bool started = false;
    // A stopped search keeps what it found up to then.
    host_.RunPartitionSearch([&](IPartitionSearchCallback& callback) {
        started = SearchLostPartitions(disk, heads, &callback, found);
    });
    if (!started) {
        chosen_ = nullptr;
        host_.ShowMessage(msg::kImageNotReadable);
        return false;
    }
    partitionPage_.SetPrevious(this);
    partitionPage_.SetPartitions(std::move(found));
    return partitionPage_.EnterStep();
}

}  // namespace keldrin::ui
