// The device page of the Deleted File Recovery mode: the list of volumes whose file system is
// recognised, the opened disk images, and the quick tree build of the chosen one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/devices/StorageDisk.h"
#include "engine/devices/VolumeEntry.h"
#include "engine/model/FileTree.h"
#include "ui/controller/CFileSelectController.h"
#include "ui/controller/CWizardPageControllerBase.h"
#include "ui/controller/DeviceRows.h"
#include "ui/controller/ImageSet.h"

namespace keldrin::ui {

class CDeleteRecoveryPartitionDeviceSelectController final : public CWizardPageControllerBase {
  public:
    using TreeBuilder = std::function<TreeOwner<CFileSystemNode>(VolumeEntry&, IDIRBuildCallback&)>;
    // The machine's disks; injectable so tests see only what they put there.
    using DiskSource = ui::DiskSource;

    CDeleteRecoveryPartitionDeviceSelectController(IWizardHost& host, CFileSelectController& fileSelect);

    void SetTreeBuilder(TreeBuilder builder) { builder_ = std::move(builder); }
    void SetDiskSource(DiskSource source) { diskSource_ = std::move(source); }
    // The machine's disks the last refresh could not open for reading.
    size_t UnreadableDisks() const { return unreadableDisks_; }

    void Enter() override;
    bool GoNext() override;
    int GetRecoveryMode() const override { return kModeDeletedFile; }
    DeviceSource GetDeviceSource() const override { return {1, selected_}; }
    void Release() override;

    // Collects the disks and volumes again under the waiting notice and rebuilds the rows.
    void RefreshDevices();
    // Opens a raw disk image read-only and lists its partitions (or the volume written on the whole
    // image), and the dynamic volumes its disk database describes that it alone can give, after the
    // machine's volumes. False when the file cannot be read or holds no volume whose file system is
    // recognised (Refusal tells why).
    bool OpenImage(const std::string& path);
    // Opens the images together as the disks of one machine and lists their partitions and the
    // dynamic volumes of the set, with their kinds and marks. False as for OpenImage.
    bool OpenDiskSet(const std::vector<std::string>& paths);
    // Why the last image or set was not opened: a text marked for translation.
    const char* Refusal() const { return refusal_; }
    // The first row listed from the image or set opened last, so the page can select it; -1 when
    // none is listed.
    int FirstRowOfLastOpened() const;
    // Takes the selected image or disk set, with every volume listed from it, off the list.
    bool DeleteImage();
    // The row the user selected, -1 for none; true when it is a row of the list.
    bool SelectEntry(int row);
    bool IsImageEntry() const { return selected_ && selected_->isImage; }
    // The selected entry, for the create wizard; null when none is.
    const VolumeEntry* SelectedEntry() const { return selected_; }
    // Whether writing to destinationFolder could overwrite the selected volume.
    bool IsSameDrive(const std::string& destinationFolder) const override;
    std::vector<std::string> SourceFiles() const override;

    const std::vector<DeviceRow>& Rows() const { return rows_; }

  private:
    void RebuildRows();

    CFileSelectController& fileSelect_;
    TreeBuilder builder_;
    DiskSource diskSource_;
    size_t unreadableDisks_ = 0;
    // Disks before the volumes on them, so each list of volumes goes first.
    DiskDeviceList disks_;
    VolumeList volumes_;
    // The opened images and disk sets stay listed until the program ends.
    std::vector<std::unique_ptr<ImageSet>> imageSets_;
    const char* refusal_ = nullptr;
    std::vector<DeviceRow> rows_;
    std::vector<VolumeEntry*> rowEntries_;
    VolumeEntry* selected_ = nullptr;
    bool showTip_ = true;
};

}  // namespace keldrin::ui
