// A console scan or clean: the rows asked, each through the engine's one road, as the window runs them.

#include "report.h"

#include <chrono>
#include <ctime>

#include "byte_count.h"
#include "clock_text.h"

namespace console {

// An unknown key gives an empty label rather than an error.
std::string_view row_label(std::string_view key) {
    const junk::Row* row = junk::row_of(key);
    return row ? row->label : std::string_view();
}

// Runs the asked rows in the order of `options.keys`, then adds up the totals in a second pass
// over the collected outcomes.
Report run_rows(const Options& options) {
    Report report;
    report.command = options.command;
    report.all_profiles = options.all_profiles;
    const auto wall = std::chrono::system_clock::now();
    const std::time_t now = std::chrono::system_clock::to_time_t(wall);
    report.started = clock_text(now, "%Y-%m-%dT%H:%M:%SZ", true);
    report.started_at = clock_text(now, "%H:%M:%S", false);
    // The duration comes from the steady clock, so setting the system time during a run can't
    // distort it.
    const auto began = std::chrono::steady_clock::now();
    // One moment for the whole run, so a scan and the clean after it judge each file's age alike.
    junk::NameBook names;
    junk::RowRun run;
    run.action = options.command == Command::clean ? junk::RowAction::empty : junk::RowAction::measure;
    // A cutoff in seconds since the epoch: with now at 1,000,000 and an age of 86,400 it is
    // 913,600. 0 means no age rule.
    run.files_before = options.older_than != 0 ? static_cast<std::int64_t>(now) - options.older_than : 0;
    // `run` holds only a pointer, so `names` must outlive every row run below; all rows share it.
    run.names = &names;
    for (std::string_view key : options.keys) {
        const junk::Row* row = junk::row_of(key);
        if (!row)
            continue;
        // One key can yield several outcomes here, so `report.rows` may be longer than
        // `options.keys`.
        if (options.all_profiles && row->per_profile) {
            for (junk::RowOutcome& outcome : junk::run_row_per_profile(*row, run))
                report.rows.push_back(std::move(outcome));
            continue;
        }
        report.rows.push_back(junk::run_row(*row, run));
    }
    // Plain + on signed 64-bit counts is undefined once it overflows, hence `add_saturated` for
    // every sum.
    const auto add = [](junk::FileCount& to, const junk::FileCount& more) {
        to.files = junk::add_saturated(to.files, more.files);
        to.bytes = junk::add_saturated(to.bytes, more.bytes);
    };
    for (const junk::RowOutcome& row : report.rows) {
        // Such a row stays in the report but adds nothing, so the totals can be lower than the sum
        // of the listed rows.
        if (!junk::counts_in_total(row))
            continue;
        report.total = junk::add_saturated(report.total, row.bytes);
        report.files = junk::add_saturated(report.files, row.files);
        add(report.kept, row.kept);
        add(report.in_use, row.in_use);
        add(report.read_only, row.read_only);
        add(report.no_right, row.no_right);
    }
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return report;
}

// One problem row is enough, and a report without rows gives 0. The values match `EXIT_ROW_FAILED`
// and `EXIT_DONE`.
int exit_code_of(const Report& report) {
    for (const junk::RowOutcome& row : report.rows)
        if (junk::is_problem(row.state))
            return 1;
    return 0;
}

} // namespace console
