// The window tells the truth: the last value asked for is the one shown, each row says where it looks and
// why it may find nothing, and the bar moves within a long clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include <QLabel>
#include <QPushButton>

#include "appearance.h"
#include "fixture.h"
#include "log_view.h"
#include "palette.h"
#include "place_text.h"
#include "progress_bar.h"
#include "row_outcome.h"
#include "rows.h"
#include "size_text.h"
#include "support.h"

using namespace ui;
using namespace std::chrono_literals;

namespace {

QString size_text(std::int64_t bytes) {
    return QString::fromStdString(junk::human_size(static_cast<double>(bytes)));
}

} // namespace

class Truth : public WindowTest {};

TEST_F(Truth, UncheckingARowWhileTheScansTotalCountsUpShowsTheNewTotalAndKeepsIt) {
    // Files written out, not sparse: what they hold is what they count.
    fixture::write_file(fixture::user_temp() / "a.tmp", 40000);
    fixture::write_file(fixture::windows_temp() / "b.tmp", 20000);
    fixture::write_file(fixture::recent() / "c.lnk", 30000);
    open();
    run_to_end(window->scan_btn);
    // The total now counts up to 90,000 bytes for 420 ms; the row is cleared well within that.
    ASSERT_NE(window->total_value->text(), size_text(90000));
    probe().check("recent")->click();
    EXPECT_EQ(window->total_value->text(), size_text(60000));
    ASSERT_TRUE(settle()); // the superseded count-up would have written its last frames by now
    EXPECT_EQ(window->total_value->text(), size_text(60000));
    EXPECT_EQ(text_colour(window->total_value), RED);
    EXPECT_EQ(window->value_labels.at("recent")->text(), size_text(30000));
    EXPECT_EQ(text_colour(window->value_labels.at("recent")), DIM);
}

