#pragma once

#include <functional>

#include <QObject>

class QMouseEvent;

namespace chrome {

// Turns a press of the first mouse button on a watched widget into `start` and motion with that button
// held into `move`; both events stop there, so a widget under the pointer never sees them twice.
class DragFilter final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(QMouseEvent*)>;
    DragFilter(Handler start, Handler move, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler _start;
    Handler _move;
};

} // namespace chrome
