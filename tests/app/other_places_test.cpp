// The card of the other places, over a table of its own: the summary card's rows and, on the other card,
// two rows with boxes and one only shown. The "Tempat Lain" row totals the other card's checked rows,
// opens and closes its card as the settings card does, and a run takes every row it names: a scan every
// row, a clean only checked ones and never the row only shown. Its own program, since the table in force
// is set before the locations are worked out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtGlobal>

#include "appearance.h"
#include "chrome/caption_button.h"
#include "chrome/geometry.h"
#include "chrome/other_places_overlay.h"
#include "fixture.h"
#include "log_view.h"
#include "offscreen_screen.h"
#include "palette.h"
#include "platform.h"
#include "progress_bar.h"
#include "rows.h"
#include "size_text.h"
#include "startup.h"
#include "support.h"
#include "window_tests_main.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t MiB = 1024 * 1024;

// The program's summary rows, then the other card: two places with boxes and one only shown.
std::vector<junk::Row> make_table() {
    std::vector<junk::Row> table;
    for (const junk::Row& row : junk::ROWS)
        if (row.card == junk::RowCard::summary && !row.shown_only)
            table.push_back(row);
    table.push_back({.key = "other_cache",
                     .id = "other-cache",
                     .label = "Other Cache",
                     .folders = {{{junk::FolderBase::local_appdata, {"OtherCache"}, junk::RowOwner::user, false}}},
                     .checked_at_start = false,
                     .glyph = "browser",
                     .description = "Cache uji — bukan kata sandi",
                     .card = junk::RowCard::other});
    table.push_back({.key = "other_dumps",
                     .id = "other-dumps",
                     .label = "Other Dumps",
                     .folders = {{{junk::FolderBase::local_appdata, {"OtherDumps"}, junk::RowOwner::user, false}}},
                     .checked_at_start = false,
                     .glyph = "report",
                     .description = "Laporan uji",
                     .card = junk::RowCard::other});
    table.push_back({.key = "old_install",
                     .id = "old-install",
                     .label = "Old Install",
                     .folders = {{{junk::FolderBase::local_appdata, {"OldInstall"}, junk::RowOwner::user, false}}},
                     .checked_at_start = false,
                     .glyph = "windows-old",
                     .description = "Instalasi uji, dihapus oleh Windows",
                     .card = junk::RowCard::other,
                     .shown_only = true});
    return table;
}

const std::vector<junk::Row> TABLE = make_table();

fs::path local(const char* name) {
    return fixture::root() / "local" / name;
}

QString size_of(std::int64_t bytes) {
    return QString::fromStdString(junk::human_size(static_cast<double>(bytes)));
}

QStringList log_lines(const Dustrova& window) {
    QStringList lines;
    for (int i = 0; i < window.log->line_count(); ++i)
        lines << window.log->line_text(i);
    return lines;
}

class OtherPlaces : public WindowTest {
protected:
    QCheckBox* box(const char* key) { return probe().check(key); }
    QWidget* focused() const { return QApplication::focusWidget(); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = focused() != nullptr ? focused() : window.data();
        QTest::keyClick(target, k, modifiers);
    }
    // Waits for a count-up to end on `text`; what it shows when it gives up.
    static QString settled(const QLabel* label, const QString& text) {
        wait_until([&] { return label->text() == text; });
        return label->text();
    }
    bool card_open() const { return window->other_overlay != nullptr && window->other_overlay->isVisible(); }
    // Ticks a box of the other card as a user does: through its card.
    void tick(const char* key) {
        if (!card_open())
            press(window->other_btn);
        QTest::mouseClick(box(key), Qt::LeftButton, {}, box(key)->rect().center());
    }
};

