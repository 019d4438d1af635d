/*
 * Opens the settings overlay, checks its layout and follows its startup box down to the Run value.
 * The overlay cases put a RunKeySpy in place of the functions in chrome::run_key_access(), so they
 * leave the real value alone and can act out Windows on another system. That access object is
 * shared by the whole process: a spy has to be in place before the overlay is first opened,
 * because the value is read then, and gone before the Startup cases use the real functions. The
 * last case writes the real Run value.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include "appearance.h"
#include "chrome/settings_overlay.h"
#include "chrome/startup.h"
#include "dustrova.h"
#include "palette.h"
#include "platform/platform.h"
#include "probe.h"

namespace {

// Counts every use of the Run value and records what is written; restores the real road afterwards.
class RunKeySpy {
public:
    // Saves the current functions, then replaces them in place. With windows false, is_windows and
    // executable stay as they were, so the platform's own answer decides; exists, write and remove
    // are replaced either way. The lambdas hold this, so the spy must outlive their use and must
    // not be moved.
    explicit RunKeySpy(bool windows, bool present = false, bool writes_work = true)
        : _saved(chrome::run_key_access()), present(present) {
        chrome::RunKeyAccess& access = chrome::run_key_access();
        if (windows) {
            access.is_windows = [] { return true; };
            access.executable = [] { return std::string("C:\\Program Files\\Dustrova\\Dustrova.exe"); };
        }
        access.exists = [this](const std::string& name) {
            ++reads;
            names.push_back(name);
            // The constructor's parameter hides the field of the same name; this-> reads the
            // field, which follows later writes and removes.
            return this->present;
        };
        access.write = [this, writes_work](const std::string& name, const std::string& data) {
            writes.emplace_back(name, data);
            // A failing write is still recorded but leaves present alone, so a test can tell an
            // attempt from a success.
            if (writes_work) {
                this->present = true;
            }
            return writes_work;
        };
        access.remove = [this](const std::string& name) {
            removes.push_back(name);
            this->present = false;
            return true;
        };
    }
    // A spy local to a test body is destroyed before the fixture's window, so the window already
    // ends with the original functions back in place.
    ~RunKeySpy() { chrome::run_key_access() = _saved; }

    chrome::RunKeyAccess _saved;
    bool present;
    int reads = 0;
    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> writes;
    std::vector<std::string> removes;
};

class Settings : public testing::Test {
protected:
    void SetUp() override {
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // On Windows the start-up chain hides and shows the window again; clicks wait for its end.
        ASSERT_TRUE(QTest::qWaitFor([this] { return probe.fixes_done() && host.isVisible(); }, 30000));
    }

    bool overlay_shown() const { return host.settings_overlay != nullptr && host.settings_overlay->isVisible(); }

    Dustrova host;
    DustrovaProbe probe{host};
};

TEST_F(Settings, TheThreeButtonsToggleOneOverlayThatCoversTheWholeWindow) {
    RunKeySpy spy(true, true);
    EXPECT_EQ(host.settings_overlay, nullptr) << "made on first use";

    QTest::mouseClick(host.settings_btn, Qt::LeftButton);
    ASSERT_TRUE(overlay_shown());
    chrome::SettingsOverlay* const overlay = host.settings_overlay;
    EXPECT_TRUE(probe.settings_open());
    EXPECT_EQ(overlay->geometry(), host.rect());
    // On top of everything, the title bar included.
    for (QPoint p :
         {QPoint(30, 20), host.settings_btn->mapTo(&host, host.settings_btn->rect().center()), QPoint(280, 700)}) {
        // childAt gives the innermost widget at the point, so the overlay itself or anything
        // inside it counts as covering.
        QWidget* top = host.childAt(p);
        EXPECT_TRUE(top == overlay || overlay->isAncestorOf(top)) << p.x() << "," << p.y();
    }

    QTest::mouseClick(overlay->close_button(), Qt::LeftButton);
    EXPECT_FALSE(overlay_shown());
    EXPECT_FALSE(probe.settings_open());
    // The first point tested above reaches the logo again, so it was the overlay that covered it.
    EXPECT_EQ(host.childAt(30, 20), probe.title().logo);

    QTest::mouseClick(host.settings_btn, Qt::LeftButton);
    EXPECT_TRUE(overlay_shown());
    QTest::mouseClick(overlay->done_button(), Qt::LeftButton);
    EXPECT_FALSE(overlay_shown());

    host.toggle_settings();
    EXPECT_TRUE(overlay_shown());
    EXPECT_EQ(host.settings_overlay, overlay) << "one overlay, made once";
    // The overlay has been opened three times by now; a read at each opening would give 3.
    EXPECT_EQ(spy.reads, 1) << "the Run value is read when the overlay is made, and not again";
    EXPECT_EQ(spy.names, std::vector<std::string>{"Dustrova"});
    EXPECT_TRUE(overlay->startup_box()->isChecked());
}

TEST_F(Settings, WhileOpenTheTitleBarCannotBeDragged) {
    RunKeySpy spy(false);
    host.toggle_settings();
    // A marker value: it must still be there after a press at a height where the title bar lies
    // under the overlay.
    probe.off_x() = -1;
    QTest::mousePress(host.settings_overlay, Qt::LeftButton, {}, {60, 20});
    EXPECT_EQ(probe.off_x(), -1);
    QTest::mouseRelease(host.settings_overlay, Qt::LeftButton, {}, {60, 20});
}

TEST_F(Settings, TheCardHoldsItsTextsInOrder) {
    RunKeySpy spy(false);
    host.toggle_settings();
    QStringList texts;
    // The labels come in the order of the card's child list, so the comparison fixes their order
    // as well as their wording. Buttons and the box are not labels and are checked separately.
    for (const QLabel* label : host.settings_overlay->card()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    const QStringList expected = {
        QStringLiteral("Pengaturan"),
        QStringLiteral("Tombol minimize ( — ) menyembunyikan aplikasi\nke system tray (ikon dekat jam)."),
        QStringLiteral("Recycle Bin tidak dicentang otomatis demi keamanan.\n"
                       "Gunakan dengan risiko sendiri — file yang dihapus tidak\nbisa dikembalikan."),
        QStringLiteral("Dustrova v1.0  ·  Smart Windows Cleaner")};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(host.settings_overlay->startup_box()->text(), QStringLiteral("Jalankan saat Windows mulai"));
    EXPECT_EQ(host.settings_overlay->done_button()->text(), QStringLiteral("Tutup"));
    EXPECT_EQ(host.settings_overlay->done_button()->size(), QSize(160, 40));
    EXPECT_EQ(host.settings_overlay->close_button()->size(), QSize(34, 30));
    const QRect card = host.settings_overlay->card()->geometry();
    // 280 is half the 560-pixel width. QRect::center() works in whole pixels, hence the tolerance
    // of 1.
    EXPECT_NEAR(card.center().x(), 280, 1);
    EXPECT_NEAR(card.center().y(), host.height() / 2, 1) << "389 in the full 778-pixel window";
    const QRect done = host.settings_overlay->done_button()->geometry();
    EXPECT_NEAR(done.center().x(), card.width() / 2, 1) << "Tutup is centred";
    // QRect::bottom() is the last row inside the rectangle, so one more is taken off to count the
    // rows below it: in a card 300 high with the button's last row at 278, 300 - 278 - 1 = 21.
    EXPECT_EQ(card.height() - done.bottom() - 1, 20 + 1) << "20 below it, inside the card's border";
}

TEST_F(Settings, OnWindowsTheBoxWritesTheQuotedPathWithTheTrayArgumentAndDeletesIt) {
    RunKeySpy spy(true, false);
    host.toggle_settings();
    QCheckBox* box = host.settings_overlay->startup_box();
    EXPECT_FALSE(box->isChecked());

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(probe.startup_var());
    ASSERT_EQ(spy.writes.size(), 1u);
    EXPECT_EQ(spy.writes[0].first, "Dustrova");
    // The path holds a space, so without the quotes the command line could be split after
    // "C:\Program".
    EXPECT_EQ(spy.writes[0].second, "\"C:\\Program Files\\Dustrova\\Dustrova.exe\" --tray");

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(probe.startup_var());
    EXPECT_EQ(spy.removes, std::vector<std::string>{"Dustrova"});
    // Still the single read from the opening: neither the write nor the removal looks the value up
    // again.
    EXPECT_EQ(spy.reads, 1);
}

TEST_F(Settings, AValueWrittenBeforeTheTrayArgumentReadsAsOn) {
    // The spy's value is there, whatever its data: an older "C:\...\Dustrova.exe" without the argument.
    RunKeySpy spy(true, true);
    host.toggle_settings();
    EXPECT_TRUE(host.settings_overlay->startup_box()->isChecked());
    EXPECT_TRUE(probe.startup_var());
    EXPECT_TRUE(spy.writes.empty()) << "reading it changes nothing";
}

TEST_F(Settings, TheBoxKeepsTheUsersChoiceWhenWritingFails) {
    // The third argument makes write return false and leaves the value absent, so the box and the
    // stored value disagree from the click on.
    RunKeySpy spy(true, false, false);
    host.toggle_settings();
    QCheckBox* box = host.settings_overlay->startup_box();
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(spy.writes.size(), 1u);
    EXPECT_FALSE(spy.present);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(probe.startup_var());
}

TEST_F(Settings, OffWindowsTheBoxStartsClearAndTogglingTouchesNothingOutside) {
    if (platform::is_windows()) {
        GTEST_SKIP() << "on Windows the box reads and writes the Run value (the OnWindows cases)";
    }
    // The spy claims that the value is present, so a box that consulted it would start ticked; a
    // clear box and zero reads show that it was not asked.
    RunKeySpy spy(false, true);
    host.toggle_settings();
    QCheckBox* box = host.settings_overlay->startup_box();
    EXPECT_FALSE(box->isChecked());
    // Three clicks go on, off and on again, so both directions are tried and the box ends ticked.
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(probe.startup_var());
    EXPECT_EQ(spy.reads, 0);
    EXPECT_TRUE(spy.writes.empty());
    EXPECT_TRUE(spy.removes.empty());
}

TEST(Startup, OffWindowsTheRealRunKeyRoadIsInert) {
    if (platform::is_windows()) {
        GTEST_SKIP() << "on Windows the road is real (OnWindowsTheRealRunKeyRoadRoundTrips)";
    }
    EXPECT_FALSE(chrome::startup_enabled());
    // The answer has to stay false after this call, which also rules out a flag merely remembered
    // in memory.
    chrome::set_startup(true);
    EXPECT_FALSE(chrome::startup_enabled());
    chrome::set_startup(false);
    EXPECT_EQ(chrome::quoted("C:\\a b\\x.exe"), "\"C:\\a b\\x.exe\"");
}

} // namespace

TEST(Startup, OnWindowsTheRealRunKeyRoadRoundTrips) {
    if (!platform::is_windows()) {
        GTEST_SKIP() << "Windows only";
    }
    // The user's own value, if any, is put back afterwards.
    const auto before = platform::read_run_value("Dustrova");
    // Set up before the first write, so the value is restored however the test ends its scope.
    // When there was none before, restoring means deleting the one written here.
    const auto restore = qScopeGuard([&] {
        if (before)
            platform::write_run_value("Dustrova", *before);
        else
            platform::delete_run_value("Dustrova");
    });
    chrome::set_startup(true);
    EXPECT_TRUE(chrome::startup_enabled());
    // Reads through the platform layer rather than startup_enabled(), so the exact text is
    // compared; a missing value would not match either.
    EXPECT_EQ(platform::read_run_value("Dustrova"), chrome::quoted(platform::executable_path()) + " --tray");
    // A value as written before the argument existed still reads as on.
    platform::write_run_value("Dustrova", chrome::quoted(platform::executable_path()));
    EXPECT_TRUE(chrome::startup_enabled());
    chrome::set_startup(false);
    EXPECT_FALSE(chrome::startup_enabled());
    // Confirms the removal in the registry itself, not only through the answer of
    // startup_enabled().
    EXPECT_FALSE(platform::run_value_exists("Dustrova"));
}
