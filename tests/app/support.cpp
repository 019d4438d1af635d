#include <gtest/gtest.h>

#include "support.h"

#include "fixture.h"

void WindowTest::SetUp() {
    fixture::reset();
}

void WindowTest::open(GlyphApi glyphs) {
    window = new Dustrova(std::move(glyphs));
    DustrovaProbe{*window}.set_run_pause(std::chrono::milliseconds(5));
    road = DustrovaProbe{*window}.road();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // On Windows the start-up chain hides and shows the window again; keys, clicks and focus wait for its end.
    ASSERT_TRUE(wait_until([this] { return DustrovaProbe{*window}.fixes_done() && window->isVisible(); }, 30000));
}

void WindowTest::TearDown() {
    delete window.data();
    // A worker still running holds the road; the next test must not share the folders with it.
    EXPECT_TRUE(wait_until([this] { return road.expired(); }));
}

void WindowTest::press(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

void WindowTest::run_to_end(QWidget* button) {
    press(button);
    ASSERT_TRUE(probe().busy());
    ASSERT_TRUE(wait_until([this] { return !probe().busy(); }));
}
