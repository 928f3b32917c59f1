#include "ui/pages/LayoutBar.h"

#include <QPainter>
#include <algorithm>

namespace keldrin::ui {

LayoutBar::LayoutBar(QWidget* parent) : QWidget(parent) {
    setObjectName("layoutBar");
    setMinimumHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LayoutBar::SetLayout(int64_t totalSectors, std::vector<Part> parts) {
    total_ = totalSectors;
    parts_ = std::move(parts);
    update();
}

void LayoutBar::SetHighlighted(size_t part, bool highlighted) {
    if (part >= parts_.size()) return;
    parts_[part].highlighted = highlighted;
    update();
}

void LayoutBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect whole = rect().adjusted(0, 2, -1, -3);
    painter.fillRect(whole, QColor(236, 240, 244));
    painter.setPen(QColor(150, 170, 190));
    painter.drawRect(whole);
    if (total_ <= 0) return;
    const double width = whole.width();
    const auto x = [&](int64_t sector) {
        // Doubles: a sector number times the width would overflow 64 bits on the largest disks.
        return whole.left() +
               static_cast<int>(width * std::clamp<double>(static_cast<double>(sector) / total_, 0, 1));
    };
    // The ticked ones last, so a highlighted part is never hidden behind one that is not.
    for (const bool highlighted : {false, true})
        for (const Part& part : parts_) {
            if (part.highlighted != highlighted) continue;
            const int left = x(part.firstSector);
            const int right = std::max(left + 3, x(part.firstSector + part.sectorCount));
            const QRect box(left, whole.top() + 3, right - left, whole.height() - 5);
            painter.fillRect(box, highlighted ? QColor(34, 102, 164) : QColor(170, 196, 220));
            painter.setPen(highlighted ? QColor(20, 60, 100) : QColor(120, 150, 180));
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            if (!part.label.isEmpty() &&
                painter.fontMetrics().horizontalAdvance(part.label) + 4 < box.width()) {
                painter.setPen(highlighted ? Qt::white : QColor(20, 40, 60));
                painter.drawText(box, Qt::AlignCenter, part.label);
            }
        }
}

}  // namespace keldrin::ui
