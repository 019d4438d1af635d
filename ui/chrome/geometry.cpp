#include "geometry.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace chrome {

namespace {

int floor_half(int value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

} // namespace

QPoint centred_origin(const WorkArea& area, int width, int height) {
    return {area.left + floor_half(area.width - width), area.top + floor_half(area.height - height)};
}

QRect fitted_geometry(const WorkArea& area, int width, int height, int give) {
    const int fitted = std::clamp(area.height, height - std::max(give, 0), height);
    const QPoint centre = centred_origin(area, width, fitted);
    return {std::max(centre.x(), area.left), std::max(centre.y(), area.top), width, fitted};
}

WorkArea work_area(const QWidget* window) {
    // The toolkit already converts each monitor's work area by that monitor's own scale, so its figures
    // are in the same logical pixels as the window's size and place at every display scale.
    const QScreen* screen = window != nullptr ? window->screen() : nullptr;
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return {};
    }
    const QRect area = screen->availableGeometry();
    if (area.isEmpty()) {
        return {screen->size().width(), screen->size().height(), 0, 0};
    }
    return {area.width(), area.height(), area.left(), area.top()};
}

} // namespace chrome
