#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include "appearance.h"
#include "chrome/resources.h"
#include "desktop_session.h"
#include "dustrova.h"
#include "probe.h"
#include "settle.h"

namespace {

// Borrowed from a local in main and null when no desktop could be started. SetUp skips on null, so
// test bodies use it without checking.
DesktopSession* session = nullptr;
// Empty means the desktop is running; otherwise the text every skipped test prints.
QString skip_reason;

// Waits, serving the event loop, until `done` holds; false after `ms`.
template <class Done> bool wait_until(Done done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QTest::qWait(50);
    }
    return true;
}

bool write_icon(const QString& folder) {
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(QColor(0xd9, 0xa4, 0x2c));
    return picture.save(QDir(folder).filePath(QString::fromLatin1(chrome::ICON_FILE)), "ICO");
}

class Tray : public testing::Test {
protected:
    void SetUp() override {
        if (session == nullptr) {
            GTEST_SKIP() << qPrintable(skip_reason);
        }
        ASSERT_TRUE(folder.isValid());
        chrome::set_resource_folder_for_testing(folder.path());
    }
    void TearDown() override { chrome::set_resource_folder_for_testing({}); }

    void show(Dustrova& host) {
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    // The real program on the session's display, its junk locations in the test's own folder.
    void start_program(QProcess& program, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), session->display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        for (const char* name : {"TEMP", "TMP", "LOCALAPPDATA", "APPDATA", "WINDIR"}) {
            env.insert(QString::fromLatin1(name), folder.path());
        }
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(DUSTROVA_EXE), args);
    }

    QTemporaryDir folder;
};

