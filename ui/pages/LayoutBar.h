// The layout bar of the scan page: the whole scanned extent, and where each candidate lies on it,
// the ticked ones highlighted.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace keldrin::ui {

class LayoutBar final : public QWidget {
    Q_OBJECT
  public:
    struct Part {
        int64_t firstSector = 0;
        int64_t sectorCount = 0;
        bool highlighted = false;
        QString label;  // "1", "2", ... drawn inside when it fits
    };

    explicit LayoutBar(QWidget* parent);
    void SetLayout(int64_t totalSectors, std::vector<Part> parts);
    void SetHighlighted(size_t part, bool highlighted);
    const std::vector<Part>& Parts() const { return parts_; }
    int64_t TotalSectors() const { return total_; }
    QSize sizeHint() const override { return {400, 34}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int64_t total_ = 0;
    std::vector<Part> parts_;
};

}  // namespace keldrin::ui
