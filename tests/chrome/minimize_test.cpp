/*
 * Clicks the title bar's buttons and calls the Windows-only window fixes, then checks the state
 * the window is left in. The first two cases skip on Windows, where a notification area exists and
 * the fixes act; the closing case runs on every platform. Each case shows a window of its own and
 * reads its inner state through DustrovaProbe.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTest>

#include "dustrova.h"
#include "platform/platform.h"
#include "probe.h"
#include "settle.h"

namespace {

// Offscreen there is no notification area, so every minimize falls back to the toolkit's iconify.
TEST(Minimize, WithoutANotificationAreaEveryMinimizeFallsBack) {
    if (platform::is_windows()) {
        GTEST_SKIP() << "Windows always has a notification area; the tray tests cover minimizing to it";
    }
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    Dustrova host;
    DustrovaProbe probe{host};
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QTest::mouseClick(host.min_btn, Qt::LeftButton);
        EXPECT_EQ(probe.tray_icon(), nullptr);
        EXPECT_TRUE(host.windowState() & Qt::WindowMinimized);
        EXPECT_FALSE(host.isHidden());
        // Undoes the iconify so the second pass starts from a normal window and shows that the
        // first fallback left nothing behind.
        host.showNormal();
    }
}

TEST(WindowsFixes, AreInertOffWindows) {
    if (platform::is_windows()) {
        GTEST_SKIP() << "on Windows the fixes act; platform_tests checks them on a real window";
    }
    Dustrova host;
    DustrovaProbe probe{host};
    host.show();
    const QRect before = host.geometry();
    probe.set_appwindow();
    EXPECT_EQ(probe.hwnd(), 0u);
    EXPECT_TRUE(host.isVisible()) << "no hide-and-show chain off Windows";
    probe.set_icon();
    probe.round_corners();
    // Waits for queued work first, so that a late hide or move would show in the checks below.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(host.isVisible());
    EXPECT_EQ(host.geometry(), before);
    EXPECT_TRUE(host.windowIcon().isNull() || host.windowIcon().cacheKey() == QApplication::windowIcon().cacheKey());
}

TEST(CloseButton, MarksTheWindowClosingThenDestroysIt) {
    QPointer<Dustrova> host = new Dustrova;
    const auto cleanup = qScopeGuard([&] { delete host.data(); });
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    // Held weakly, so the test does not itself keep the road alive.
    const std::weak_ptr<UiRoad> road = DustrovaProbe{*host}.road();
    QTest::mouseClick(host->close_btn, Qt::LeftButton);
    ASSERT_FALSE(road.expired());
    EXPECT_TRUE(road.lock()->closing()) << "nothing posted reaches the window from here on";
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.isNull(); })) << "the window is destroyed";
}

} // namespace
