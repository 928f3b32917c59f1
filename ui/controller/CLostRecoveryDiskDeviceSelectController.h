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

    void Enter() override;
    bool GoNext() override;
    int GetRecoveryMode() const override { return kModePartition; }
    int GetStateKind() const override { return 2; }
    // The disk or image of the whole flow, from Next until the step is released.
    DeviceSource GetDeviceSource() const override { return {0, chosen_}; }
    bool IsSameDrive(const std::string& destinationFolder) const override;
    void Release() override;

    void RefreshDevices();
    // Lists a raw disk image as one more disk. False when it cannot be read or is open here already
    // (the warning said so).
    bool OpenImage(const std::string& path);
    bool DeleteImage();
    bool SelectEntry(int row);
    bool IsImageEntry() const;

    const std::vector<DeviceRow>& Rows() const { return rows_; }

  private:
    void RebuildRows();
    // Where a later version lists the state of the last search as "Previous Recovery...".
    void AddPreviousRecoveryRow() {}

    CLostRecoveryPartitionDeviceSelectController& partitionPage_;
    DiskSource diskSource_;
    DiskDeviceList disks_;
    // Only for the names of what lives on each disk.
    VolumeList volumes_;
    // The images opened here stay listed until the program ends.
    DiskDeviceList images_;
    std::vector<DeviceRow> rows_;
    std::vector<StorageDisk*> rowDisks_;
    StorageDisk* selected_ = nullptr;
    StorageDisk* chosen_ = nullptr;
};

}  // namespace keldrin::ui
