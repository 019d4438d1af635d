/*
 * While recording is on, `notify` wraps Qt's own delivery in a steady clock and adds the time to
 * the figures of that event type, which `stop_recording` moves out.
 */
#include "timing_application.h"

#include <algorithm>
#include <chrono>

void TimingApplication::start_recording() {
    _figures.clear();
    _recording = true;
}

std::map<QEvent::Type, TimingApplication::Figures> TimingApplication::stop_recording() {
    _recording = false;
    return std::move(_figures);
}

bool TimingApplication::notify(QObject* receiver, QEvent* event) {
    // Depth is counted even with recording off, so a recording begun inside a handler doesn't take
    // that handler's nested events for outermost ones.
    if (!_recording || _depth > 0) {
        ++_depth;
        const bool handled = QApplication::notify(receiver, event);
        --_depth;
        return handled;
    }
    const QEvent::Type type = event->type();
    const auto start = std::chrono::steady_clock::now();
    ++_depth;
    const bool handled = QApplication::notify(receiver, event);
    --_depth;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Figures& f = _figures[type];
    ++f.count;
    f.total_ms += ms;
    f.max_ms = std::max(f.max_ms, ms);
    return handled;
}
