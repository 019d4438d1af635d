// Scan and clean runs over the fixture folders, the busy rule, and closing while a run goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include <QLabel>
#include <QPushButton>

#include "appearance.h"
#include "fixture.h"
#include "log_view.h"
#include "palette.h"
#include "progress_bar.h"
#include "row_outcome.h"
#include "rows.h"
#include "size_text.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace ui;

namespace {

QString size_text(std::int64_t bytes) {
    return QString::fromStdString(junk::human_size(static_cast<double>(bytes)));
}

// A log line as it should appear; the colour is one of the palette constants.
struct Line {
    QString text;
    const char* colour;
};

// One category per tier, a boundary or two, a file that only looks like a thumbnail cache.
constexpr std::int64_t USER_TEMP = 1536;     // low
// 25 × 1024 × 1024 bytes, between the limits of 20 and 200 MB.
constexpr std::int64_t WIN_TEMP = 26214400;  // medium
constexpr std::int64_t PREFETCH = 209715200; // high, on the boundary
constexpr std::int64_t THUMB = 4096;         // low
constexpr std::int64_t RECENT = 20971520;    // medium, on the boundary

// Fills the fixture folders for a run. The update cache and the recycle bin get nothing, so the
// runs also meet categories of 0 bytes.
void populate() {
    fixture::write_file(fixture::user_temp() / "a.bin", 1000);
    // The other 536 bytes of user_temp lie two folders down, so the expected 1536 is reached only
    // if subfolders are measured as well.
    fixture::write_file(fixture::user_temp() / "sub" / "deep" / "b.bin", USER_TEMP - 1000);
    fixture::write_file(fixture::windows_temp() / "w.tmp", WIN_TEMP);
    fixture::write_file(fixture::prefetch() / "APP.EXE-1234.pf", PREFETCH);
    fixture::age(fixture::prefetch() / "APP.EXE-1234.pf", 30); // a trace Windows no longer uses
    fixture::write_file(fixture::explorer() / "thumbcache_32.db", THUMB);
    // This file must be neither counted nor deleted: the thumbnail row has to show 4096 bytes, not
    // 5095.
    fixture::write_file(fixture::explorer() / "iconcache_32.db", 999);
    fixture::write_file(fixture::recent() / "note.lnk", RECENT);
}

// Compares the whole log, text and colour. The ASSERT on the count leaves only this helper, not
// the calling test, and keeps the loop from reading lines that do not exist; its message prints
// the log as shown.
void expect_log(const ui::LogView* log, const std::vector<Line>& lines) {
    QStringList shown;
    for (int i = 0; i < log->line_count(); ++i)
        shown << log->line_text(i);
    ASSERT_EQ(log->line_count(), static_cast<int>(lines.size())) << shown.join(u'\n').toStdString();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int at = static_cast<int>(i);
        EXPECT_EQ(log->line_text(at), lines[i].text) << "line " << i;
        EXPECT_EQ(log->line_colour(at), lines[i].colour) << "line " << i;
    }
}

