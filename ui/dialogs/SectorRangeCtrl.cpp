/*
 * Draws the device as a bar with the chosen sector range filled, and lets the mouse choose that
 * range. A press sets an anchor sector, and a left-button drag stretches the range between the
 * anchor and the pointer. RangeChanged is emitted after each press and each drag step.
 */
#include "ui/dialogs/SectorRangeCtrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace keldrin::ui {

namespace {
constexpr int kMargin = 4;
}

SectorRangeCtrl::SectorRangeCtrl(QWidget* parent) : QWidget(parent) {
    setObjectName("sectorRange");
    setMinimumHeight(30);
    setCursor(Qt::IBeamCursor);
}

void SectorRangeCtrl::SetTotal(int64_t sectors) {
    total_ = std::max<int64_t>(sectors, 0);
    update();
}

void SectorRangeCtrl::SetRange(int64_t first, int64_t last) {
    first_ = first;
    last_ = last;
    update();
}

int64_t SectorRangeCtrl::SectorAt(int x) const {
    // The bar spans the width less both margins; the max keeps a very narrow widget from dividing
    // by zero.
    const int span = std::max(width() - 2 * kMargin, 1);
    const double part = std::clamp(static_cast<double>(x - kMargin) / span, 0.0, 1.0);
    if (total_ <= 0) return 0;
    // x is clamped into the bar first, and the result is capped at total_-1. For example, a press
    // at the right edge of a 1000-sector device gives 999, not 1000.
    return std::min<int64_t>(static_cast<int64_t>(part * static_cast<double>(total_)), total_ - 1);
}

void SectorRangeCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect bar = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    painter.fillRect(bar, palette().base());
    painter.setPen(palette().mid().color());
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    if (total_ <= 0) return;
    const auto at = [&](int64_t sector) {
        return bar.left() +
               static_cast<int>(static_cast<double>(sector) / static_cast<double>(total_) * bar.width());
    };
    const int left = at(first_);
    // The fill runs up to the start of sector last_+1, so the last sector's own width is covered.
    // It is at least one pixel wide, so a one-sector range on a large device still shows.
    const int right = std::max(at(last_ + 1), left + 1);
    painter.fillRect(QRect(QPoint(left, bar.top() + 1), QPoint(right - 1, bar.bottom() - 1)),
                     palette().highlight());
}

void SectorRangeCtrl::mousePressEvent(QMouseEvent* event) {
    anchor_ = SectorAt(static_cast<int>(event->position().x()));
    SetRange(anchor_, anchor_);
    emit RangeChanged(first_, last_);
}

void SectorRangeCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const int64_t at = SectorAt(static_cast<int>(event->position().x()));
    SetRange(std::min(anchor_, at), std::max(anchor_, at));
    emit RangeChanged(first_, last_);
}

}  // namespace keldrin::ui