TEST_F(Tray, MinimizeHidesTheWindowToOneIconThatBringsItBackAndIsReused) {
    ASSERT_TRUE(write_icon(folder.path()));
    ASSERT_TRUE(wait_until([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    Dustrova host;
    DustrovaProbe probe{host};
    show(host);

    QTest::mouseClick(host.min_btn, Qt::LeftButton);
    ASSERT_NE(probe.tray_icon(), nullptr);
    EXPECT_TRUE(host.isHidden());
    ASSERT_TRUE(wait_until([] { return session->docked_icons().size() == 1; })) << "one icon in the tray";
    QSystemTrayIcon* icon = probe.tray_icon()->icon();
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Dustrova"));
    EXPECT_EQ(icon->objectName(), QStringLiteral("Dustrova"));
    EXPECT_FALSE(icon->icon().isNull());
    const QList<QAction*> items = probe.tray_icon()->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Buka Dustrova"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Keluar"));
    EXPECT_EQ(probe.tray_icon()->menu()->defaultAction(), items[0]);

    // Clicking the icon does what "Buka Dustrova" does.
    session->click(session->docked_icons().front().center());
    ASSERT_TRUE(wait_until([&] { return host.isVisible(); })) << "a click on the icon brings the window back";
    EXPECT_EQ(session->docked_icons().size(), 1) << "the icon stays";

    TrayIcon* const first = probe.tray_icon();
    host.minimize();
    EXPECT_TRUE(host.isHidden());
    EXPECT_EQ(probe.tray_icon(), first) << "the second minimize reuses the icon";
    ASSERT_TRUE(settle()); // a second icon would have been asked for by now
    EXPECT_EQ(session->docked_icons().size(), 1);

    items[0]->trigger();
    EXPECT_TRUE(host.isHidden()) << "shown by a queued call, not at once";
    ASSERT_TRUE(wait_until([&] { return host.isVisible(); }));
    EXPECT_FALSE(host.windowState() & Qt::WindowMinimized);

    // "Buka Dustrova" on a visible window changes nothing.
    items[0]->trigger();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(host.isVisible());
    EXPECT_EQ(probe.tray_icon(), first);
}

TEST_F(Tray, KeluarRemovesTheIconThenClosesTheWindow) {
    ASSERT_TRUE(write_icon(folder.path()));
    QPointer<Dustrova> host = new Dustrova; // closing destroys it
    const auto cleanup = qScopeGuard([&] { delete host.data(); });
    DustrovaProbe probe{*host};
    show(*host);
    host->minimize();
    ASSERT_NE(probe.tray_icon(), nullptr);
    ASSERT_TRUE(wait_until([] { return session->docked_icons().size() == 1; }));

    probe.tray_icon()->menu()->actions().at(1)->trigger();
    EXPECT_FALSE(probe.closing()) << "close is queued, not called from the menu";
    EXPECT_FALSE(probe.tray_icon()->icon()->isVisible());
    ASSERT_TRUE(wait_until([&] { return host.isNull(); })) << "the hidden window is destroyed all the same";
    EXPECT_TRUE(wait_until([] { return session->docked_icons().isEmpty(); }));
}

TEST_F(Tray, AStartInTheTrayShowsOnlyTheIconAndTheFirstOpenMayHandTheWindowOver) {
    ASSERT_TRUE(write_icon(folder.path()));
    ASSERT_TRUE(wait_until([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    struct Case {
        const char* name;
        bool handed_over; // what the hand-over answers: an elevated copy started, or the prompt was refused
    };
    for (const Case& c : {Case{"the prompt refused: this copy opens its own window", false},
                          Case{"an elevated copy took over: this one ends", true}}) {
        SCOPED_TRACE(c.name);
        QPointer<Dustrova> host = new Dustrova; // closing destroys it
        const auto cleanup = qScopeGuard([&] { delete host.data(); });
        DustrovaProbe probe{*host};
        int asked = 0;
        host->set_open_hand_over([&] {
            ++asked;
            return c.handed_over;
        });
        host->start_in_tray();
        ASSERT_NE(probe.tray_icon(), nullptr);
        ASSERT_TRUE(wait_until([] { return session->docked_icons().size() == 1; })) << "the icon docks";
        ASSERT_TRUE(wait_until([&] { return probe.fixes_done(); })); // what would show the window
        ASSERT_TRUE(settle());
        EXPECT_FALSE(host->isVisible()) << "the window stays hidden until opened";
        EXPECT_EQ(asked, 0) << "nothing is asked at start";

        session->click(session->docked_icons().front().center());
        if (c.handed_over) {
            ASSERT_TRUE(wait_until([&] { return host.isNull(); })) << "the copy that handed over ends";
            EXPECT_EQ(asked, 1);
            EXPECT_TRUE(wait_until([] { return session->docked_icons().isEmpty(); })) << "its icon goes with it";
            continue;
        }
        ASSERT_TRUE(wait_until([&] { return host->isVisible(); })) << "opened from the tray, the window shows";
        EXPECT_EQ(asked, 1);
        host->minimize();
        probe.tray_icon()->menu()->actions().at(0)->trigger();
        ASSERT_TRUE(wait_until([&] { return host->isVisible(); }));
        host->bring_forward(); // what a later start of the program asks for
        EXPECT_TRUE(host->isVisible());
        EXPECT_EQ(asked, 1) << "the hand-over is tried once, at the first open";
    }
}

TEST_F(Tray, AStartInTheTrayWithNoTrayHostMinimizesTheWindow) {
    ASSERT_TRUE(write_icon(folder.path()));
    session->stop_tray_host();
    ASSERT_TRUE(wait_until([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }));
    {
        Dustrova host;
        DustrovaProbe probe{host};
        host.start_in_tray();
        EXPECT_EQ(probe.tray_icon(), nullptr);
        EXPECT_TRUE(host.isVisible());
        EXPECT_TRUE(host.windowState() & Qt::WindowMinimized) << "on the taskbar, not in the user's way";
        host.bring_forward();
        EXPECT_FALSE(host.windowState() & Qt::WindowMinimized);
    }
    ASSERT_TRUE(session->start_tray_host());
}

TEST_F(Tray, WithTheIconFileMissingOrUnreadableEveryMinimizeFallsBackUntilItAppears) {
    Dustrova host;
    DustrovaProbe probe{host};
    show(host);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        host.minimize();
        EXPECT_EQ(probe.tray_icon(), nullptr);
        EXPECT_FALSE(host.isHidden()) << "iconified, not hidden";
        EXPECT_TRUE(host.windowState() & Qt::WindowMinimized);
        host.showNormal();
    }
    ASSERT_TRUE(settle());
    EXPECT_TRUE(session->docked_icons().isEmpty());

    // A file that holds no picture is no better than none.
    QFile garbage(QDir(folder.path()).filePath(QString::fromLatin1(chrome::ICON_FILE)));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not an icon");
    garbage.close();
    host.minimize();
    EXPECT_EQ(probe.tray_icon(), nullptr);
    EXPECT_FALSE(host.isHidden());
    host.showNormal();

    // Each minimize tries again.
    ASSERT_TRUE(write_icon(folder.path()));
    host.minimize();
    EXPECT_NE(probe.tray_icon(), nullptr);
    EXPECT_TRUE(host.isHidden());
    EXPECT_TRUE(wait_until([] { return session->docked_icons().size() == 1; }));
}

TEST_F(Tray, WithNoTrayHostEveryMinimizeFallsBack) {
    ASSERT_TRUE(write_icon(folder.path()));
    session->stop_tray_host();
    ASSERT_TRUE(wait_until([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }));
    {
        Dustrova host;
        DustrovaProbe probe{host};
        show(host);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            QTest::mouseClick(host.min_btn, Qt::LeftButton);
            EXPECT_EQ(probe.tray_icon(), nullptr);
            EXPECT_FALSE(host.isHidden());
            EXPECT_TRUE(host.windowState() & Qt::WindowMinimized);
            host.showNormal();
        }
    }
    ASSERT_TRUE(session->start_tray_host());
}

// Visible windows of process `pid`, by id.
QStringList visible_windows(const QString& pid) {
    return session
        ->run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                          QStringLiteral("--pid"), pid, QStringLiteral("--class"), QStringLiteral(".")})
        .split(u'\n', Qt::SkipEmptyParts);
}

