/*
 * Draws one focus ring for the whole window as an overlay child. Tracked widgets send their events
 * through the filter here, which decides when the ring shows, moves or hides; the mark stored for
 * a widget gives the shape. Widgets that were never tracked get no ring.
 */
#include "focus_ring.h"

#include <algorithm>

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include "appearance.h"
#include "palette.h"

namespace ui {

namespace {

constexpr qreal PEN = 2;

bool from_keyboard(Qt::FocusReason reason) {
    // OtherFocusReason is the default of setFocus(), so focus set by code counts as keyboard
    // focus.
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
           reason == Qt::OtherFocusReason;
}

} // namespace

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
    // The ring lies over the widget it marks, so clicks must pass through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::track(QWidget* widget, int outset, qreal radius, QRect area) {
    if (widget == nullptr)
        return;
    _marks.insert_or_assign(widget, Mark{outset, radius, area});
    widget->installEventFilter(this);
    // The key is a plain QObject pointer because the QWidget part is already gone when destroyed()
    // is emitted; erasing it keeps a new widget at the same address from inheriting the mark.
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { _marks.erase(gone); });
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (from_keyboard(reason) || (_cues_always && reason == Qt::ActiveWindowFocusReason))
            _ring(widget);
        else
            hide();
        break;
    }
    case QEvent::FocusOut:
        if (widget == _target)
            hide();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (widget == _target && isVisible())
            _follow();
        break;
    case QEvent::Hide:
        if (widget == _target)
            hide();
        break;
    case QEvent::KeyPress: {
        // Focus given by the window's activation shows its ring once the keyboard is used.
        if (widget != _target || !isVisible())
            _ring(widget);
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button != nullptr && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Holding Enter clicks once: repeats are swallowed too, and returning true keeps the
            // key from the button itself.
            if (!key->isAutoRepeat())
                button->click();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::set_cues_always(bool always) {
    _cues_always = always;
}

void FocusRing::_ring(QWidget* widget) {
    if (widget == nullptr || _marks.find(widget) == _marks.end()) {
        hide();
        return;
    }
    _target = widget;
    _follow();
    raise();
    show();
}

void FocusRing::_follow() {
    const auto mark = _marks.find(_target.data());
    if (_target.isNull() || mark == _marks.end() || parentWidget() == nullptr)
        return;
    const Mark& m = mark->second;
    const QRect area = m.area.isEmpty() ? _target->rect() : m.area;
    const QRect in_window(_target->mapTo(parentWidget(), area.topLeft()), area.size());
    _radius = m.radius + m.outset;
    // With outset 3 and radius 6, a 100 × 30 widget at (10, 20) gives a ring of 106 × 36 at (7,
    // 17) with an outer radius of 9.
    setGeometry(in_window.adjusted(-m.outset, -m.outset, m.outset, m.outset));
    update();
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour(CYAN), PEN));
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the path moves in by half the pen to stay inside the
    // widget; an outer radius of 9 becomes 8.
    const qreal half = PEN / 2;
    const qreal radius = std::max<qreal>(_radius - half, 0);
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), radius, radius);
}

} // namespace ui
