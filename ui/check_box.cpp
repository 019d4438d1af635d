#include "check_box.h"

#include <QPainter>
#include <QPainterPath>

#include "appearance.h"
#include "palette.h"

namespace ui {

namespace {
constexpr int BOX = 19;
constexpr int WIDTH = 24;
constexpr qreal RADIUS = 4;
constexpr qreal BORDER = 2;
} // namespace

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it; a click does not take the focus, so the mouse never leaves a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
}

QSize CheckBox::sizeHint() const {
    return {WIDTH, WIDTH};
}

QSize CheckBox::minimumSizeHint() const {
    return sizeHint();
}

QRect CheckBox::box_area() const {
    return {0, (height() - BOX) / 2, BOX, BOX};
}

bool CheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void CheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hover = underMouse();
    const QRectF box(0, (height() - BOX) / 2.0, BOX, BOX);
    // The border is stroked inside the box, as a 2-pixel band.
    const QRectF band = box.adjusted(BORDER / 2, BORDER / 2, -BORDER / 2, -BORDER / 2);

    if (isChecked()) {
        const QColor fill = colour(hover ? CYAN_HOVER : CYAN);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, RADIUS, RADIUS);

        QPainterPath mark;
        mark.moveTo(box.left() + 4.6, box.top() + 9.8);
        mark.lineTo(box.left() + 8.0, box.top() + 13.2);
        mark.lineTo(box.left() + 14.6, box.top() + 6.0);
        QPen pen(colour(CYAN_DARK), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(mark);
    } else {
        p.setPen(QPen(colour(hover ? CYAN_HOVER : CHECK_BORDER), BORDER));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(band, RADIUS - BORDER / 2, RADIUS - BORDER / 2);
    }
}

} // namespace ui