QRect window_geometry(const QString& id) {
    const QString g =
        session->run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    const auto value = [&g](const char* key) {
        return g.section(QString::fromLatin1(key) + u'=', 1).section(u'\n', 0, 0).toInt();
    };
    return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

// The whole road in the program itself: minimize with the mouse, right-click the icon, choose "Keluar". The
// build puts the icon file beside the executable; the junk locations point into the test's own folder.
TEST_F(Tray, KeluarFromTheMenuEndsTheProgramWithStatusZero) {
    const QString exe = QStringLiteral(DUSTROVA_EXE);
    ASSERT_TRUE(QFileInfo(QFileInfo(exe).dir().filePath(QString::fromLatin1(chrome::ICON_FILE))).isFile())
        << "the build did not put the icon beside the program";
    ASSERT_TRUE(wait_until([] { return session->docked_icons().isEmpty(); }));
    QProcess program;
    start_program(program, {});
    ASSERT_TRUE(program.waitForStarted());
    const QString pid = QString::number(program.processId());

    QString window;
    ASSERT_TRUE(wait_until(
        [&] {
            for (const QString& id : visible_windows(pid)) {
                if (window_geometry(id).size() == QSize(560, 778)) {
                    window = id;
                }
            }
            return !window.isEmpty();
        },
        10000))
        << "the window never showed";
    const auto hidden = [&] { return !visible_windows(pid).contains(window); };
    // Minimize is the second button from the right of the title bar.
    const QRect frame = window_geometry(window);
    session->click({frame.x() + 560 - 7 - 44 - 2 - 22, frame.y() + 7 + 15});
    ASSERT_TRUE(wait_until([] { return session->docked_icons().size() == 1; })) << "no icon after minimize";
    EXPECT_TRUE(wait_until(hidden)) << "the window is still on screen";

    // The menu is the window that the right-click opens.
    const QStringList before = visible_windows(pid);
    session->click(session->docked_icons().front().center(), 3);
    QRect menu;
    ASSERT_TRUE(wait_until([&] {
        for (const QString& id : visible_windows(pid)) {
            if (!before.contains(id)) {
                menu = window_geometry(id);
            }
        }
        return !menu.isEmpty();
    })) << "the menu never opened";
    // "Keluar" is the second of its two items.
    session->click({menu.center().x(), menu.top() + menu.height() * 3 / 4});

    ASSERT_TRUE(program.waitForFinished(10000)) << "still running after Keluar";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(wait_until([] { return session->docked_icons().isEmpty(); })) << "the icon is gone";
}

// The program as the Run value starts it: only the icon shows; a click on it opens the window.
TEST_F(Tray, StartedWithTheTrayArgumentTheProgramWaitsInTheTray) {
    ASSERT_TRUE(wait_until([] { return session->docked_icons().isEmpty(); }));
    QProcess program;
    start_program(program, {QStringLiteral("--tray")});
    ASSERT_TRUE(program.waitForStarted());
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished(10000);
    });
    const QString pid = QString::number(program.processId());
    const auto main_window = [&] {
        for (const QString& id : visible_windows(pid)) {
            if (window_geometry(id).size() == QSize(560, 778))
                return id;
        }
        return QString();
    };
    // Watched from the start on, at every poll below.
    bool shown_at_start = false;
    const auto watch = [&] {
        if (!main_window().isEmpty())
            shown_at_start = true;
    };
    ASSERT_TRUE(wait_until(
        [&] {
            watch();
            return session->docked_icons().size() == 1;
        },
        10000))
        << "no icon in the tray";
    // What the program's start set going must have run before the window is judged, so the test waits for a
    // marker the program itself answers, as settle() does inside a test program: the tray menu, opened by a
    // right-click and closed by a click away from it, once per step of a chain longer than any the window
    // runs, each step at least as long as the longest chain's. Every answer comes from the program's event
    // loop after every timer set for an earlier time; a loop that is stuck answers none, and the wait fails.
    const QStringList before = visible_windows(pid);
    const auto menu_open = [&] {
        watch();
        for (const QString& id : visible_windows(pid)) {
            if (!before.contains(id) && window_geometry(id).size() != QSize(560, 778))
                return true;
        }
        return false;
    };
    for (int step = 0; step < LONGEST_CHAIN_STEPS + 2 && !shown_at_start; ++step) {
        SCOPED_TRACE(step);
        const QDeadlineTimer step_ends(LONGEST_CHAIN_INTERVAL_MS);
        session->click(session->docked_icons().front().center(), 3);
        ASSERT_TRUE(wait_until([&] { return menu_open() || shown_at_start; }, 10000)) << "the tray menu never opened";
        // A click away from the menu closes it, as it does for the user: the screen's bottom-left corner, far
        // from the tray host at its top right.
        session->click({5, 1019});
        ASSERT_TRUE(wait_until([&] { return !menu_open() && step_ends.hasExpired(); }, 10000)) << "the menu stays";
    }
    EXPECT_FALSE(shown_at_start) << "the window showed at start";
    EXPECT_TRUE(main_window().isEmpty()) << "the window showed at start";
    session->click(session->docked_icons().front().center());
    EXPECT_TRUE(wait_until([&] { return !main_window().isEmpty(); }, 10000)) << "a click on the icon opens it";
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    DesktopSession desktop;
#ifdef Q_OS_WIN
    // The session reads and clicks the tray host through X11 tools (xdotool, xwininfo), which a
    // Windows program cannot run; under Wine, tests/e2e/test_app.py drives the tray from outside.
    skip_reason = QStringLiteral("the tray host is driven through X11 tools, which a Windows program cannot run");
#else
    skip_reason = desktop.start();
#endif
    if (skip_reason.isEmpty()) {
        qputenv("DISPLAY", desktop.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        session = &desktop;
    } else {
#ifndef Q_OS_WIN
        skip_reason = QStringLiteral("no private desktop with a tray host: ") + skip_reason;
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    }
    QApplication app(argc, argv);
    ui::set_dark_appearance();
    ui::install_font_fallbacks();
    const int result = RUN_ALL_TESTS();
    session = nullptr;
    return result;
}
