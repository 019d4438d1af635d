// The window by keyboard alone: Tab in reading order with a CYAN ring on what has the focus, Space and
// Enter pressing, Esc closing the settings card, and row names a screen reader can say.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include "appearance.h"
#include "chrome/caption_button.h"
#include "chrome/settings_overlay.h"
#include "focus_ring.h"
#include "log_view.h"
#include "palette.h"
#include "platform/platform.h"
#include "row_outcome.h"
#include "rows.h"
#include "support.h"

using namespace ui;

namespace {

QString name_of(const QWidget* widget) {
    if (widget == nullptr)
        return QStringLiteral("(none)");
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        return widget->accessibleName().isEmpty() ? button->text() : widget->accessibleName();
    return widget->accessibleName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                              : widget->accessibleName();
}

} // namespace

class Keyboard : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        open();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ring = window->findChild<FocusRing*>();
        ASSERT_NE(ring, nullptr);
    }

    QWidget* focused() const { return QApplication::focusWidget(); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = focused() != nullptr ? focused() : window.data();
        QTest::keyClick(target, k, modifiers);
    }

    // The window as drawn, ring included.
    QColor pixel_at(QWidget* widget, QPoint local) const {
        return window->grab().toImage().pixelColor(widget->mapTo(window.data(), local));
    }

    FocusRing* ring = nullptr;
};

TEST_F(Keyboard, TabGoesInReadingOrderAndRoundAgainShiftTabBack) {
    std::vector<QWidget*> order{window->settings_btn, window->min_btn, window->close_btn};
    // The summary card's boxes, then its "Tempat Lain" row; the other places' boxes are on their card.
    for (const auto& item : junk::rows())
        if (item.card == junk::RowCard::summary && !item.shown_only)
            order.push_back(probe().check(item.key));
    if (window->other_btn != nullptr)
        order.push_back(window->other_btn);
    order.insert(order.end(), {window->scan_btn, window->clean_btn, window->log});

    order.back()->setFocus(Qt::TabFocusReason);
    for (std::size_t i = 0; i < order.size() + 1; ++i) {
        key(Qt::Key_Tab);
        QWidget* expected = order[i % order.size()];
        EXPECT_EQ(focused(), expected) << "step " << i << ": " << name_of(focused()).toStdString() << " instead of "
                                       << name_of(expected).toStdString();
        EXPECT_EQ(ring->target(), expected) << "step " << i;
    }
    // Round again to the gear; back three steps: the log, BERSIHKAN, SCAN.
    for (QWidget* expected : std::initializer_list<QWidget*>{window->log, window->clean_btn, window->scan_btn}) {
        key(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), expected);
        EXPECT_EQ(ring->target(), expected);
    }
}

TEST_F(Keyboard, TheFocusMarkIsACyanRingDrawnOverTheWindowAndOnlyForTheKeyboard) {
    const QColor cyan = colour(CYAN);
    struct Case {
        const char* name;
        QWidget* widget;
        QPoint probe; // a point of the ring, in the widget's coordinates
    };
    QCheckBox* box = probe().check("win_temp");
    // SCAN holds the focus from the start; each case gives its widget the focus afresh.
    if (focused() != nullptr)
        focused()->clearFocus();
    const Case cases[] = {
        {"SCAN, around its cyan face", window->scan_btn, {-2, window->scan_btn->height() / 2}},
        {"BERSIHKAN", window->clean_btn, {window->clean_btn->width() + 1, window->clean_btn->height() / 2}},
        {"a row's box", box, {-2, box->height() / 2}},
        {"the gear, inside its edge", window->settings_btn, {1, window->settings_btn->height() / 2}},
        {"close", window->close_btn, {1, window->close_btn->height() / 2}},
        {"the log", window->log, {-1, window->log->height() / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor before = pixel_at(c.widget, c.probe);
        EXPECT_NE(before, cyan);
        c.widget->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(ring->target(), c.widget);
        EXPECT_EQ(pixel_at(c.widget, c.probe), cyan);
        c.widget->clearFocus();
        EXPECT_EQ(ring->target(), nullptr);
        EXPECT_EQ(pixel_at(c.widget, c.probe), before);
    }

    // A click neither takes the focus nor leaves a ring; the window's activation shows none either.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_NE(focused(), box);
    EXPECT_EQ(ring->target(), nullptr);
    // Unless the user asked Windows for focus cues at all times (Wine's default): then it shows at once.
    window->scan_btn->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(ring->target(), platform::keyboard_cues_always() ? window->scan_btn : nullptr);
}

TEST_F(Keyboard, SpaceAndEnterPressTheBoxesAndTheActions) {
    QCheckBox* box = probe().check("user_temp");
    box->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(window->total_value->text(), "0 B") << "a toggle by key takes the same road as a click";
    key(Qt::Key_Return);
    EXPECT_TRUE(box->isChecked());
    key(Qt::Key_Enter);
    EXPECT_FALSE(box->isChecked());

    // With every box cleared BERSIHKAN only says so, by Space and by Enter alike.
    for (const auto& item : junk::rows())
        if (!item.shown_only)
            probe().check(item.key)->setChecked(false);
    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return}) {
        window->status_label->clear();
        window->clean_btn->setFocus(Qt::TabFocusReason);
        key(k);
        EXPECT_EQ(window->status_label->text(), "Tidak ada kategori dipilih.");
    }

    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Enter}) {
        window->scan_btn->setFocus(Qt::TabFocusReason);
        key(k);
        EXPECT_TRUE(probe().busy());
        ASSERT_TRUE(wait_until([this] { return !probe().busy(); }));
        EXPECT_TRUE(window->log->line_text(0).startsWith("Scan dimulai: "));
    }
}

