#include "drag.h"

#include <utility>

#include <QMouseEvent>

namespace chrome {

DragFilter::DragFilter(Handler start, Handler move, QObject* parent)
    : QObject(parent), _start(std::move(start)), _move(std::move(move)) {}

bool DragFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            _start(mouse);
            return true;
        }
    } else if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() & Qt::LeftButton) {
            _move(mouse);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace chrome
