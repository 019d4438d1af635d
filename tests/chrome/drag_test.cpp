/*
 * Checks which parts of the title bar start a window move and which do not. Each case presses at a
 * point and sends a motion with the button held, then compares the window position and the press
 * offset that DustrovaProbe exposes. The fixture shows the window, waits for start-up to settle
 * and puts it at (100, 60), the origin the expected numbers rest on.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "dustrova.h"
#include "platform/platform.h"
#include "probe.h"

namespace {

// Marks the offsets as not written: a press that starts a move replaces this value, one that is
// ignored leaves it.
constexpr int UNTOUCHED = -12345;

// Presses the first button at `local` of `widget` (through the window, so Qt picks the widget under the
// pointer) and drags 40 px right, 25 px down.
void press_and_drag(Dustrova& host, QWidget* widget, QPoint local) {
    QTest::mousePress(widget, Qt::LeftButton, {}, local);
    const QPoint to = local + QPoint(40, 25);
    // A move event reports no button of its own but lists the left one as held, which is how a
    // drag differs from plain pointer travel.
    QMouseEvent motion(QEvent::MouseMove, QPointF(to), QPointF(widget->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
    // The motion goes to the widget found under the press point, not under the new point, since Qt
    // keeps sending a drag to the widget that took the press. Where there is no child, the window
    // itself gets it.
    QWidget* target = host.childAt(widget->mapTo(&host, local));
    QApplication::sendEvent(target != nullptr ? target : &host, &motion);
}

class Drag : public testing::Test {
protected:
    void SetUp() override {
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // On Windows the start-up chain re-centres the window; the cases move it only after that.
        ASSERT_TRUE(QTest::qWaitFor([this] { return probe.fixes_done() && host.isVisible(); }, 30000));
        host.move(100, 60);
        probe.off_x() = UNTOUCHED;
        probe.off_y() = UNTOUCHED;
    }

    // The probe holds on to the window, so the window is declared first and destroyed last.
    Dustrova host;
    DustrovaProbe probe{host};
};

TEST_F(Drag, APressOnTheBarOrItsLeftGroupStartsAMoveThatFollowsThePointer) {
    struct Case {
        const char* name;
        QWidget* widget;
    };
    const Case cases[] = {{"brand", probe.title().brand},
                          {"subtitle", probe.title().subtitle},
                          {"logo", probe.title().logo},
                          {"left group margin", probe.title().left_group},
                          {"bar between the groups", probe.title().bar}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.move(100, 60);
        probe.off_x() = UNTOUCHED;
        QPoint local = c.widget->rect().center();
        // The centre of the group or of the bar could fall on a child, so these two cases pick a
        // point that belongs to the widget itself.
        if (c.widget == probe.title().left_group) {
            local = {4, 4};
        } else if (c.widget == probe.title().bar) {
            local = {probe.title().left_group->geometry().right() + 10, c.widget->height() / 2};
        }
        // Taken before the drag, because afterwards the widget has moved along with the window.
        const QPoint press_global = c.widget->mapToGlobal(local);
        press_and_drag(host, c.widget, local);
        EXPECT_EQ(probe.off_x(), press_global.x() - 100);
        EXPECT_EQ(probe.off_y(), press_global.y() - 60);
        if (platform::is_windows()) {
            // Windows takes the move over from the press (startSystemMove) and follows the real
            // pointer, so a synthetic motion moves nothing.
            EXPECT_TRUE(probe.system_move());
            EXPECT_EQ(host.pos(), QPoint(100, 60));
        } else {
            // The offset is the press point relative to the window: a press at (130, 75) gives
            // (30, 15), and the motion to (170, 100) then puts the window at (140, 85).
            EXPECT_EQ(host.pos(), QPoint(140, 85));
        }
        QTest::mouseRelease(c.widget, Qt::LeftButton, {}, local);
    }
}

TEST_F(Drag, APressOnTheCaptionButtonsOrTheirGroupNeverStartsAMove) {
    QWidget* right = probe.title().right_group;
    struct Case {
        const char* name;
        QWidget* widget;
        QPoint local;
    };
    const Case cases[] = {
        {"settings", host.settings_btn, host.settings_btn->rect().center()},
        {"minimize", host.min_btn, host.min_btn->rect().center()},
        {"close", host.close_btn, host.close_btn->rect().center()},
        {"gap between buttons", right, {host.min_btn->geometry().left() - 1, right->height() / 2}},
        {"right group margin", right, {right->width() - 2, 2}},
        {"line under the bar", probe.title().line, {10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press_and_drag(host, c.widget, c.local);
        EXPECT_EQ(probe.off_x(), UNTOUCHED);
        EXPECT_EQ(probe.off_y(), UNTOUCHED);
        EXPECT_EQ(host.pos(), QPoint(100, 60));
        // Released away from the button, so nothing is clicked.
        QTest::mouseRelease(&host, Qt::LeftButton, {}, {300, 400});
    }
}

} // namespace
