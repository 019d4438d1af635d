#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace chrome {

struct WorkArea {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
};

// Top-left corner that centres a width × height window in `area`; halves round toward minus infinity,
// so a window wider than the area still sits one pixel further left rather than right.
QPoint centred_origin(const WorkArea& area, int width, int height);

// Where a width × height window goes in `area`: centred, its top-left never outside the area (a window
// larger than the area hangs over its right and bottom edges, its title bar stays reachable), and, when
// the area is lower than the window, up to `give` pixels shorter so that it fits.
QRect fitted_geometry(const WorkArea& area, int width, int height, int give);

// The available area of the screen the window is on, in the toolkit's logical pixels: on Windows that
// monitor's work area divided by its display scale, offscreen the whole screen.
WorkArea work_area(const QWidget* window);

} // namespace chrome
