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
    QPoint expected;
};

TEST(Centring, PlacesTheWindowInTheMiddleRoundingDown)
{
    const CentreCase cases[] = {
        {{1920, 1040, 0, 0}, {680, 131}},
        {{1920, 1080, 0, 0}, {680, 151}},
        {{1366, 728, 0, 0}, {403, -25}},      // shorter than the window: y goes negative
        {{559, 1040, 0, 0}, {-1, 131}},       // one pixel too narrow: −0.5 rounds down to −1
        {{557, 777, 0, 0}, {-2, -1}},         // −1.5 → −2, −0.5 → −1
        {{561, 779, 0, 0}, {0, 0}},           // +0.5 → 0
        {{1920, 1040, 100, 40}, {780, 171}},  // work area offset by a taskbar on the left and top
        {{1280, 1024, -1280, 0}, {-920, 123}} // a monitor left of the primary one
    };
    for (const CentreCase& c : cases) {
        EXPECT_EQ(chrome::centred_origin(c.area, 560, 778), c.expected)
            << c.area.width << " x " << c.area.height << " at (" << c.area.left << ", " << c.area.top << ")";
    }
}

TEST(Centring, OffWindowsTheWorkAreaIsTheWholeScreen)
{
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
    EXPECT_EQ(host.geometry(), QRect(chrome::centred_origin(area, 560, 778), QSize(560, 778)));
}

} // namespace

TEST(Centring, OnWindowsTheWorkAreaIsTheDesktopsWithoutTheTaskbar)
{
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
