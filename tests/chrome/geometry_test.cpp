#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "chrome/geometry.h"
#include "dustrova.h"
#include "platform/platform.h"
#include "probe.h"

namespace {

struct CentreCase {
    chrome::WorkArea area;
    QRect expected;
};

TEST(Centring, PlacesTheWindowInTheMiddleRoundingDownAndKeepsItsTopLeftInTheWorkArea) {
    // The log may give up 140 pixels here; the window tests use the log's own figure.
    const CentreCase cases[] = {
        {{1920, 1040, 0, 0}, {680, 131, 560, 778}},
        {{1920, 1080, 0, 0}, {680, 151, 560, 778}},
        {{561, 779, 0, 0}, {0, 0, 560, 778}},            // +0.5 → 0
        {{1920, 1040, 100, 40}, {780, 171, 560, 778}},   // work area offset by a taskbar on the left and top
        {{1280, 1024, -1280, 0}, {-920, 123, 560, 778}}, // a monitor left of the primary one
        // Narrower than the window: centring would give x = −1 (−0.5 rounded down); the left edge stays in.
        {{559, 1040, 0, 0}, {0, 131, 560, 778}},
        {{400, 1040, 50, 0}, {50, 131, 560, 778}},
        // Lower than the window: it shortens to the work area's height, from its top.
        {{1366, 728, 0, 0}, {403, 0, 560, 728}},   // a 1366 × 768 laptop with its taskbar
        {{1366, 728, 0, 40}, {403, 40, 560, 728}}, // the taskbar at the top
        {{1280, 720, 0, 0}, {360, 0, 560, 720}},
        {{557, 777, 0, 0}, {0, 0, 560, 777}},
        {{1024, 638, 0, 0}, {232, 0, 560, 638}}, // exactly as low as the window can go
        // Lower still: the shortest window from the top of the area, hanging over its bottom edge.
        {{800, 600, 0, 0}, {120, 0, 560, 638}},
        {{1024, 560, 0, 32}, {232, 32, 560, 638}},
    };
    for (const CentreCase& c : cases) {
        EXPECT_EQ(chrome::fitted_geometry(c.area, 560, 778, 140), c.expected)
            << c.area.width << " x " << c.area.height << " at (" << c.area.left << ", " << c.area.top << ")";
    }
}

TEST(Centring, OffWindowsTheWorkAreaIsTheWholeScreen) {
    if (platform::is_windows()) {
        GTEST_SKIP() << "on Windows the work area is the desktop's, without the taskbar";
    }
    Dustrova host;
    DustrovaProbe probe{host};
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const chrome::WorkArea area = probe.work_area();
    EXPECT_EQ(area.width, screen.width());
    EXPECT_EQ(area.height, screen.height());
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);

    host.move(5, 5);
    probe.center();
    EXPECT_EQ(host.geometry(), QRect(chrome::centred_origin(area, 560, 778), QSize(560, 778)))
        << "on a screen large enough the window keeps its size and sits in the middle";
}

} // namespace

TEST(Centring, OnWindowsTheWorkAreaIsTheDesktopsWithoutTheTaskbar) {
    const auto desktop = platform::work_area();
    if (!platform::is_windows()) {
        GTEST_SKIP() << "Windows only: elsewhere the whole screen serves";
    }
    ASSERT_TRUE(desktop.has_value());
    Dustrova host;
    DustrovaProbe probe{host};
    const chrome::WorkArea area = probe.work_area();
    EXPECT_EQ(area.left, desktop->left);
    EXPECT_EQ(area.top, desktop->top);
    EXPECT_EQ(area.width, desktop->right - desktop->left);
    EXPECT_EQ(area.height, desktop->bottom - desktop->top);
}
