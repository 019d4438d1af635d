/*
 * Prepares a frameless window for the platform: its flags, its native frame handle and its icon,
 * with the native steps taken on Windows alone.
 */
#include "window_fixes.h"

#include <QFileInfo>
#include <QIcon>
#include <QWidget>

#include "resources.h"

namespace chrome {

Qt::WindowFlags frameless_flags() {
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    if (platform::is_windows()) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    return flags;
}

platform::NativeWindow outer_frame_of(QWidget* window) {
    if (!platform::is_windows() || window == nullptr) {
        return 0;
    }
    // winId() creates the native window if there is none yet, so the checks above must come first.
    return platform::outer_frame(static_cast<platform::NativeWindow>(window->winId()));
}

void apply_window_icon(QWidget* window, platform::NativeWindow frame) {
    const QString path = resource_path(QString::fromLatin1(ICON_FILE));
    if (!QFileInfo(path).isFile()) {
        return;
    }
    window->setWindowIcon(QIcon(path));
    if (platform::is_windows()) {
        // A `frame` of 0 means not known yet.
        platform::set_window_icon(frame != 0 ? frame : outer_frame_of(window), path.toStdString());
    }
}

} // namespace chrome
