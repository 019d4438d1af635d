#include <gtest/gtest.h>

#include <QSystemTrayIcon>
#include <QTest>

#include "chrome_host.h"

namespace {

// Offscreen there is no notification area, so every minimize falls back to the toolkit's iconify.
TEST(Minimize, WithoutANotificationAreaEveryMinimizeFallsBack)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    ChromeHost host;
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QTest::mouseClick(host.min_btn, Qt::LeftButton);
        EXPECT_EQ(host._tray_icon, nullptr);
        EXPECT_TRUE(host.windowState() & Qt::WindowMinimized);
        EXPECT_FALSE(host.isHidden());
        host.showNormal();
    }
}

TEST(WindowsFixes, AreInertOffWindows)
{
    ChromeHost host;
    host.show();
    const QRect before = host.geometry();
    host._set_appwindow();
    EXPECT_EQ(host._hwnd, 0u);
    EXPECT_TRUE(host.isVisible()) << "no hide-and-show chain off Windows";
    host._set_icon();
    host._round_corners();
    QTest::qWait(100);
    EXPECT_TRUE(host.isVisible());
    EXPECT_EQ(host.geometry(), before);
    EXPECT_TRUE(host.windowIcon().isNull() || host.windowIcon().cacheKey() == QApplication::windowIcon().cacheKey());
}

} // namespace
