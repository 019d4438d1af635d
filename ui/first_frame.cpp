#include "first_frame.h"

#include <cstdlib>

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace ui {

namespace {

class FirstFrameQuit final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A widget's window paints its first frame while it handles the expose event; the call queued
        // here runs after it. The round trip makes sure the display server has drawn the frame.
        if (event->type() == QEvent::Expose && !_queued) {
            if (const auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed()) {
                _queued = true;
                QMetaObject::invokeMethod(
                    this,
                    [] {
                        QGuiApplication::sync();
                        std::_Exit(0);
                    },
                    Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool _queued = false;
};

} // namespace

bool quit_on_first_frame_asked() {
    return qEnvironmentVariableIsSet(QUIT_ON_FIRST_FRAME_VARIABLE);
}

void quit_on_first_frame() {
    auto* app = QCoreApplication::instance();
    app->installEventFilter(new FirstFrameQuit(app));
}

} // namespace ui
