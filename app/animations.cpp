// Count-ups of size labels and the glide of the progress bar: chains of timer calls on the UI
// thread, each step cheap, each chain ending quietly once the window is closing or a newer value was
// asked of its label or bar.
#include "dustrova.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "appearance.h"
#include "progress_bar.h"
#include "size_text.h"

namespace {

int interval_of(int dur, int steps) {
    return std::max(dur / steps, 12);
}

QString size_text(double bytes) {
    return QString::fromStdString(junk::human_size(bytes));
}

} // namespace

std::uint64_t Dustrova::_supersede(const QObject* target) {
    return ++_writes[target];
}

bool Dustrova::_superseded(const QObject* target, std::uint64_t write) const {
    const auto it = _writes.find(target);
    return it != _writes.end() && it->second != write;
}

void Dustrova::_animate_number(QLabel* label, double start, double end, const char* colour, int dur, int steps) {
    if (label == nullptr)
        return;
    const std::uint64_t write = _supersede(label);
    ui::set_text_colour(label, colour);
    const double delta = end - start;
    if (delta == 0 || steps <= 0) {
        label->setText(size_text(end));
        return;
    }
    const int interval = interval_of(dur, steps);
    // One chain: step i writes its frame and schedules step i + 1; the label may vanish meanwhile.
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [this, target = QPointer<QLabel>(label), write, start, end, delta, steps, interval,
             weak = std::weak_ptr(step)](int i) {
        if (_ui->closing() || target.isNull() || _superseded(target.data(), write))
            return;
        const double t = static_cast<double>(i) / steps;
        const double eased = 1.0 - (1.0 - t) * (1.0 - t);
        target->setText(size_text(start + delta * eased));
        if (i < steps) {
            if (auto next = weak.lock())
                QTimer::singleShot(interval, this, [next, i] { (*next)(i + 1); });
        } else {
            target->setText(size_text(end));
        }
    };
    (*step)(1);
}

void Dustrova::_animate_progress(double target, int dur, int steps) {
    if (progress == nullptr)
        return;
    const std::uint64_t write = _supersede(progress);
    _progress_target = target;
    const double start = progress->value();
    const double delta = target - start;
    if (std::abs(delta) < 0.001 || steps <= 0) {
        progress->set_value(target);
        return;
    }
    const int interval = interval_of(dur, steps);
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [this, bar = QPointer<ui::ProgressBar>(progress), write, start, target, delta, steps, interval,
             weak = std::weak_ptr(step)](int i) {
        if (_ui->closing() || bar.isNull() || _superseded(bar.data(), write))
            return;
        bar->set_value(start + delta * (static_cast<double>(i) / steps));
        if (i < steps) {
            if (auto next = weak.lock())
                QTimer::singleShot(interval, this, [next, i] { (*next)(i + 1); });
        } else {
            bar->set_value(target);
        }
    };
    (*step)(1);
}