// At start SCAN has the focus, without a ring until the keyboard is used; Enter then scans, and the
// gear, first in the reading order, is only reached by Tab. On Windows the start-up chain has hidden and
// shown the window again by now, and the focus came back with it.
TEST_F(Keyboard, TheWindowOpensOnScanAndEnterScans) {
    ASSERT_EQ(focused(), window->scan_btn);
    if (platform::keyboard_cues_always()) {
        EXPECT_EQ(ring->target(), window->scan_btn) << "focus cues asked for at all times: the ring from the start";
    } else {
        EXPECT_EQ(ring->target(), nullptr) << "no ring before a key";
        const QColor before = pixel_at(window->scan_btn, {-2, window->scan_btn->height() / 2});
        EXPECT_NE(before, colour(CYAN));
    }
    key(Qt::Key_Return); // to the focused widget, as the system sends it
    EXPECT_EQ(ring->target(), window->scan_btn) << "the key shows where the focus is";
    EXPECT_EQ(pixel_at(window->scan_btn, {-2, window->scan_btn->height() / 2}), colour(CYAN));
    EXPECT_TRUE(probe().busy()) << "Enter started a scan";
    EXPECT_FALSE(probe().settings_open());
    ASSERT_TRUE(wait_until([this] { return !probe().busy(); }));
    EXPECT_TRUE(window->log->line_text(0).startsWith("Scan dimulai: "));
    EXPECT_FALSE(probe().settings_open()) << "the gear was never pressed";
}

TEST_F(Keyboard, TheGearOpensTheCardTabStaysInItAndEscClosesIt) {
    // The gear by the keyboard, as a Tab reaches it from the window's end: its ring shows.
    window->log->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), window->settings_btn);
    EXPECT_EQ(ring->target(), window->settings_btn);
    for (Qt::Key open_key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(open_key == Qt::Key_Space ? "Space" : "Enter");
        ASSERT_EQ(focused(), window->settings_btn);
        key(open_key);
        ASSERT_TRUE(probe().settings_open());
        chrome::SettingsOverlay* card = window->settings_overlay;
        EXPECT_EQ(focused(), card->startup_box()) << "the keyboard follows the card";
        EXPECT_EQ(ring->target(), card->startup_box());

        // Round the card's three controls, never to the covered window below.
        const QList<QWidget*> chain{card->done_button(), card->close_button(), card->startup_box()};
        for (QWidget* expected : chain) {
            key(Qt::Key_Tab);
            EXPECT_EQ(focused(), expected);
        }
        key(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), card->close_button());

        key(Qt::Key_Escape);
        EXPECT_FALSE(probe().settings_open());
        EXPECT_FALSE(card->isVisible());
        EXPECT_EQ(focused(), window->settings_btn) << "back where the card was opened";
        EXPECT_EQ(ring->target(), window->settings_btn);
    }

    // Enter on "Tutup" closes it too; Esc with the card closed does nothing.
    window->settings_btn->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    window->settings_overlay->done_button()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Enter);
    EXPECT_FALSE(probe().settings_open());
    key(Qt::Key_Escape);
    EXPECT_FALSE(probe().settings_open());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Keyboard, EnterOnCloseClosesTheWindow) {
    QSignalSpy minimized(window->min_btn, &QAbstractButton::clicked);
    window->min_btn->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_EQ(minimized.count(), 1);
    window->showNormal();

    window->close_btn->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Enter);
    EXPECT_TRUE(probe().closing());
    ASSERT_TRUE(wait_until([this] { return window.isNull(); }));
}

TEST_F(Keyboard, EachRowsBoxIsNamedByItsLabelWithItsSizeAndStateApart) {
    // A screen reader says the name, the state it reads from the box, then the description: the name
    // carries neither, or the state would be said twice.
    struct Case {
        const char* key;
        std::function<void()> act;
        const char* name;
        const char* description;
        bool checked;
    };
    const Case cases[] = {
        {"user_temp", [] {}, "User Temp", "belum diukur", true},
        {"recycle", [] {}, "Recycle Bin", "belum diukur", false},
        {"user_temp", [this] { probe().update_value("user_temp", 33030144, true); }, "User Temp", "31.5 MB", true},
        {"user_temp", [this] { probe().check("user_temp")->click(); }, "User Temp", "31.5 MB", false},
        {"recycle", [this] { probe().check("recycle")->click(); }, "Recycle Bin", "0 B", true},
        {"prefetch", [this] { probe().update_value("prefetch", 1536, false); }, "Prefetch", "1.5 KB", true},
    };
    for (const Case& c : cases) {
        c.act();
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(probe().check(c.key));
        ASSERT_EQ(box->role(), QAccessible::CheckBox) << c.key;
        EXPECT_EQ(box->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_TRUE(box->state().checkable) << c.key;
        EXPECT_EQ(static_cast<bool>(box->state().checked), c.checked) << c.key;
        EXPECT_EQ(box->text(QAccessible::Description), QString::fromUtf8(c.description)) << c.key;
    }
}
