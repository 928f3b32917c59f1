// The create wizard of disk images: the imaging mode, the image path (with the compression and
// slice choices in the advanced mode), the region, a summary, the run and its result. The run goes
// on a worker thread; the window shows the current file, the destination's free space and the
// times, and asks where to go on when the destination fills up.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/devices/StorageDevice.h"
#include "ui/controller/ImagingChoices.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;

namespace keldrin::ui {

class ImagingRun;
class SectorRangeCtrl;

class CImageDiskMasterDlg final : public QDialog {
    Q_OBJECT
  public:
    enum Page { kModePage, kPathPage, kRegionPage, kSummaryPage, kRunPage, kResultPage, kPageCount };

    // diskNumber: the disk's number for a whole disk, 255 for a partition or volume.
    CImageDiskMasterDlg(IStorageDevice* source, const QString& sourceName, uint32_t diskNumber,
                        QWidget* parent);
    ~CImageDiskMasterDlg() override;

    // Whether an image was written (a cancelled or cut-short run counts: its files are readable).
    bool Written() const { return written_; }
    QString ImagePath() const { return imagePath_; }

    int CurrentPage() const;
    // The buttons' actions; false when the page refused to move.
    bool Next();
    bool Back();

    // The pieces the tests and the screenshots set.
    QRadioButton* AdvancedMode() const { return advanced_; }
    QLineEdit* PathEdit() const { return pathEdit_; }
    QCheckBox* CompressBox() const { return compress_; }
    QComboBox* LevelBox() const { return level_; }
    QCheckBox* SplitBox() const { return split_; }
    QComboBox* SliceBox() const { return slice_; }
    QLineEdit* FirstEdit() const { return firstEdit_; }
    QLineEdit* LastEdit() const { return lastEdit_; }
    SectorRangeCtrl* RangeCtrl() const { return range_; }
    QLabel* SummaryLabel() const { return summary_; }
    QLabel* CurrentFileLabel() const { return currentFile_; }
    QLabel* FreeSpaceLabel() const { return freeSpace_; }
    QLabel* ElapsedLabel() const { return elapsed_; }
    QLabel* RemainingLabel() const { return remaining_; }
    QProgressBar* Progress() const { return progress_; }
    QLabel* ResultLabel() const { return result_; }
    QPushButton* NextButton() const { return next_; }
    QPushButton* BackButton() const { return back_; }
    QPushButton* CancelButton() const { return cancel_; }
    // The run of the run page, while there is one.
    ImagingRun* Run() const { return run_.get(); }
    // Compressor threads of the run; 0 for one per processor.
    void SetThreads(int threads) { threads_ = threads; }

    // What the engine is given, as the pages now say.
    CompressionSetting Compression() const;
    int64_t SliceSectors() const;
    SectorRegion Region() const;

    // The run page's tick: the times, and every fourth tick the free space.
    void UpdateTimes();
    void UpdateFreeSpace();
    // Asks where to go on; empty when the user said no or chose nothing.
    std::string AskForNewPlace();
    // Shows the run's end on the result page.
    void ShowResult();

    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QWidget* BuildModePage();
    QWidget* BuildPathPage();
    QWidget* BuildRegionPage();
    QWidget* BuildSummaryPage();
    QWidget* BuildRunPage();
    QWidget* BuildResultPage();
    void ShowPage(int page);
    bool LeavePathPage();
    void ReadRegionEdits();
    void FillSummary();
    bool StartRun();
    void Browse();

    IStorageDevice* source_;
    QString sourceName_;
    uint32_t diskNumber_;
    int64_t totalSectors_;
    SectorRegion region_;
    QString imagePath_;
    bool written_ = false;
    int threads_ = 0;
    bool asking_ = false;
    bool freeSpaceLow_ = false;

    QStackedWidget* pages_;
    QLabel* title_;
    QRadioButton* quick_;
    QRadioButton* advanced_;
    QLineEdit* pathEdit_;
    QWidget* options_;
    QCheckBox* compress_;
    QComboBox* level_;
    QCheckBox* split_;
    QComboBox* slice_;
    QLineEdit* firstEdit_;
    QLineEdit* lastEdit_;
    SectorRangeCtrl* range_;
    QLabel* summary_;
    QLabel* currentFile_;
    QLabel* freeSpace_;
    QLabel* elapsed_;
    QLabel* remaining_;
    QProgressBar* progress_;
    QLabel* result_;
    QPushButton* back_;
    QPushButton* next_;
    QPushButton* cancel_;
    QTimer* clock_;
    QElapsedTimer runTime_;
    int ticks_ = 0;
    std::unique_ptr<ImagingRun> run_;
};

}  // namespace keldrin::ui