TEST_F(Truth, TheLastValueAskedOfALabelOrTheBarIsTheOneShown) {
    open();
    QLabel* total = window->total_value;
    QLabel* row = window->value_labels.at("prefetch");
    ui::ProgressBar* bar = window->progress;
    struct Case {
        const char* name;
        std::function<void()> ask;
        std::function<bool()> shown;
    };
    const Case cases[] = {
        {"a count-up, then the total written directly",
         [&] {
             probe().update_total(5000000, true);
             probe().update_total(1536, false);
         },
         [&] { return total->text() == "1.5 KB"; }},
        {"a count-up, then a newer, smaller one",
         [&] {
             probe().update_total(5000000, true);
             probe().update_total(3072, true);
         },
         [&] { return total->text() == size_text(3072); }},
        {"a row's count-up, then its size written directly",
         [&] {
             probe().update_value("prefetch", 5000000, true);
             probe().update_value("prefetch", 2048, false);
         },
         [&] { return row->text() == size_text(2048) && text_colour(row) == TEAL; }},
        {"the bar gliding up, then set lower",
         [&] {
             probe().set_progress(0.0);
             probe().animate_progress(1.0);
             probe().set_progress(0.25);
         },
         [&] { return bar->value() == 0.25; }},
        {"the bar gliding up, then gliding down",
         [&] {
             probe().set_progress(0.0);
             probe().animate_progress(1.0);
             probe().animate_progress(0.5);
         },
         [&] { return bar->value() == 0.5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.ask();
        ASSERT_TRUE(wait_until(c.shown, 20000));
        ASSERT_TRUE(settle()); // every chain asked before has run out
        EXPECT_TRUE(c.shown());
    }
}

TEST(PlaceTooltip, SaysWhyARowMayFindNothingByWhichRuleThenItsFolders) {
    struct Case {
        junk::RowState state;
        std::string_view rule;
        std::string rule_folder;
        std::vector<std::string> folders;
        std::string_view shared_with;
        const char* expected;
    };
    using junk::RowState;
    namespace rule = junk::rule;
    const Case cases[] = {
        {RowState::found, {}, {}, {"/tmp/x"}, {}, "/tmp/x"},
        {RowState::found, {}, {}, {"C:\\Windows\\Temp", "D:\\Temp"}, {}, "C:\\Windows\\Temp\nD:\\Temp"},
        {RowState::found, {}, {}, {}, {}, ""},
        {RowState::missing,
         rule::ABSENT,
         "/nowhere/temp",
         {"/nowhere/temp"},
         {},
         "Lokasi tidak ditemukan\nSebab: folder tidak ada (/nowhere/temp)\n/nowhere/temp"},
        {RowState::missing,
         rule::UNSET,
         {},
         {},
         {},
         "Lokasi tidak ditemukan\nSebab: tidak ada variabel lingkungan yang menunjuknya"},
        {RowState::refused,
         rule::SYSTEM_TREE,
         "/",
         {"/var/log"},
         {},
         "Lokasi tidak aman, dilewati\nSebab: di dalam folder sistem (/)\n/var/log"},
        {RowState::refused,
         rule::PROTECTED,
         "/etc",
         {"/etc"},
         {},
         "Lokasi tidak aman, dilewati\nSebab: folder yang dilindungi (/etc)\n/etc"},
        {RowState::shared,
         rule::SHARED,
         "/tmp/x",
         {"/tmp/x"},
         "User Temp",
         "Sama dengan User Temp\nSebab: folder yang sama dengan baris lain (/tmp/x)\n/tmp/x"},
        {RowState::moved,
         rule::MOVED,
         "/tmp/x",
         {"/tmp/x"},
         {},
         "Lokasi berubah sejak program dimulai, dilewati\nSebab: berubah sejak program dimulai (/tmp/x)\n/tmp/x"},
        {RowState::failed, rule::FAILED, "/tmp/x", {"/tmp/x"}, {}, "Gagal\nSebab: gagal dibaca (/tmp/x)\n/tmp/x"},
        {RowState::found, {}, {}, {"/tmp/åäö €"}, {}, "/tmp/åäö €"},
    };
    for (const Case& c : cases) {
        junk::RowOutcome outcome;
        outcome.state = c.state;
        outcome.rule = c.rule;
        outcome.rule_folder = c.rule_folder;
        outcome.folders = c.folders;
        outcome.shared_with = c.shared_with;
        EXPECT_EQ(place_tooltip(outcome), QString::fromUtf8(c.expected)) << c.expected;
    }
}

TEST_F(Truth, EachRowsNameCarriesItsPlaceAsATooltip) {
    open();
    for (const auto& item : junk::rows()) {
        SCOPED_TRACE(item.key);
        EXPECT_EQ(window->name_labels.at(std::string(item.key))->toolTip(),
                  place_tooltip(junk::outcome_at_start(item)));
    }
    EXPECT_EQ(window->name_labels.at("user_temp")->toolTip(), QString::fromStdString(fixture::user_temp().string()));
}

namespace {

// A clean that reports what it has freed ten times over 0.5 s, up to 1,000,000 bytes.
std::int64_t slow_clean(const junk::Progress& progress) {
    for (int k = 1; k <= 10; ++k) {
        std::this_thread::sleep_for(50ms);
        progress(k * 100000);
    }
    return 1000000;
}

// The bar as the UI thread last saw it, for a clean that keeps pace with what the window shows, and where
// the first row's stretch of the bar ends.
std::atomic<double> g_bar_seen{0.0};
std::atomic<double> g_first_end{1.0};

// Reports like `slow_clean`, but after each report waits (up to 10 s) until the UI thread has seen the bar
// reach it, as the first row, scanned at 1,000,000 bytes: on a busy machine the window may lag
// the clean by much more than a report's 50 ms, and every report must still be seen on its way.
std::int64_t paced_clean(const junk::Progress& progress) {
    for (int k = 1; k <= 10; ++k) {
        std::this_thread::sleep_for(50ms);
        progress(k * 100000);
        const double target = k / 10.0 * g_first_end.load() - 1e-9;
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (g_bar_seen.load() < target && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(2ms);
    }
    return 1000000;
}

// A clean that reports as fast as it can for 0.3 s, one byte freed for each microsecond gone by.
std::int64_t chatty_clean(const junk::Progress& progress) {
    const auto start = std::chrono::steady_clock::now();
    std::int64_t freed = 0;
    while (freed < 300000) {
        freed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        progress(freed);
    }
    return freed;
}

// The one road's stand-in for a row: the paced clean `CLEAN`, reporting through the run's progress.
template <std::int64_t (*CLEAN)(const junk::Progress&)>
junk::RowOutcome faked(const junk::Row& row, const junk::RowRun& run) {
    junk::RowOutcome outcome;
    outcome.key = row.key;
    outcome.bytes = CLEAN(run.progress);
    return outcome;
}

template <std::int64_t (*CLEAN)(const junk::Progress&)> DustrovaProbe::FakeRow fake(const char* key) {
    return {junk::row_of(key), faked<CLEAN>};
}

} // namespace

TEST_F(Truth, DuringACleanTheBarFollowsTheBytesFreedWithinEachRowNeverBackNorPastItsEnd) {
    open();
    probe().set_run_pause(60ms);
    g_bar_seen = 0.0;
    // Three rows after a scan: one that frees what it was scanned at, one that frees twice that (capped at its
    // end), and one scanned at 0 (its small share waits for its end).
    const std::vector<BarSpan> spans = probe().clean_with({{fake<paced_clean>("user_temp"), 1000000},
                                                           {fake<slow_clean>("win_temp"), 500000},
                                                           {fake<slow_clean>("prefetch"), 0}});
    ASSERT_EQ(spans.size(), 3u);
    g_first_end = spans[0].end;
    struct Seen {
        QString status;
        bool row_done; // the row's size was set to 0: its clean has returned
        double value;
    };
    std::vector<Seen> seen;
    ASSERT_TRUE(wait_until(
        [&] {
            const QString status = window->status_label->text();
            const char* key = status.startsWith("Membersihkan 1/3")   ? "user_temp"
                              : status.startsWith("Membersihkan 2/3") ? "win_temp"
                                                                      : "prefetch";
            seen.push_back({status, window->value_labels.at(key)->text() != "—", window->progress->value()});
            g_bar_seen = window->progress->value();
            return !probe().busy();
        },
        120000));
    ASSERT_TRUE(wait_until([this] { return window->progress->value() == 1.0; }));

    double last = 0;
    int within_first = 0;
    for (const Seen& s : seen) {
        EXPECT_GE(s.value, last) << "the bar went back";
        last = s.value;
        if (s.row_done)
            continue;
        if (s.status.startsWith("Membersihkan 1/3")) {
            EXPECT_LE(s.value, spans[0].end + 1e-9);
            within_first += s.value > 0.05 && s.value < spans[0].end - 0.05;
        } else if (s.status.startsWith("Membersihkan 2/3")) {
            EXPECT_LE(s.value, spans[1].end + 1e-9) << "a row freeing more than it was scanned at stops at its end";
        } else if (s.status.startsWith("Membersihkan 3/3")) {
            EXPECT_LE(s.value, spans[1].end + 1e-9) << "a row scanned at 0 does not move the bar until its end";
        }
    }
    EXPECT_GE(within_first, 3) << "the bar moved within the first row";
    EXPECT_EQ(window->status_label->text(), "✓ 2.9 MB berhasil dibebaskan");
}

namespace {

// Presses BERSIHKAN and waits for the clean's end; the lowest and highest targets of the bar seen while the
// second row's status showed (the end of the first row's stretch while the second is cleaned, if the window
// sees that, then the end of its own during the pause after it), and whether the bar ever went back.
struct SecondRow {
    double low = 2;
    double high = -1;
    bool went_back = false;
};

} // namespace

namespace {

// The clock a row's reports are throttled by, moved on by the test alone.
std::atomic<int> g_ticks{0};
std::chrono::steady_clock::time_point ticked_clock() {
    return std::chrono::steady_clock::time_point(g_ticks.load() * std::chrono::milliseconds(100));
}

} // namespace

// Without a scan's figures, every report of a row's walk raises the bar's target within the row's step and
// tells the bytes in the status; with them, the bar follows the row's figure.
TEST_F(Truth, EveryReportOfARowsWalkMovesTheBarAndTheStatusWithOrWithoutFigures) {
    open();
    constexpr std::int64_t MB = 1024 * 1024;
    struct Case {
        const char* name;
        bool by_figures;
        std::int64_t scanned;
    };
    const Case cases[] = {{"no scan", false, 0}, {"after a scan", true, 400 * MB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe().set_progress(0.0);
        const BarSpan span{0.25, 0.5};
        const QString status = QStringLiteral("Membersihkan 2/4: Windows Temp…");
        auto reports = probe().clean_progress({span, c.by_figures, c.scanned, status}, ticked_clock);
        double last = 0.0;
        for (const std::int64_t freed : {10 * MB, 60 * MB, 200 * MB, 390 * MB}) {
            g_ticks += 1;
            reports->progress()(freed);
            const QString told = status + " " + QString::fromStdString(junk::human_size(double(freed)));
            ASSERT_TRUE(wait_until([&] { return window->status_label->text() == told; })) << freed;
            ASSERT_TRUE(wait_until([&] { return probe().progress_target() > last; })) << freed;
            last = probe().progress_target();
            EXPECT_GT(last, span.start);
            EXPECT_LT(last, span.end) << "the row's step ends only when the row does";
        }
    }
}

namespace {

// A row's clean that left files behind: two in use, one read-only.
junk::RowOutcome clean_that_kept(const junk::Row& row, const junk::RowRun&) {
    junk::RowOutcome outcome;
    outcome.key = row.key;
    outcome.bytes = 300 * 1024 * 1024;
    outcome.files = 120;
    outcome.in_use = {2, 6 * 1024 * 1024};
    outcome.read_only = {1, 2 * 1024 * 1024};
    outcome.kept = {3, 8 * 1024 * 1024};
    return outcome;
}

} // namespace

// After a clean a row shows what stayed, in its tier's colour, and the log, the closing line and the status
// say how much stayed and why.
TEST_F(Truth, WhatACleanLeftIsShownOnItsRowAndToldWithItsReasons) {
    open();
    probe().clean_with({{{junk::row_of("user_temp"), clean_that_kept}, 300 * 1024 * 1024}});
    ASSERT_TRUE(wait_until([&] { return !probe().busy(); }, 30000));
    EXPECT_EQ(window->value_labels.at("user_temp")->text(), "8.0 MB");
    QStringList lines;
    for (int i = 0; i < window->log->line_count(); ++i)
        lines << window->log->line_text(i);
    const int result = static_cast<int>(lines.indexOf("→ 300.0 MB dibersihkan"));
    ASSERT_GE(result, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.value(result + 1), "  2 file tetap (6.0 MB): sedang dipakai");
    EXPECT_EQ(window->log->line_colour(result + 1), ui::LOG_GRAY);
    EXPECT_EQ(lines.value(result + 2), "  1 file tetap (2.0 MB): hanya-baca");
    EXPECT_EQ(lines.last(), "✓ Pembersihan selesai. 300.0 MB dibebaskan, 8.0 MB tetap.");
    EXPECT_EQ(window->status_label->text(), "✓ 300.0 MB berhasil dibebaskan, 8.0 MB tetap");
}

class CleanWeights : public WindowTest {
protected:
    SecondRow clean_watching_the_second_row(int rows) {
        SecondRow seen;
        double last = 0;
        press(window->clean_btn);
        const QString second = QStringLiteral("Membersihkan 2/%1").arg(rows);
        EXPECT_TRUE(wait_until(
            [&] {
                const double value = window->progress->value();
                seen.went_back |= value < last - 1e-9;
                last = value;
                if (window->status_label->text().startsWith(second)) {
                    seen.low = std::min(seen.low, probe().progress_target());
                    seen.high = std::max(seen.high, probe().progress_target());
                }
                return !probe().busy();
            },
            120000));
        EXPECT_TRUE(wait_until([this] { return window->progress->value() == 1.0; }));
        EXPECT_GE(seen.high, 0) << "the second row's status was seen";
        return seen;
    }
};

TEST_F(CleanWeights, AfterAScanEachRowTakesThePartOfTheBarItsBytesWeigh) {
    // One row holds nearly everything; the others a little or nothing.
    fixture::write_file(fixture::user_temp() / "big.tmp", 60'000'000);
    fixture::write_file(fixture::windows_temp() / "small.tmp", 40'000);
    fixture::write_file(fixture::recent() / "a.lnk", 4'000);
    open();
    // Long enough that the window sees each row's status on its own, even on a busy machine.
    probe().set_run_pause(400ms);
    run_to_end(window->scan_btn);
    const int rows = 6; // every row but the unchecked Recycle Bin

    const SecondRow first = clean_watching_the_second_row(rows);
    EXPECT_GT(first.low, 0.9) << "User Temp held nearly all the bytes: the bar was past 90 % when it was done";
    EXPECT_LT(first.high, 0.97) << "the rows after it keep a share each";
    EXPECT_FALSE(first.went_back);

    // A second BERSIHKAN: every row now measures 0 as the first one left them, so the steps weigh alike again.
    fixture::write_file(fixture::user_temp() / "new.tmp", 40'000);
    const SecondRow again = clean_watching_the_second_row(rows);
    EXPECT_GE(again.low, 1.0 / rows - 1e-9);
    EXPECT_NEAR(again.high, 2.0 / rows, 1e-9);
}

TEST_F(CleanWeights, WithoutAScanTheStepsWeighAlike) {
    fixture::write_file(fixture::user_temp() / "big.tmp", 60'000'000);
    open();
    probe().set_run_pause(400ms);
    const SecondRow seen = clean_watching_the_second_row(6);
    EXPECT_GE(seen.low, 1.0 / 6 - 1e-9);
    EXPECT_NEAR(seen.high, 2.0 / 6, 1e-9);
    EXPECT_FALSE(seen.went_back);
}

TEST_F(Truth, AChattyCleanReachesTheUiThreadOnlyAFewTimesASecond) {
    open();
    const std::uint64_t before = probe().writes_of(window->progress);
    // Unthrottled, every thousandth of the way would be a post of its own.
    probe().clean_with({{fake<chatty_clean>("user_temp"), 300000}});
    ASSERT_TRUE(wait_until([this] { return !probe().busy(); }));
    const std::uint64_t writes = probe().writes_of(window->progress) - before;
    // The reset to 0, the end of the row, and at most one move per 40 ms in between.
    EXPECT_GE(writes, 3u);
    EXPECT_LE(writes, 2u + 300 / 40 + 2) << writes << " writes";
}
