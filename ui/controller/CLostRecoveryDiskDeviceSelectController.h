// The disk page of the Partition Recovery mode: the machine's whole disks and the disk images opened
// here; Next searches the chosen one for partitions its table no longer lists.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/devices/StorageDisk.h"
#include "engine/devices/VolumeEntry.h"
#include "ui/controller/CWizardPageControllerBase.h"
#include "ui/controller/DeviceRows.h"

namespace keldrin::ui {

class CLostRecoveryPartitionDeviceSelectController;

class CLostRecoveryDiskDeviceSelectController final : public CWizardPageControllerBase {
  public:
    using DiskSource = ui::DiskSource;

    CLostRecoveryDiskDeviceSelectController(IWizardHost& host,
                                            CLostRecoveryPartitionDeviceSelectController& partitionPage);

    void SetDiskSource(DiskSource source) { diskSource_ = std::move(source); }
    // The machine's disks the last refresh could not open for reading.
    size_t UnreadableDisks() const { return unreadableDisks_; }
    // Where "Previous Recovery..." finds the process-wide page of each state kind.
    void SetStatePageLookup(StatePageLookup lookup) { lookup_ = std::move(lookup); }

    void Enter() override;
    bool GoNext() override;
    int GetRecoveryMode() const override { return kModePartition; }
    int GetStateKind() const override { return kStatePartitionDisk; }
    // The disk or image of the whole flow, from Next until the step is released.
    DeviceSource GetDeviceSource() const override { return {0, chosen_}; }
    bool IsSameDrive(const std::string& destinationFolder) const override;
    std::vector<std::string> SourceFiles() const override;
    void Release() override;
    // The description, then the chosen disk by its identity, or the chosen image by its path.
    bool SaveState(IRSData& out, IDIRBuildCallback* callback) override;
    bool RestoreState(IRSData& in, IDIRBuildCallback* callback) override;

    void RefreshDevices();
    // Lists a raw disk image as one more disk. False when it cannot be read or is open here already
    // (the warning said so).
    bool OpenImage(const std::string& path);
    // Lists the images as disks, opened together as the disks of one machine: each names the
    // volumes of the set that lie on it, dynamic ones with their kinds. An image open here already
    // is not listed twice. False (the message said so) when an image cannot be read.
    bool OpenDiskSet(const std::vector<std::string>& paths);
    bool DeleteImage();
    bool SelectEntry(int row);
    bool IsImageEntry() const;
    // The selected disk, for the create wizard; null when none (or the previous recovery) is.
    const StorageDisk* SelectedDisk() const { return selected_; }
    // The "Previous Recovery..." row is listed (first) and selected.
    bool HasPreviousRow() const { return hasPreviousRow_; }
    bool IsPreviousSelected() const { return previousSelected_; }
    // "Remove" on the "Previous Recovery..." row: the last state file goes, and the row with it.
    bool DeletePreviousState();
    // Loads an exported ".rsf" file into the data folder; then "Previous Recovery..." stands for
    // it. False (the message said so) when it is no valid bundle.
    bool ImportState(const std::string& path);
    // Rebuilds the flow from the last state file and enters the page reached; false (the message
    // said so) when it cannot.
    bool RestorePrevious();

    const std::vector<DeviceRow>& Rows() const { return rows_; }

  private:
    void RebuildRows();
    // "Previous Recovery..." with the stored description, when the last state file is valid.
    void AddPreviousRecoveryRow();

    CLostRecoveryPartitionDeviceSelectController& partitionPage_;
    DiskSource diskSource_;
    size_t unreadableDisks_ = 0;
    DiskDeviceList disks_;
    // Only for the names of what lives on each disk.
    VolumeList volumes_;
    // The images opened here stay listed until the program ends.
    DiskDeviceList images_;
    // The volumes of the disk sets opened here, only for the names on their images' rows; they read
    // those images, so an image's volumes go before the image does.
    VolumeList setVolumes_;
    std::vector<DeviceRow> rows_;
    std::vector<StorageDisk*> rowDisks_;
    StorageDisk* selected_ = nullptr;
    StorageDisk* chosen_ = nullptr;
    StatePageLookup lookup_;
    bool promoted_ = false;  // the previous run's temporary file became the last one
    bool hasPreviousRow_ = false;
    bool previousSelected_ = false;
};

}  // namespace keldrin::ui
