// The window's accessible tree as Qt hands it to a screen reader's bridge (AT-SPI on Linux, UI Automation
// on Windows): every control named, the bar a progress bar with its value, the total and the status readable.
// The rows' boxes are in keyboard_test.
// The same tree read through AT-SPI from the real program is tests/a11y; this one also runs under Wine.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>

#include "chrome/settings_overlay.h"
#include "log_view.h"
#include "palette.h"
#include "progress_bar.h"
#include "support.h"

namespace {

// Decides which nodes nameless() holds to having a name. A role not listed here falls to the
// default and its nodes pass unchecked, so a new kind of control with another role has to be added
// for the check to cover it.
bool is_control(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ProgressBar:
    case QAccessible::EditableText:
    case QAccessible::StaticText:
    case QAccessible::ScrollBar:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::MenuItem:
    case QAccessible::Window:
        return true;
    default: // containers, the cards' frames, the divider and the pictures say nothing of their own
        return false;
    }
}

// Visits a node before its children, depth first. A null or invalid node ends that branch only: it
// is neither visited nor asked for children, and its siblings are still walked.
void walk(QAccessibleInterface* node, const std::function<void(QAccessibleInterface*)>& visit) {
    if (node == nullptr || !node->isValid())
        return;
    visit(node);
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), visit);
}

} // namespace

class Accessible : public WindowTest {
protected:
    // The tree is read from a window that is already open, so the tests here don't call open()
    // themselves. The base set-up has to run first.
    void SetUp() override {
        WindowTest::SetUp();
        open();
    }

    // Qt keeps the interface in its own cache and owns it, so callers hold the plain pointer and
    // must not delete it.
    static QAccessibleInterface* of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

    // "role name" of every control without a name.
    std::vector<std::string> nameless() {
        std::vector<std::string> found;
        walk(of(window.data()), [&](QAccessibleInterface* node) {
            // Trimming makes a name of blanks count as no name at all.
            if (is_control(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
                const QObject* object = node->object();
                // The role goes in as its enum number, followed by the class of the widget behind
                // the node. A node need not have a QObject of its own, hence the "?" in place of a
                // class name.
                found.push_back(std::to_string(node->role()) + " " +
                                (object != nullptr ? object->metaObject()->className() : "?"));
            }
        });
        return found;
    }
};

TEST_F(Accessible, NoControlIsNamelessWithTheCardClosedOrOpen) {
    // Comparing with an empty list, rather than asking whether it is empty, makes a failure print
    // the offending controls.
    EXPECT_EQ(nameless(), std::vector<std::string>{});
    window->toggle_settings();
    // Stops here if the card did not open, since the second pass would otherwise just repeat the
    // first.
    ASSERT_TRUE(probe().settings_open());
    EXPECT_EQ(nameless(), std::vector<std::string>{}) << "the settings card";
    std::vector<QString> card_names;
    for (QWidget* control : window->settings_overlay->focus_chain())
        card_names.push_back(of(control)->text(QAccessible::Name));
    // The names are compared in the order of the focus chain, so a control added, dropped or moved
    // in that chain fails here as well as a changed name.
    EXPECT_EQ(card_names,
              (std::vector<QString>{QStringLiteral("Tutup pengaturan"), QStringLiteral("Jalankan saat Windows mulai"),
                                    QStringLiteral("Tutup")}));
    window->toggle_settings();
}

TEST_F(Accessible, TheWindowIsAWindowNamedByItsTitle) {
    QAccessibleInterface* top = of(window.data());
    EXPECT_EQ(top->role(), QAccessible::Window);
    EXPECT_EQ(top->text(QAccessible::Name), QStringLiteral("Dustrova"));
}

TEST_F(Accessible, TheBarIsAProgressBarWithItsValueFromZeroToOne) {
    QAccessibleInterface* bar = of(window->progress);
    ASSERT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Kemajuan"));
    EXPECT_TRUE(bar->state().readOnly);
    QAccessibleValueInterface* value = bar->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 1.0);
    // Each case sets a progress, then reads it back as a number and as text. The number keeps its
    // fraction while the text is a whole percentage: 0.254 reads as 0.254 and "25%". Values
    // outside the range are clamped, 1.7 to 1.0 and -1 to 0.0.
    const struct {
        double set;
        double read;
        const char* text;
    } cases[] = {{0.0, 0.0, "0%"}, {0.254, 0.254, "25%"}, {1.0, 1.0, "100%"}, {1.7, 1.0, "100%"}, {-1, 0.0, "0%"}};
    for (const auto& c : cases) {
        probe().set_progress(c.set);
        EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), c.read) << c.set;
        EXPECT_EQ(bar->text(QAccessible::Value), QString::fromLatin1(c.text)) << c.set;
    }
    value->setCurrentValue(0.5); // a screen reader cannot move it
    // The last case, -1, left the bar at 0.0, so that is what must remain after the refused 0.5.
    // Reordering the cases changes the value expected here.
    EXPECT_DOUBLE_EQ(window->progress->value(), 0.0);
}

TEST_F(Accessible, TheLogIsANamedReadOnlyTextWithItsLines) {
    QAccessibleInterface* log = of(window->log);
    EXPECT_EQ(log->text(QAccessible::Name), QStringLiteral("Log aktivitas"));
    EXPECT_TRUE(log->state().readOnly);
    QAccessibleTextInterface* text = log->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text(0, text->characterCount()).contains(QStringLiteral("Tekan SCAN untuk memulai.")));
    probe().log_line(QStringLiteral("✓ Scan selesai. Total: 1.5 KB"), ui::LOG_DONE);
    // The length is asked for again because the log has grown. Matching the end shows that the new
    // line comes last, with no line break after it.
    EXPECT_TRUE(text->text(0, text->characterCount()).endsWith(QStringLiteral("✓ Scan selesai. Total: 1.5 KB")));
}

// The name stays a fixed label and the changing value goes in the description, so each update is
// checked through the description alone.
TEST_F(Accessible, TheTotalAndTheStatusAreNamedWithTheirValueAsDescription) {
    QAccessibleInterface* total = of(window->total_value);
    QAccessibleInterface* status = of(window->status_label);
    EXPECT_EQ(total->text(QAccessible::Name), QStringLiteral("Total sampah"));
    EXPECT_EQ(total->text(QAccessible::Description), QStringLiteral("belum diukur"));
    EXPECT_EQ(status->text(QAccessible::Name), QStringLiteral("Status"));

    // The final total at once, never a frame of the count-up the window is drawing.
    probe().update_total(33030144, true);
    // 33030144 / (1024 × 1024) = 31.5.
    EXPECT_EQ(total->text(QAccessible::Description), QStringLiteral("31.5 MB"));
    // The label still shows an early step of the animation, which proves that the description was
    // not copied from the label's text.
    EXPECT_NE(window->total_value->text(), QStringLiteral("31.5 MB")) << "the count-up has only begun";
    probe().update_total(0, false);
    // A measured zero reads "0 B", which keeps it apart from the "belum diukur" that stands before
    // any measurement.
    EXPECT_EQ(total->text(QAccessible::Description), QStringLiteral("0 B"));

    probe().set_status(QStringLiteral("Memindai 1/7: User Temp…"));
    EXPECT_EQ(status->text(QAccessible::Description), QStringLiteral("Memindai 1/7: User Temp…"));
    probe().set_status(QString());
    // Clearing the status must clear the description too, or the previous step would still be read
    // out.
    EXPECT_EQ(status->text(QAccessible::Description), QString());
}