TEST_F(OtherPlaces, TheSummaryKeepsItsRowsAndTheOtherPlacesAreOnTheirCard) {
    open();
    std::size_t summary = 0;
    for (const junk::Row& row : TABLE) {
        SCOPED_TRACE(std::string(row.key));
        QLabel* name = window->name_labels.at(std::string(row.key));
        const bool on_card = window->other_overlay->isAncestorOf(name);
        EXPECT_EQ(on_card, row.card == junk::RowCard::other);
        summary += on_card ? 0 : 1;
        if (on_card) {
            EXPECT_EQ(window->description_labels.at(std::string(row.key))->text(),
                      QString::fromUtf8(row.description.data(), qsizetype(row.description.size())));
            EXPECT_EQ(window->icon_labels.count(std::string(row.key)) + window->dot_labels.count(std::string(row.key)),
                      1u);
        }
    }
    EXPECT_EQ(summary, 7u);
    ASSERT_NE(window->other_btn, nullptr);
    EXPECT_EQ(window->other_value->text(), "—");
    EXPECT_FALSE(window->other_overlay->isVisible());
    // The row only shown has no box; the others start unchecked, whatever was ticked in an earlier window.
    EXPECT_EQ(window->findChildren<QCheckBox*>().size(), 9);
    EXPECT_THROW(box("old_install"), std::out_of_range);
    EXPECT_FALSE(box("other_cache")->isChecked());
    EXPECT_FALSE(box("other_dumps")->isChecked());
    EXPECT_EQ(window->cleanup_buttons.size(), 1u);
    EXPECT_EQ(window->cleanup_buttons.count("old_install"), 1u);
    // The eighth row comes after the last summary row in the keyboard's order, before SCAN.
    QWidget* after_recent = box("recent")->nextInFocusChain();
    while (after_recent != nullptr && !(after_recent->focusPolicy() & Qt::TabFocus))
        after_recent = after_recent->nextInFocusChain();
    EXPECT_EQ(after_recent, window->other_btn);

    // Whole: the fixed size, the log still at least its few lines high, the card inside the window.
    // 560 × 778 wherever the work area holds it; a lower one (Wine's 1024 × 768 desktop) takes the log's height.
    EXPECT_EQ(window->size(),
              QSize(Dustrova::WIDTH, std::min(Dustrova::HEIGHT, chrome::work_area(window.data()).height)));
    EXPECT_GE(window->log->height(), window->log->height_for_lines(Dustrova::LOG_MIN_LINES));
    EXPECT_LE(window->layout()->minimumSize().height(), Dustrova::HEIGHT);
    const QRect log_area(window->log->mapTo(window.data(), QPoint()), window->log->size());
    EXPECT_TRUE(window->rect().contains(log_area)) << "the log ends inside the window";
    press(window->other_btn);
    ASSERT_TRUE(card_open());
    const QRect card(window->other_overlay->card()->mapTo(window.data(), QPoint()),
                     window->other_overlay->card()->size());
    EXPECT_TRUE(window->rect().contains(card)) << "the card fits the window";
    for (QWidget* control : window->other_overlay->focus_chain())
        EXPECT_TRUE(card.contains(QRect(control->mapTo(window.data(), QPoint()), control->size())));
}

TEST_F(OtherPlaces, TempatLainTotalsTheCheckedRowsOfItsCardAndTotalSampahCountsBothCards) {
    fixture::write_file(fixture::user_temp() / "a.tmp", 4000);
    fixture::write_file(local("OtherCache") / "Cache_Data" / "f_000001", 3000);
    fixture::write_file(local("OtherDumps") / "crash.dmp", 25 * MiB);
    fixture::write_file(local("OldInstall") / "Windows" / "big.bin", 300 * MiB);
    open();
    run_to_end(window->scan_btn);

    // A scan fills the card's sizes, the row only shown included.
    EXPECT_EQ(settled(window->value_labels.at("other_cache"), size_of(3000)), size_of(3000));
    EXPECT_EQ(settled(window->value_labels.at("other_dumps"), size_of(25 * MiB)), size_of(25 * MiB));
    EXPECT_EQ(settled(window->value_labels.at("old_install"), size_of(300 * MiB)), size_of(300 * MiB));
    EXPECT_EQ(ui::text_colour(window->value_labels.at("old_install")), ui::ORANGE) << "tier colour as any row";
    EXPECT_EQ(window->other_value->text(), "0 B") << "nothing checked on the card";
    EXPECT_EQ(settled(window->total_value, size_of(4000)), size_of(4000)) << "the summary card's checked rows";

    const struct {
        const char* tick;
        std::int64_t other;
        const char* colour;
    } steps[] = {
        {"other_cache", 3000, ui::TEAL},
        {"other_dumps", 3000 + 25 * MiB, ui::YELLOW},
        {"other_cache", 25 * MiB, ui::YELLOW},
        {"other_dumps", 0, ui::EMPTY},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.tick);
        tick(step.tick);
        EXPECT_EQ(window->other_value->text(), size_of(step.other));
        EXPECT_EQ(ui::text_colour(window->other_value), step.colour);
        EXPECT_EQ(window->other_btn->accessibleDescription(), size_of(step.other));
        // The row only shown is in neither total.
        EXPECT_EQ(window->total_value->text(), size_of(4000 + step.other));
        EXPECT_EQ(probe().checked_total(), 4000 + step.other);
    }
}

