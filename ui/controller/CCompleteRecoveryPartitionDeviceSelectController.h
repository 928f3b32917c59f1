// The device page of the Complete Recovery mode: every volume of the machine, recognised or not,
// and the disk images opened here; Next scans the chosen one sector by sector.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/devices/StorageDisk.h"
#include "engine/devices/VolumeEntry.h"
#include "ui/controller/CFileSelectController.h"
#include "ui/controller/CWizardPageControllerBase.h"
#include "ui/controller/DeviceRows.h"
#include "ui/controller/ImageSet.h"
#include "ui/controller/ScanPageController.h"

namespace keldrin::ui {

class CCompleteRecoveryPartitionDeviceSelectController final : public CWizardPageControllerBase {
  public:
    using DiskSource = ui::DiskSource;
    // The analysers of a scan, chosen from the options; injectable so tests can scan with their own.
    using AnalyserSource = std::function<std::unique_ptr<ScanResults>()>;

    CCompleteRecoveryPartitionDeviceSelectController(IWizardHost& host, ScanPageController& scanPage,
                                                     CFileSelectController& fileSelect);

    void SetDiskSource(DiskSource source) { diskSource_ = std::move(source); }
    // The machine's disks the last refresh could not open for reading.
    size_t UnreadableDisks() const { return unreadableDisks_; }
    void SetAnalyserSource(AnalyserSource source) { analyserSource_ = std::move(source); }
    // Where "Previous Recovery..." finds the process-wide page of each state kind.
    void SetStatePageLookup(StatePageLookup lookup) { lookup_ = std::move(lookup); }

    void Enter() override;
    bool GoNext() override;
    int GetRecoveryMode() const override { return kModeComplete; }
    int GetStateKind() const override { return kStateCompleteDevice; }
    DeviceSource GetDeviceSource() const override { return {1, chosen_}; }
    bool IsSameDrive(const std::string& destinationFolder) const override;
    std::vector<std::string> SourceFiles() const override;
    void Release() override;
    // The description, then the chosen entry: a volume by its disks' identities, a listed image by
    // its path; the raw image of Ctrl+O as a volume without members, which no later run matches.
    bool SaveState(IRSData& out, IDIRBuildCallback* callback) override;
    bool RestoreState(IRSData& in, IDIRBuildCallback* callback) override;

    void RefreshDevices();
    // Lists a raw disk image as one more source, scanned whole. False when it cannot be read or is
    // open here already (the warning said so).
    bool OpenImage(const std::string& path);
    // The row of the image opened last, so the page can select it; -1 when it is not listed.
    int RowOfLastOpened() const;
    // Opens the images together as the disks of one machine and lists the dynamic volumes of the set
    // (readable or not) and the recognised basic partitions on them. False (the message said so)
    // when an image cannot be read or the set holds no volume.
    bool OpenDiskSet(const std::vector<std::string>& paths);
    // Opens a raw disk image and scans it at once, without listing it. False when it cannot be read.
    bool OpenRawImage(const std::string& path);
    bool DeleteImage();
    bool SelectEntry(int row);
    bool IsImageEntry() const { return selected_ && selected_->isImage; }
    // The selected entry, for the create wizard; null when none (or the previous recovery) is.
    const VolumeEntry* SelectedEntry() const { return selected_; }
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
    // The previous recovery is a scan that never ended (the program stopped during it): its file
    // restores this page alone, giving back the source the scan goes on with; null when it cannot.
    VolumeEntry* RestoreScanSource();
    // Scans the entry's device; then the scan page, or the file page when only RAW files were found.
    // resumeFrom (may be empty) names a state file holding an unfinished scan of entry to go on
    // from; a checkpoint that does not fit starts the scan over.
    bool StartScan(VolumeEntry& entry, const std::string& resumeFrom = {});
    // How often a running scan writes its checkpoint into the mode's temporary file.
    void SetCheckpointPolicy(const ScanCheckpointPolicy& policy) { checkpointPolicy_ = policy; }

    const std::vector<DeviceRow>& Rows() const { return rows_; }

  private:
    void RebuildRows();
    // "Previous Recovery..." with the stored description, when the last state file is valid.
    void AddPreviousRecoveryRow();
    // The road of a scan that found no file system: its RAW files, or "No files found!".
    bool ScanRawFilesOnly(ScanResults& results);

    ScanPageController& scanPage_;
    CFileSelectController& fileSelect_;
    DiskSource diskSource_;
    size_t unreadableDisks_ = 0;
    AnalyserSource analyserSource_;
    DiskDeviceList disks_;
    VolumeList volumes_;
    // The images and disk sets opened here stay listed until the program ends.
    VolumeList images_;
    std::vector<std::unique_ptr<ImageSet>> sets_;
    // The image of Ctrl+O: scanned, never listed; kept while its files may be read.
    std::unique_ptr<VolumeEntry> rawImage_;
    std::vector<DeviceRow> rows_;
    std::vector<VolumeEntry*> rowEntries_;
    const VolumeEntry* lastOpened_ = nullptr;  // the image opened last, while it is listed
    VolumeEntry* selected_ = nullptr;
    StatePageLookup lookup_;
    ScanCheckpointPolicy checkpointPolicy_;
    bool promoted_ = false;  // the previous run's temporary file became the last one
    bool hasPreviousRow_ = false;
    bool previousSelected_ = false;
    // The entry the flow reads, from Next until the step is released.
    VolumeEntry* chosen_ = nullptr;
};

}  // namespace keldrin::ui
