// The partition page of the Partition Recovery mode: the partitions the search found that the disk's
// table no longer lists. Next rebuilds the chosen one with the reader of its file system, or, with
// "Full Scan" ticked, scans the whole disk sector by sector.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/partitions/FoundPartition.h"
#include "ui/controller/CFileSelectController.h"
#include "ui/controller/CWizardPageControllerBase.h"
#include "ui/controller/DeviceRows.h"
#include "ui/controller/ScanPageController.h"

namespace keldrin::ui {

class CLostRecoveryPartitionDeviceSelectController final : public CWizardPageControllerBase {
  public:
    // The analysers of a full scan, chosen from the options; injectable so tests can scan with their own.
    using AnalyserSource = std::function<std::unique_ptr<ScanResults>()>;

    CLostRecoveryPartitionDeviceSelectController(IWizardHost& host, ScanPageController& scanPage,
                                                 CFileSelectController& fileSelect);

    void SetAnalyserSource(AnalyserSource source) { analyserSource_ = std::move(source); }

    // Takes the partitions of the search.
    void SetPartitions(std::vector<FoundPartition> partitions);
    const std::vector<FoundPartition>& Partitions() const { return partitions_; }
    const std::vector<DeviceRow>& Rows() const { return rows_; }
    // A row's "Start Sector" and "Total Sector"; empty for a row out of range.
    std::vector<std::pair<std::string, std::string>> Properties(int row) const;

    // Without a lost partition the page has nothing to offer: the full scan starts at once.
    void Enter() override { EnterStep(); }
    // Enter, telling whether another page is now shown (false: the flow stayed where it was).
    bool EnterStep();
    void GoHome() override;
    void GoBack() override;
    bool GoNext() override;
    int GetStateKind() const override { return kStatePartitions; }
    // The chosen partition once Next rebuilt it; the disk of the flow otherwise.
    DeviceSource GetDeviceSource() const override;
    void Release() override;
    // The found partitions and the index of the one rebuilt. RestoreState makes their windows on
    // the disk of the flow again; an empty list is refused (this page is never shown with one).
    bool SaveState(IRSData& out, IDIRBuildCallback* callback) override;
    bool RestoreState(IRSData& in, IDIRBuildCallback* callback) override;

    // The "Full Scan" box: ticking it clears the row selection.
    void SetFullScan(bool on);
    bool IsFullScan() const { return fullScan_; }
    // Selecting a row unticks "Full Scan"; -1 selects none. False when no row is selected.
    bool SelectEntry(int row);
    int SelectedRow() const { return selected_; }

    // The whole disk of the flow, scanned sector by sector; then the scan page, or the file page
    // when only RAW files were found.
    bool FullScan();
    // The tree of the selected partition, built by the reader of its file system.
    bool RecoverPartition();

  private:
    ScanPageController& scanPage_;
    CFileSelectController& fileSelect_;
    AnalyserSource analyserSource_;
    std::vector<FoundPartition> partitions_;
    std::vector<DeviceRow> rows_;
    int selected_ = -1;
    // The partition whose tree the file page shows; null after a full scan.
    const FoundPartition* chosen_ = nullptr;
    bool fullScan_ = false;
    bool showTip_ = true;
    // New partitions not yet in the state file: saved on the Enter that shows them.
    bool savePending_ = false;
};

}  // namespace keldrin::ui
