// The window on screens of every scale: placed in the logical pixels of the screen it is on, its pictures
// drawn for that screen's pixels, its height following that screen's area, and on Windows its rounded
// region made again whenever its size in device pixels changes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "chrome/geometry.h"
#include "dustrova.h"
#include "log_view.h"
#include "offscreen_screen.h"
#include "palette.h"
#include "platform/platform.h"
#include "probe.h"

namespace {

// Off Windows: a 100 % primary screen, a 200 % one to its right and a 150 % one beyond that, each
// given in device pixels, as Windows reports monitors.
constexpr const char* SCREENS = R"({"screens": [
    {"name": "at-100", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "at-200", "x": 1920, "y": 0, "width": 2560, "height": 1440, "logicalDpi": 192, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "at-150", "x": 4480, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 144, "logicalBaseDpi": 96, "dpr": 1}
]})";

class Scale : public testing::Test {
protected:
    void SetUp() override {
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        ASSERT_TRUE(QTest::qWaitFor([this] { return probe.fixes_done() && host.isVisible(); }, 30000));
    }

    Dustrova host;
    DustrovaProbe probe{host};
};

// The colour of a tinted glyph: that of its first fully opaque pixel.
std::string colour_of(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() == 255)
                return image.pixelColor(x, y).name().toStdString();
        }
    }
    return "transparent";
}

TEST_F(Scale, TheWorkAreaIsTheAvailableAreaOfTheWindowsScreenInItsLogicalPixels) {
    QScreen* screen = host.windowHandle()->screen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    const chrome::WorkArea area = probe.work_area();
    EXPECT_EQ(QRect(area.left, area.top, area.width, area.height), available);

    if (platform::is_windows()) {
        // The same area as the system's, divided by the display scale (the toolkit may round by a pixel).
        const auto desktop = platform::work_area();
        ASSERT_TRUE(desktop.has_value());
        const qreal dpr = screen->devicePixelRatio();
        EXPECT_NEAR(area.width, (desktop->right - desktop->left) / dpr, 1.0) << "scale " << dpr;
        EXPECT_NEAR(area.height, (desktop->bottom - desktop->top) / dpr, 1.0) << "scale " << dpr;
    }
    // Centred in that area when it holds the window.
    probe.center();
    if (area.height >= Dustrova::HEIGHT && area.width >= Dustrova::WIDTH) {
        EXPECT_EQ(host.geometry(), QRect(chrome::centred_origin(area, 560, 778), QSize(560, 778)));
    }
    EXPECT_GE(host.x(), area.left);
    EXPECT_GE(host.y(), area.top);
}