// The lead goes into the pattern unescaped, so it must hold no regex characters. regex_match
// requires the whole line to fit, so nothing may follow the seconds.
bool is_clock_line(const QString& line, const char* lead) {
    const std::regex pattern(std::string(lead) + "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
    return std::regex_match(line.toStdString(), pattern);
}

// Takes a position in the row table, the order in which runs report.
QString label_of(std::size_t i) {
    const auto label = junk::rows()[i].label;
    return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

} // namespace

class Runs : public WindowTest {};

TEST_F(Runs, ScanShowsEverySizeInItsTierTheLogAndTheCheckedTotal) {
    populate();
    open();
    probe().check("recent")->click(); // measured and shown, but left out of the total
    // A bar moved off zero first makes the reset to 0.0 checked below mean something.
    probe().set_progress(0.6);

    window->scan_btn->click();
    // These checks follow the click without a turn of the event loop, so nothing the worker posts
    // has been drawn yet. They show what the press does by itself: new button text, empty log, bar
    // at zero.
    EXPECT_EQ(window->scan_btn->text(), "MEMINDAI…");
    EXPECT_EQ(window->clean_btn->text(), "BERSIHKAN");
    EXPECT_EQ(window->log->line_count(), 0);
    EXPECT_EQ(window->progress->value(), 0.0);
    ASSERT_TRUE(wait_until([this] { return !probe().busy(); }));

    // 1536 + 26214400 + 209715200 + 4096 = 235935232 bytes, shown as 225.0 MB. The 20 MB of
    // "recent" are left out because its box was cleared.
    const std::int64_t total = USER_TEMP + WIN_TEMP + PREFETCH + THUMB;
    ASSERT_TRUE(wait_until([&] { return window->total_value->text() == size_text(total); }));
    EXPECT_EQ(text_colour(window->total_value), RED);

    struct Row {
        const char* key;
        std::int64_t size;
        const char* value;
        const char* dot;
        const char* name;
    };
    // The order must follow the row table, because the log check below pairs entry i here with
    // label_of(i).
    const Row rows[] = {
        {"user_temp", USER_TEMP, TEAL, DOT_GREEN, TEXT},  {"win_temp", WIN_TEMP, YELLOW, DOT_YELLOW, TEXT},
        {"prefetch", PREFETCH, ORANGE, DOT_ORANGE, TEXT}, {"wu_cache", 0, EMPTY, EMPTY, TEXT},
        {"thumb", THUMB, TEAL, DOT_GREEN, TEXT},          {"recycle", 0, DIM, DIM, TEXT_MUTED},
        {"recent", RECENT, DIM, DIM, TEXT_MUTED},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        // Sizes may still be counting up after the run has ended, so the final text is awaited
        // before colours are compared.
        ASSERT_TRUE(wait_until([&] { return window->value_labels.at(row.key)->text() == size_text(row.size); }));
        EXPECT_EQ(text_colour(window->value_labels.at(row.key)), row.value);
        EXPECT_EQ(text_colour(window->dot_labels.at(row.key)), row.dot);
        EXPECT_EQ(text_colour(window->name_labels.at(row.key)), row.name);
        EXPECT_EQ(probe().sizes().at(row.key), row.size);
    }

    // The summary card's rows over the fixture, line for line; then the other places card's rows, each its
    // step and what the one road says of it (which differs by system: their places exist only on Windows).
    std::vector<Line> expected{{window->log->line_text(0), LOG_CYAN}};
    // Two lines for each of the seven rows after the opening line make 15. The opening line is
    // copied from the log because it holds the time, and its form is checked separately below.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        expected.push_back({QStringLiteral("Scan: %1...").arg(label_of(i)), LOG_GRAY});
        expected.push_back({QStringLiteral("→ %1 ditemukan").arg(size_text(rows[i].size)), LOG_GREEN});
    }
    ASSERT_GE(window->log->line_count(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const int at = static_cast<int>(i);
        EXPECT_EQ(window->log->line_text(at), expected[i].text) << "line " << i;
        EXPECT_EQ(window->log->line_colour(at), expected[i].colour) << "line " << i;
    }
    int at = static_cast<int>(expected.size());
    for (std::size_t i = std::size(rows); i < junk::rows().size(); ++i) {
        SCOPED_TRACE(label_of(i).toStdString());
        ASSERT_LT(at, window->log->line_count());
        EXPECT_EQ(window->log->line_text(at), QStringLiteral("Scan: %1...").arg(label_of(i)));
        EXPECT_EQ(window->log->line_colour(at), LOG_GRAY);
        ++at;
        int told = 0;
        // The last line closes the scan, so the loop stops short of it; otherwise it would pass
        // for an outcome of the last row.
        for (; at < window->log->line_count() - 1 && !window->log->line_text(at).startsWith("Scan: "); ++at)
            ++told;
        EXPECT_GE(told, 1) << "each row's outcome is told";
    }
    // Arriving exactly at the last line shows that no further step follows the rows of the table.
    EXPECT_EQ(at, window->log->line_count() - 1);
    EXPECT_EQ(window->log->line_text(at), QStringLiteral("✓ Scan selesai. Total: %1").arg(size_text(total)));
    EXPECT_EQ(window->log->line_colour(at), LOG_DONE);
    EXPECT_TRUE(is_clock_line(window->log->line_text(0), "Scan dimulai: "));

    EXPECT_TRUE(is_clock_line(window->last_scan_label->text(), "Scan terakhir "));
    EXPECT_EQ(window->status_label->text(), "");
    EXPECT_EQ(text_colour(window->status_label), TEXT_MUTED);
    // The bar glides to its end and can get there after the run is over, hence the wait.
    ASSERT_TRUE(wait_until([this] { return window->progress->value() == 1.0; }));
    EXPECT_EQ(window->scan_btn->text(), "SCAN");
    // Measuring deletes nothing.
    std::uintmax_t left = 0;
    for (const auto& dir : {fixture::user_temp(), fixture::windows_temp(), fixture::prefetch(), fixture::wu_cache(),
                            fixture::explorer(), fixture::recent()})
        left += fixture::bytes_under(dir);
    // All bytes written are still there: the checked 235935232, the 20971520 of "recent" and the
    // 999 of the icon cache, 256907751 in all.
    EXPECT_EQ(left, static_cast<std::uintmax_t>(total + RECENT + 999));
}

TEST_F(Runs, CleanEmptiesTheCheckedCategoriesAndReportsTheBytesFreed) {
    populate();
    open();
    probe().check("recent")->click();

    // No scan comes first, so the clean has to find the sizes it reports by itself.
    window->clean_btn->click();
    EXPECT_EQ(window->clean_btn->text(), "MEMBERSIHKAN…");
    EXPECT_EQ(window->scan_btn->text(), "SCAN");
    ASSERT_TRUE(wait_until([this] { return !probe().busy(); }));

    const std::int64_t freed = USER_TEMP + WIN_TEMP + PREFETCH + THUMB;
    EXPECT_EQ(fixture::bytes_under(fixture::user_temp()), 0u);
    EXPECT_TRUE(fs::exists(fixture::user_temp())); // the folder itself stays
    EXPECT_EQ(fixture::bytes_under(fixture::windows_temp()), 0u);
    EXPECT_EQ(fixture::bytes_under(fixture::prefetch()), 0u);
    EXPECT_FALSE(fs::exists(fixture::explorer() / "thumbcache_32.db"));
    // The icon cache sits in the same folder as the thumbnail cache and must survive the clean.
    EXPECT_TRUE(fs::exists(fixture::explorer() / "iconcache_32.db"));
    EXPECT_EQ(fixture::bytes_under(fixture::recent()), static_cast<std::uintmax_t>(RECENT)); // unchecked

    // The cleaned categories in table order: every checked one, recycle and recent are not.
    const std::pair<std::size_t, std::int64_t> cleaned[] = {
        {0, USER_TEMP}, {1, WIN_TEMP}, {2, PREFETCH}, {3, 0}, {4, THUMB}};
    std::vector<Line> expected{{window->log->line_text(0), LOG_CYAN}};
    // Row 3, the update cache, is checked but empty; it still gets its step line and an outcome of
    // 0 B. Cleaned rows stay checked, so their zero has the empty colour and not the dim one.
    for (const auto& [i, bytes] : cleaned) {
        expected.push_back({QStringLiteral("Membersihkan: %1...").arg(label_of(i)), LOG_GRAY});
        expected.push_back({QStringLiteral("→ %1 dibersihkan").arg(size_text(bytes)), LOG_GREEN});
        const std::string key(junk::rows()[i].key);
        EXPECT_EQ(window->value_labels.at(key)->text(), "0 B") << key;
        EXPECT_EQ(text_colour(window->value_labels.at(key)), EMPTY) << key;
    }
    expected.push_back({QStringLiteral("✓ Pembersihan selesai. %1 dibebaskan.").arg(size_text(freed)), LOG_DONE});
    // Comparing the full log, 1 + 2 × 5 + 1 = 12 lines, also shows that nothing is said of the
    // unchecked rows.
    expect_log(window->log, expected);
    EXPECT_TRUE(is_clock_line(window->log->line_text(0), "Pembersihan dimulai: "));

    EXPECT_EQ(window->status_label->text(), QStringLiteral("✓ %1 berhasil dibebaskan").arg(size_text(freed)));
    EXPECT_EQ(text_colour(window->status_label), LOG_DONE);
    // Shown at once, without a count-up.
    EXPECT_EQ(window->total_value->text(), "0 B");
    EXPECT_EQ(text_colour(window->total_value), EMPTY);
    // The recycle row was neither scanned nor cleaned, so its dash stays, and a clean does not
    // count as a scan in the label below.
    EXPECT_EQ(window->value_labels.at("recycle")->text(), "—");
    EXPECT_EQ(window->last_scan_label->text(), "Belum ada scan");
    EXPECT_EQ(window->clean_btn->text(), "BERSIHKAN");
    ASSERT_TRUE(wait_until([this] { return window->progress->value() == 1.0; }));
}

TEST_F(Runs, ABoxCheckedDuringACleanCountsInTheTotalButIsNotCleaned) {
    populate();
    open();
    probe().check("recent")->click();
    run_to_end(window->scan_btn);
    // Let the scan's total count-up end first, so the value compared below is the clean's own.
    const QString scanned = size_text(USER_TEMP + WIN_TEMP + PREFETCH + THUMB);
    ASSERT_TRUE(wait_until([&] { return window->total_value->text() == scanned; }));
    // The pause stretches the clean so that it is still going on when the box is checked.
    probe().set_run_pause(std::chrono::milliseconds(60));

    window->clean_btn->click();
    // The press above has already fixed which rows are cleaned. This click changes only what is
    // shown and summed.
    probe().check("recent")->click();
    ASSERT_TRUE(wait_until([this] { return !probe().busy(); }));
    EXPECT_EQ(fixture::bytes_under(fixture::recent()), static_cast<std::uintmax_t>(RECENT));
    // The cleaned rows drop to 0, and "recent" adds the size kept from the scan although it was
    // unchecked then, so the total is its 20971520 bytes.
    EXPECT_EQ(window->total_value->text(), size_text(RECENT));
    EXPECT_EQ(text_colour(window->total_value), RED);
}

TEST_F(Runs, ASecondPressDuringARunDoesNothing) {
    populate();
    open();
    probe().set_run_pause(std::chrono::milliseconds(40));

    window->scan_btn->click();
    ASSERT_TRUE(probe().busy());
    // These presses come before the event loop turns, so the busy state must already be set by the
    // first click itself.
    window->scan_btn->click();
    window->clean_btn->click();
    // Three lines are the opening, the first step and its outcome; with the pause between rows the
    // scan is then still under way.
    ASSERT_TRUE(wait_until([this] { return window->log->line_count() >= 3; }));
    EXPECT_EQ(window->clean_btn->text(), "BERSIHKAN");
    EXPECT_TRUE(window->status_label->text().startsWith("Memindai "));
    EXPECT_TRUE(window->status_label->text().endsWith("…"));
    EXPECT_EQ(text_colour(window->status_label), CYAN);
    // The same presses again, now in the middle of the run, in the other order.
    window->clean_btn->click();
    window->scan_btn->click();
    ASSERT_TRUE(wait_until([this] { return !probe().busy(); }));
    ASSERT_TRUE(wait_until([this] { return window->progress->value() == 1.0; }));
    ASSERT_TRUE(settle()); // a second run, had one started, would have posted by now

    // One scan, whole, and nothing deleted.
    // A scan covers every row of the table, the ones only shown included: one step line each.
    int steps = 0;
    for (int i = 0; i < window->log->line_count(); ++i)
        steps += window->log->line_text(i).startsWith("Scan: ") ? 1 : 0;
    // A second scan would either clear the log and start over or add its own steps; one step per
    // table row means a single pass.
    EXPECT_EQ(steps, static_cast<int>(junk::rows().size()));
    EXPECT_TRUE(window->log->line_text(window->log->line_count() - 1).startsWith("✓ Scan selesai. "));
    EXPECT_TRUE(window->log->line_text(0).startsWith("Scan dimulai: "));
    // The prefetch file is whole, so none of the clean presses was kept for later either.
    EXPECT_EQ(fixture::bytes_under(fixture::prefetch()), static_cast<std::uintmax_t>(PREFETCH));

    // And the other way round: SCAN during a clean.
    window->clean_btn->click();
    window->scan_btn->click();
    ASSERT_TRUE(wait_until([this] { return !probe().busy(); }));
    ASSERT_TRUE(settle());
    // An opening line, two lines for each of six rows and a closing line, 14 in all. The sixth row
    // is "recent", whose box was left checked here; only recycle is out.
    EXPECT_EQ(window->log->line_count(), 1 + 2 * 6 + 1);
    EXPECT_TRUE(window->log->line_text(0).startsWith("Pembersihan dimulai: "));
    EXPECT_EQ(window->last_scan_label->text().startsWith("Scan terakhir "), true);
}

// Why the program runs without rights stays in the log, under its opening line, until a run starts its own.
TEST_F(Runs, TheStartNoteShowsUntilTheFirstRun) {
    populate();
    open();
    const QString note =
        QStringLiteral("Berjalan tanpa hak administrator: C:\\Dustrova dapat diubah oleh BUILTIN\\Users.");
    const int before = window->log->line_count();
    // The note adds one line and leaves those above it alone.
    window->note_start(note);
    ASSERT_EQ(window->log->line_count(), before + 1);
    EXPECT_EQ(window->log->line_text(before), note);
    EXPECT_EQ(window->log->line_colour(before), ORANGE);

    run_to_end(window->scan_btn);
    // An empty log would let the loop below pass without checking a line.
    ASSERT_GT(window->log->line_count(), 0);
    for (int i = 0; i < window->log->line_count(); ++i)
        EXPECT_NE(window->log->line_text(i), note) << i;
}

TEST_F(Runs, CleanWithNothingCheckedOnlySaysSo) {
    populate();
    open();
    // A scan first gives the log and the bar contents that a clean started by mistake would
    // disturb.
    run_to_end(window->scan_btn);
    // The bar's animation must be over, or it would overwrite the 0.25 set below.
    ASSERT_TRUE(wait_until([this] { return window->progress->value() == 1.0; }));
    for (const auto& item : junk::rows()) {
        // Rows only shown have no box, so they are skipped before the lookup. The state is tested
        // before the click because a click toggles: the recycle box, clear from the start, would
        // become checked.
        if (!item.shown_only && probe().check(item.key)->isChecked())
            probe().check(item.key)->click();
    }
    probe().set_progress(0.25);
    const int lines = window->log->line_count();
    const QString last = window->log->line_text(lines - 1);

    window->clean_btn->click();
    // Checked with no wait: the press is turned down within the click itself and no run begins.
    EXPECT_FALSE(probe().busy());
    EXPECT_EQ(window->status_label->text(), "Tidak ada kategori dipilih.");
    EXPECT_EQ(text_colour(window->status_label), ORANGE);
    EXPECT_EQ(window->clean_btn->text(), "BERSIHKAN");
    EXPECT_EQ(window->log->line_count(), lines);
    EXPECT_EQ(window->log->line_text(lines - 1), last);
    EXPECT_EQ(window->progress->value(), 0.25);
    // Gives a worker started by mistake time to delete something before the files are counted.
    ASSERT_TRUE(settle());
    EXPECT_EQ(fixture::bytes_under(fixture::prefetch()), static_cast<std::uintmax_t>(PREFETCH));
}

// The two waits at the end follow the order of destruction: the window goes first, and the road,
// held here by a weak pointer, expires once its last owner has let go of it.
TEST_F(Runs, ClosingDuringARunDrawsNothingMoreAndLetsTheWorkerEnd) {
    populate();
    open();
    // The pause between rows leaves the worker with rows still to do when the window closes.
    probe().set_run_pause(std::chrono::milliseconds(50));
    window->scan_btn->click();
    ASSERT_TRUE(wait_until([this] { return window->log->line_count() >= 3; }));

    // close() returns true when the window accepts it, so a run in progress does not hold the
    // window open.
    EXPECT_TRUE(window->close());
    // The road is closed at once; the window goes with the next turn of the event loop.
    ASSERT_TRUE(wait_until([this] { return window.isNull(); }));
    // The worker still posts for a while and ends on its own; nothing of the window is touched.
    ASSERT_TRUE(wait_until([this] { return road.expired(); }));
}

TEST_F(Runs, PostsFromAThreadRunInTheOrderPosted) {
    open();
    // The lock makes this test an owner of the road, so the worker can post without touching the
    // window object.
    auto shared = road.lock();
    ASSERT_TRUE(shared);
    std::thread worker([shared] {
        for (int i = 0; i < 500; ++i)
            shared->post([i](Dustrova& w) { DustrovaProbe{w}.log_line(QString::number(i), LOG_GRAY); });
    });
    // Joining here blocks the window's own thread, which works because a post is queued and does
    // not wait to be run.
    worker.join();
    // The panel's opening line and the 500 posted ones; that first line is also why the loop below
    // reads at i + 1.
    ASSERT_TRUE(wait_until([this] { return window->log->line_count() == 501; }));
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(window->log->line_text(i + 1), QString::number(i));
}

TEST_F(Runs, NothingPostedRunsOnceTheWindowIsClosing) {
    open();
    // Owning the road keeps it usable after the window is gone, which the last post of this test
    // needs.
    auto shared = road.lock();
    ASSERT_TRUE(shared);
    // The posts capture this counter by reference, so each settle() below also makes sure that
    // none is left waiting when the test returns.
    int ran = 0;
    shared->post([&ran](Dustrova&) { ++ran; }); // queued, not yet run
    // The event loop has not turned since the post above, so that post is still in the queue when
    // the road closes.
    window->close();
    EXPECT_TRUE(shared->closing());
    // A post from another thread after closing, as a late worker would make. The join makes sure
    // it has been handed over before the waits begin.
    std::thread([shared, &ran] { shared->post([&ran](Dustrova&) { ++ran; }); }).join();
    ASSERT_TRUE(wait_until([this] { return window.isNull(); }));
    ASSERT_TRUE(settle()); // the posts queued before have had their turn
    // Zero covers both cases: the post queued before the close is dropped when its turn comes, and
    // the one made after it does not run either.
    EXPECT_EQ(ran, 0);
    // The road outlives the window: posting to it now is still harmless.
    shared->post([&ran](Dustrova&) { ++ran; });
    ASSERT_TRUE(settle()); // the posts queued before have had their turn
    EXPECT_EQ(ran, 0);
}
