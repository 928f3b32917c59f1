// The open wizard of disk images: the path, then the image's information, or first the correction
// page when slices are not where the image's companion file says. There each slice is located
// again (those moved with the image are found at once) and the companion file is written anew.
// A file that is not a ".kdi" image is taken as a raw image without further pages.
#pragma once

#include <QDialog>
#include <functional>

#include "engine/devices/ImageCompanion.h"
#include "ui/controller/SliceCorrection.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace keldrin::ui {

class COpenDiskImageMasterDlg final : public QDialog {
    Q_OBJECT
  public:
    enum Page { kPathPage, kInfoPage, kCorrectionPage, kPageCount };

    explicit COpenDiskImageMasterDlg(QWidget* parent);

    // The chosen image, once the wizard has been finished.
    QString ImagePath() const { return imagePath_; }
    int CurrentPage() const;
    bool Next();
    bool Back();

    // "Locate slice" on row: asks for the file and checks it; false when none or a wrong one was
    // chosen (the message said so).
    bool LocateSlice(int row);
    // What a file dialog would answer for a title, a folder and a filter; replaced by the tests.
    void SetFileChooser(std::function<QString(const QString& folder, const QString& filter)> chooser) {
        chooser_ = std::move(chooser);
    }

    QLineEdit* PathEdit() const { return pathEdit_; }
    QLabel* InfoLabel() const { return info_; }
    QTreeWidget* SliceList() const { return slices_; }
    QPushButton* NextButton() const { return next_; }
    const SliceCorrection& Correction() const { return correction_; }

    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QWidget* BuildPathPage();
    QWidget* BuildInfoPage();
    QWidget* BuildCorrectionPage();
    void ShowPage(int page);
    bool LeavePathPage();
    void FillInfo(const ImageInspection& inspection);
    void FillSlices();
    QString Choose(const QString& folder, const QString& filter);

    QString imagePath_;
    SliceCorrection correction_;
    std::function<QString(const QString&, const QString&)> chooser_;

    QStackedWidget* pages_;
    QLabel* title_;
    QLineEdit* pathEdit_;
    QLabel* info_;
    QTreeWidget* slices_;
    QPushButton* back_;
    QPushButton* next_;
    QPushButton* cancel_;
};

}  // namespace keldrin::ui