TEST_F(Scale, OnAScreenOfAnotherScaleThePicturesAreDrawnForItsPixelsAndTheHeightFollowsItsArea) {
    if (platform::is_windows()) {
        GTEST_SKIP() << "Wine gives every monitor the one scale of LogPixels; tests/e2e/test_scale.py places the "
                        "real program on two monitors";
    }
    const auto screen = [](const char* name) {
        for (QScreen* s : QGuiApplication::screens()) {
            if (s->name() == QLatin1String(name))
                return s;
        }
        return static_cast<QScreen*>(nullptr);
    };
    ASSERT_EQ(QGuiApplication::screens().size(), 3);
    ASSERT_EQ(host.windowHandle()->screen(), screen("at-100"));
    // Drawn for the screen the window is on, not for the sharpest screen there is.
    EXPECT_EQ(probe.pictures_dpr(), 1.0);
    ASSERT_TRUE(host.img_broom.has_value());
    EXPECT_EQ(host.img_broom->devicePixelRatio(), 1.0);
    EXPECT_EQ(host.height(), Dustrova::HEIGHT);

    probe.update_value("win_temp", 30000000, false); // a medium-tier row: DOT_YELLOW
    probe.update_total(5, false);                    // RED
    struct Case {
        const char* screen;
        qreal dpr;
        int height; // the 200 % and 150 % screens are 1280 × 720 logical pixels
    };
    const Case cases[] = {
        {"at-200", 2.0, 720}, {"at-150", 1.5, 720}, {"at-100", 1.0, Dustrova::HEIGHT}, {"at-200", 2.0, 720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        QScreen* to = screen(c.screen);
        ASSERT_NE(to, nullptr);
        const QPoint at = to->availableGeometry().topLeft() + QPoint(40, 0);
        host.move(at);
        host.windowHandle()->setScreen(to);
        ASSERT_TRUE(QTest::qWaitFor([&] { return probe.pictures_dpr() == c.dpr; }, 10000));
        EXPECT_EQ(host.devicePixelRatioF(), c.dpr);
        const int side = static_cast<int>(std::lround(22 * c.dpr));
        ASSERT_TRUE(host.img_broom.has_value());
        EXPECT_EQ(host.img_broom->size(), QSize(side, side)) << "drawn anew, not stretched";
        EXPECT_EQ(host.img_broom->deviceIndependentSize(), QSizeF(22, 22));
        EXPECT_EQ(probe.title().logo->pixmap().devicePixelRatio(), c.dpr);
        EXPECT_EQ(host.scan_btn->icon().pixmap(QSize(19, 19), c.dpr).devicePixelRatio(), c.dpr);
        for (const auto& [key, img] : probe.row_imgs())
            EXPECT_EQ(img.devicePixelRatio(), c.dpr) << key;
        // Each glyph keeps its colour.
        EXPECT_EQ(colour_of(probe.row_imgs().at("win_temp")), ui::DOT_YELLOW);
        EXPECT_EQ(colour_of(probe.row_imgs().at("user_temp")), ui::EMPTY);
        ASSERT_TRUE(probe.total_img().has_value());
        EXPECT_EQ(probe.total_img()->devicePixelRatio(), c.dpr);
        EXPECT_EQ(colour_of(*probe.total_img()), ui::RED);
        // The place the user gave it stays; the height fits the new area, the log giving up lines.
        EXPECT_EQ(host.pos(), at);
        EXPECT_EQ(host.width(), Dustrova::WIDTH);
        EXPECT_EQ(host.height(), c.height);
        EXPECT_EQ(host.minimumSize(), host.maximumSize());
        EXPECT_GE(host.log->height(), host.log->height_for_lines(Dustrova::LOG_MIN_LINES));
    }
}

TEST_F(Scale, OnWindowsTheRegionIsMadeAgainWheneverTheWindowsSizeChanges) {
    if (!platform::is_windows()) {
        GTEST_SKIP() << "the rounded region is a Windows window's";
    }
    const platform::NativeWindow frame = probe.hwnd();
    ASSERT_NE(frame, 0u) << "the start-up fixes found the frame";
    // The region's box is the window's size in device pixels.
    const auto matches = [frame] {
        const auto rect = platform::window_rect(frame);
        const auto box = platform::window_region_box(frame);
        return rect && box && box->left == 0 && box->top == 0 && box->right == rect->right - rect->left &&
               box->bottom == rect->bottom - rect->top;
    };
    ASSERT_TRUE(QTest::qWaitFor(matches, 30000)) << "rounded at start";
    const chrome::WorkArea areas[] = {{1920, 700, 0, 0}, {1920, 640, 0, 0}, {1920, 1040, 0, 0}};
    for (const chrome::WorkArea& area : areas) {
        SCOPED_TRACE(area.height);
        const QSize before = host.size();
        probe.place_in(area);
        ASSERT_NE(host.size(), before);
        EXPECT_TRUE(QTest::qWaitFor(matches, 30000)) << "the region follows the new size";
    }
}

} // namespace

int main(int argc, char** argv) {
#ifndef Q_OS_WIN
    // On Windows the tests use the real platform and its real monitors.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    use_offscreen_screens(SCREENS);
#endif
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