TEST_F(OtherPlaces, TheCardOpensAndClosesAsTheSettingsCardDoes) {
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    chrome::OtherPlacesOverlay* card = window->other_overlay;
    // Its row, its close button and "Tutup" all toggle the one card, which covers the whole window.
    for (QWidget* closer : {static_cast<QWidget*>(card->close_button()), static_cast<QWidget*>(card->done_button())}) {
        press(window->other_btn);
        ASSERT_TRUE(card_open());
        EXPECT_EQ(card->geometry(), window->rect());
        EXPECT_EQ(window->childAt(window->settings_btn->mapTo(window.data(), QPoint(4, 4))), card)
            << "the title bar is covered too";
        press(closer);
        EXPECT_FALSE(card_open());
    }

    // By the keyboard: the row from SCAN backwards, Space opens it with the focus on its first box, Tab goes
    // round the card's controls only, and Esc closes it with the focus back on the row.
    window->scan_btn->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), window->other_btn);
    key(Qt::Key_Space);
    ASSERT_TRUE(card_open());
    EXPECT_EQ(focused(), box("other_cache"));
    const std::vector<QWidget*> round{box("other_dumps"), window->cleanup_buttons.at("old_install"),
                                      card->done_button(), card->close_button(), box("other_cache")};
    for (QWidget* expected : round) {
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), expected);
    }
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), card->close_button());
    key(Qt::Key_Escape);
    EXPECT_FALSE(card_open());
    EXPECT_EQ(focused(), window->other_btn) << "back where the card was opened";
    key(Qt::Key_Escape);
    EXPECT_FALSE(card_open());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(OtherPlaces, AScanTakesEveryRowAndACleanOnlyTheCheckedRowsOfBothCards) {
    fixture::write_file(fixture::user_temp() / "a.tmp", 4000);
    fixture::write_file(local("OtherCache") / "f_000001", 3000);
    fixture::write_file(local("OtherDumps") / "crash.dmp", 5000);
    fixture::write_file(local("OldInstall") / "big.bin", 7000);
    open();
    run_to_end(window->scan_btn);
    QStringList lines = log_lines(*window);
    qsizetype at = 0;
    for (const junk::Row& row : TABLE) {
        const QString step = QStringLiteral("Scan: %1...").arg(QString::fromUtf8(row.label.data(), row.label.size()));
        const qsizetype next = lines.indexOf(step, at);
        EXPECT_GE(next, at) << step.toStdString() << " in table order";
        at = std::max(next, at);
    }
    EXPECT_EQ(lines.last(), QStringLiteral("✓ Scan selesai. Total: %1").arg(size_of(4000)));

    tick("other_cache");
    key(Qt::Key_Escape);
    ASSERT_FALSE(card_open());
    // Only the summary card's Recycle Bin is unchecked there; off Windows it has nothing to empty.
    run_to_end(window->clean_btn);
    lines = log_lines(*window);
    EXPECT_TRUE(lines.contains("Membersihkan: User Temp...")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Membersihkan: Other Cache..."));
    EXPECT_FALSE(lines.contains("Membersihkan: Other Dumps...")) << "unchecked";
    EXPECT_FALSE(lines.contains("Membersihkan: Old Install...")) << "only shown, never emptied";
    EXPECT_FALSE(fs::exists(fixture::user_temp() / "a.tmp"));
    EXPECT_FALSE(fs::exists(local("OtherCache") / "f_000001"));
    EXPECT_TRUE(fs::exists(local("OtherDumps") / "crash.dmp"));
    EXPECT_TRUE(fs::exists(local("OldInstall") / "big.bin"));
    EXPECT_EQ(lines.last(), QStringLiteral("✓ Pembersihan selesai. %1 dibebaskan.").arg(size_of(7000)))
        << lines.join('\n').toStdString();
    EXPECT_EQ(settled(window->value_labels.at("old_install"), size_of(7000)), size_of(7000)) << "the shown size stays";
    EXPECT_EQ(window->other_value->text(), "0 B");
    EXPECT_TRUE(wait_until([this] { return window->progress->value() == 1.0; })) << window->progress->value();
}

TEST_F(OtherPlaces, WithOnlyTheCardsRowsCheckedACleanRunsThemAlone) {
    fixture::write_file(local("OtherDumps") / "crash.dmp", 5000);
    fixture::write_file(local("OldInstall") / "big.bin", 7000);
    open();
    for (const junk::Row& row : TABLE)
        if (row.card == junk::RowCard::summary)
            box(std::string(row.key).c_str())->setChecked(false);
    press(window->clean_btn);
    EXPECT_EQ(window->status_label->text(), "Tidak ada kategori dipilih.") << "the row only shown is no choice";
    EXPECT_FALSE(probe().busy());
    tick("other_dumps");
    run_to_end(window->clean_btn);
    const QStringList lines = log_lines(*window);
    EXPECT_EQ(lines.filter(QStringLiteral("Membersihkan: ")).size(), 1) << lines.join('\n').toStdString();
    EXPECT_FALSE(fs::exists(local("OtherDumps") / "crash.dmp"));
    EXPECT_TRUE(fs::exists(local("OldInstall") / "big.bin"));
}

// Windows' own page removes a previous installation; the button only asks the shell for it. Wine has no
// such page, so what is checked is the request that reaches the shell.
TEST_F(OtherPlaces, TheButtonAsksWindowsForItsOwnCleanupPage) {
    open();
    std::vector<platform::ShellRequest> sent;
    bool answer = true;
    platform::set_shell_request_sender([&](const platform::ShellRequest& request) {
        sent.push_back(request);
        return answer;
    });
    press(window->other_btn);
    QPushButton* button = window->cleanup_buttons.at("old_install");
    press(button);
    ASSERT_EQ(sent.size(), 1u);
    const platform::ShellRequest expected = platform::previous_installation_cleanup_request();
    EXPECT_EQ(sent[0].verb, expected.verb);
    EXPECT_EQ(sent[0].target, expected.target);
    EXPECT_EQ(sent[0].target, "ms-settings:storagesense");
    EXPECT_FALSE(log_lines(*window).join('\n').contains("tidak dapat dibuka"));
    // A shell that refuses is told in the log, never as a dialog.
    answer = false;
    press(button);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(log_lines(*window).last(), "→ Pengaturan Windows tidak dapat dibuka");
    platform::set_shell_request_sender({});
    EXPECT_TRUE(fs::exists(local("OldInstall"))) << "nothing removed by Dustrova itself";
}

TEST_F(OtherPlaces, EveryControlOfTheCardIsNamed) {
    open();
    press(window->other_btn);
    ASSERT_TRUE(card_open());
    std::vector<QString> names;
    for (QWidget* control : window->other_overlay->focus_chain()) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(node, nullptr);
        names.push_back(node->text(QAccessible::Name));
    }
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Tutup tempat lain"), QStringLiteral("Other Cache"),
                                           QStringLiteral("Other Dumps"),
                                           QStringLiteral("Hapus Old Install lewat Pengaturan Windows"),
                                           QStringLiteral("Tutup")}));
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(window->other_btn);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("Tempat Lain"));
    EXPECT_EQ(row->text(QAccessible::Description), QStringLiteral("belum diukur"));
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(window->value_labels.at("old_install"));
    EXPECT_EQ(shown->text(QAccessible::Name), QStringLiteral("Old Install"));
}

} // namespace

int main(int argc, char** argv) {
    return run_window_tests(argc, argv, TABLE);
}
