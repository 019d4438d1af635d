// The window in work areas of every size: on a low one the log gives up height so the whole window fits,
// its top-left never leaves the area, and on a large one nothing changes.
#include <gtest/gtest.h>

#include <cstdio>

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "chrome/geometry.h"
#include "dustrova.h"
#include "log_view.h"
#include "platform/platform.h"
#include "probe.h"

namespace {

class Fit : public testing::Test {
protected:
    void SetUp() override {
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // On Windows the window's style fix re-shows and re-centres it on the real work area soon after
        // its start; the cases place it only after that.
        ASSERT_TRUE(QTest::qWaitFor([this] { return probe.fixes_done() && host.isVisible(); }, 30000));
    }

    Dustrova host;
    DustrovaProbe probe{host};
};

TEST_F(Fit, TheWholeWindowFitsTheWorkAreaWhileTheLogKeepsAFewLines) {
    // The full window, its log reaching down to the bottom margin; then the shortest one, its log three
    // lines high.
    probe.place_in({1920, 1040, 0, 0});
    QApplication::processEvents();
    const int full_log = host.log->height();
    const int scan_y = host.scan_btn->mapTo(&host, QPoint(0, 0)).y();
    ASSERT_GE(full_log, Dustrova::LOG_HEIGHT);
    EXPECT_EQ(host.layout()->minimumSize().height(), Dustrova::HEIGHT) << "no room is left below the log";
    probe.place_in({800, 100, 0, 0});
    QApplication::processEvents();
    const int shortest = host.height();
    EXPECT_EQ(host.log->height(), host.log->height_for_lines(3));
    EXPECT_EQ(shortest, Dustrova::HEIGHT - (full_log - host.log->height_for_lines(3)));
    ASSERT_LT(shortest, 680) << "a 1280 × 720 screen's work area must be enough";
    // The figures depend on the fonts found; the Windows run shows its own.
    std::printf("[ figures  ] full log %d px (%d beyond its least), three log lines %d px, shortest window %d px\n",
                full_log, full_log - Dustrova::LOG_HEIGHT, host.log->height_for_lines(3), shortest);

    struct Case {
        const char* name;
        chrome::WorkArea area;
    };
    const Case cases[] = {
        {"full HD", {1920, 1040, 0, 0}},
        {"exactly the window", {560, 778, 0, 0}},
        {"1366 × 768 laptop", {1366, 728, 0, 0}},
        {"1366 × 768, taskbar at the top", {1366, 728, 0, 40}},
        {"1280 × 720", {1280, 680, 0, 0}},
        {"a second monitor to the left", {1280, 700, -1280, 20}},
        {"narrower than the window", {500, 1040, 30, 0}},
        {"as low as the window goes", {1024, shortest, 0, 0}},
        {"lower than that", {800, 560, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe.place_in(c.area);
        QApplication::processEvents(); // the layout's own pass, as the event loop would run it
        const QRect g = host.geometry();
        EXPECT_GE(g.left(), c.area.left);
        EXPECT_GE(g.top(), c.area.top);
        EXPECT_EQ(g.width(), Dustrova::WIDTH);
        EXPECT_EQ(host.minimumSize(), host.maximumSize()) << "still fixed";
        if (c.area.height >= Dustrova::HEIGHT) {
            EXPECT_EQ(g.height(), Dustrova::HEIGHT);
        } else if (c.area.height >= shortest) {
            EXPECT_EQ(g.height(), c.area.height);
            EXPECT_LE(g.bottom(), c.area.top + c.area.height - 1) << "the whole window is on the screen";
        } else {
            EXPECT_EQ(g.height(), shortest);
            EXPECT_EQ(g.top(), c.area.top) << "the title bar stays on the screen";
        }
        // Only the log gives up height; nothing else moves or shrinks.
        const int shortfall = Dustrova::HEIGHT - g.height();
        EXPECT_EQ(host.log->height(), full_log - shortfall);
        EXPECT_LE(host.layout()->minimumSize().height(), g.height()) << "nothing is squeezed";
        EXPECT_EQ(host.scan_btn->mapTo(&host, QPoint(0, 0)).y(), scan_y);
        EXPECT_EQ(host.scan_btn->height(), 46);
        const QRect log(host.log->mapTo(&host, QPoint(0, 0)), host.log->size());
        EXPECT_EQ(log.bottom(), g.height() - 1 - 16) << "the log ends at the content's margin";
    }
}

TEST_F(Fit, TheShortestLogShowsThreeLinesWhole) {
    probe.place_in({800, 400, 0, 0});
    host.log->clear_lines();
    for (int i = 0; i < 3; ++i)
        host.log->add_line(QStringLiteral("→ 1.5 KB ditemukan"), "#4ade80");
    QApplication::processEvents();
    EXPECT_EQ(host.log->verticalScrollBar()->maximum(), 0) << "three lines need no scrolling";
    host.log->add_line(QStringLiteral("✓ Scan selesai. Total: 1.5 KB"), "#2dd4bf");
    QApplication::processEvents();
    EXPECT_GT(host.log->verticalScrollBar()->maximum(), 0) << "but four do: the log really gave up height";
}

TEST_F(Fit, CentringOnTheScreenThisTestRunsOnKeepsTheFullWindow) {
    const chrome::WorkArea area = probe.work_area();
    if (area.width != 1920 || area.height != 1080)
        GTEST_SKIP() << "needs the 1920 × 1080 offscreen screen the test program asks for";
    probe.place_in({800, 560, 0, 0});
    probe.center();
    EXPECT_EQ(host.size(), QSize(560, 778));
    EXPECT_GE(host.log->height(), 210);
    EXPECT_EQ(host.log->mapTo(&host, QPoint(0, host.log->height() - 1)).y(), 778 - 1 - 16);
    EXPECT_EQ(host.geometry(), QRect(680, 151, 560, 778));
}

} // namespace
