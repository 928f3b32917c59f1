// The scan page of the modes that scan every sector: the file-system candidates the scan found,
// which of them to build, and the build of the ticked ones. One class serves both such modes;
// what differs between them is its style.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/controller/CFileSelectController.h"
#include "ui/controller/CWizardPageControllerBase.h"
#include "ui/controller/CandidateRows.h"
#include "ui/controller/ScanResults.h"

namespace keldrin::ui {

// At most this many candidates are built at once.
inline constexpr int kMaxBuiltCandidates = 4;

struct ScanPageStyle {
    int pageIndex = 0;
    int stateKind = 0;
    // How many rows of selected candidates are ticked when the page is filled.
    int startLimit = 1;
    // Off: only the candidate of the highest rank starts selected. On: the scan's choice of the
    // best candidates that do not overlap stays.
    bool keepScanSelection = false;
    // On: each ticked candidate is built under a "Building directory" dialog of its own.
    bool dialogPerCandidate = false;
    // On: Next without a single candidate says so.
    bool messageWhenNoCandidate = true;
};

// What the header names: the scanned image or volume and its size.
struct ScanSourceText {
    enum Kind { kVolume, kImage, kDisk } kind = kVolume;
    std::string name;
};

// The header text of the source a device page chose (a volume entry or a disk record).
ScanSourceText SourceTextOf(const DeviceSource& source);

class ScanPageController : public CWizardPageControllerBase {
  public:
    ScanPageController(IWizardHost& host, CFileSelectController& fileSelect, const ScanPageStyle& style);

    // Takes what the scan left and fills the page.
    void SetScanResults(std::unique_ptr<ScanResults> results, ScanSourceText source);
    bool HasResults() const { return results_ != nullptr; }

    const ScanSourceText& Source() const { return source_; }
    // The extent of the layout bar: the scanned device's sectors.
    int64_t TotalSectors() const { return results_ ? results_->totalSectors : 0; }
    const std::vector<CandidateRow>& Rows() const { return rows_; }
    bool IsChecked(size_t row) const { return row < checked_.size() && checked_[row]; }
    void SetChecked(size_t row, bool checked);
    int CheckedCount() const;
    // Writes a sub-option of a row into its candidate and the row; false when the row has none such.
    bool SetSubOption(size_t row, SubOption option, bool ticked);
    // The candidate's property rows (label, value); empty for a row out of range.
    std::vector<CSearchedPartitionInfo::PropertyRow> Properties(size_t row) const;

    void Enter() override;
    void GoBack() override;
    bool GoNext() override;
    int GetStateKind() const override { return style_.stateKind; }
    void Release() override;
    // The analysers, the RAW candidates and the file-system candidates. RestoreState hands the
    // analysers the device of the flow's source and fills the page.
    bool SaveState(IRSData& out, IDIRBuildCallback* callback) override;
    bool RestoreState(IRSData& in, IDIRBuildCallback* callback) override;

  private:
    void Fill();

    CFileSelectController& fileSelect_;
    ScanPageStyle style_;
    std::unique_ptr<ScanResults> results_;
    ScanSourceText source_;
    std::vector<CandidateRow> rows_;
    std::vector<bool> checked_;
    // New results not yet in the state file: saved on the Enter that follows, once the page is
    // linked into its flow.
    bool savePending_ = false;
};

// The scan page of the Complete Recovery mode.
class CCompleteRecoveryScanPartitionDeviceSelectController final : public ScanPageController {
  public:
    CCompleteRecoveryScanPartitionDeviceSelectController(IWizardHost& host,
                                                         CFileSelectController& fileSelect);
};

// The scan page of the Partition Recovery mode, over a whole disk: the scan's own choice of the
// best candidates stays, up to four start ticked, and each is built under a dialog of its own.
class CLostRecoveryScanPartitionDeviceSelectController final : public ScanPageController {
  public:
    CLostRecoveryScanPartitionDeviceSelectController(IWizardHost& host, CFileSelectController& fileSelect);
};

}  // namespace keldrin::ui
