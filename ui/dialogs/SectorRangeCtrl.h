// The sector-range control of the region page: the device drawn as a bar with the chosen range
// filled; a press sets the first sector and a drag the last.
#pragma once

#include <QWidget>
#include <cstdint>

namespace keldrin::ui {

class SectorRangeCtrl final : public QWidget {
    Q_OBJECT
  public:
    explicit SectorRangeCtrl(QWidget* parent);
    void SetTotal(int64_t sectors);
    void SetRange(int64_t first, int64_t last);
    int64_t First() const { return first_; }
    int64_t Last() const { return last_; }
    // The sector under x (a position in the widget).
    int64_t SectorAt(int x) const;
    QSize sizeHint() const override { return {400, 36}; }

  signals:
    void RangeChanged(int64_t first, int64_t last);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    int64_t total_ = 0;
    int64_t first_ = 0;
    int64_t last_ = 0;
    int64_t anchor_ = 0;
};

}  // namespace keldrin::ui
