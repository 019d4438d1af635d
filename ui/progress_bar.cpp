#include "progress_bar.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>

#include "appearance.h"
#include "palette.h"

namespace ui {

namespace {
constexpr int HEIGHT = 6;
constexpr qreal RADIUS = 3;
} // namespace

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(HEIGHT);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressBar::set_value(double value) {
    const double v = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    if (v == _value)
        return;
    _value = v;
    update();
    // A screen reader follows the bar by its value changes, as it would a QProgressBar's.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, _value);
        QAccessible::updateAccessibility(&event);
    }
}

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), RADIUS, RADIUS);
    p.fillPath(track, colour(TRACK));
    if (_value <= 0.0)
        return;
    // Clip the fill to the track so a short fill keeps the rounded left end.
    p.setClipPath(track);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(0, 0, width() * _value, height()), RADIUS, RADIUS);
    p.fillPath(fill, colour(CYAN));
}

} // namespace ui
