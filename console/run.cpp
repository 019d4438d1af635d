// A console scan or clean: the rows asked, each through the engine's one road, as the window runs them.

#include "report.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "byte_count.h"
#include "clock_text.h"
#include "place/path_text.h"

namespace console {

std::string_view row_label(std::string_view key) {
    const junk::Row* row = junk::row_of(key);
    return row ? row->label : std::string_view();
}

Report run_rows(const Options& options) {
    Report report;
    report.command = options.command;
    report.all_profiles = options.all_profiles;
    const auto wall = std::chrono::system_clock::now();
    const std::time_t now = std::chrono::system_clock::to_time_t(wall);
    report.started = clock_text(now, "%Y-%m-%dT%H:%M:%SZ", true);
    report.started_at = clock_text(now, "%H:%M:%S", false);
    const auto began = std::chrono::steady_clock::now();
    // One moment for the whole run, so a scan and the clean after it judge each file's age alike.
    junk::NameBook names;
    junk::RowRun run;
    run.action = options.command == Command::clean ? junk::RowAction::empty : junk::RowAction::measure;
    run.files_before = options.older_than != 0 ? static_cast<std::int64_t>(now) - options.older_than : 0;
    run.names = &names;
    // The walks tell each counted file from their threads; the row being run is the one they belong to.
    struct Listing {
        std::mutex mutex;
        std::string_view key;
        std::vector<ListedFile>* files;
    } listing{{}, {}, &report.listed};
    report.list = options.list;
    if (options.list)
        run.counted = {[](void* context, const std::filesystem::path& path, std::int64_t bytes, std::int64_t written,
                          std::optional<junk::KeptReason> stays) {
                           auto* l = static_cast<Listing*>(context);
                           ListedFile file{l->key, junk::text::utf8_of(path), bytes, written, stays};
                           const std::lock_guard lock(l->mutex);
                           l->files->push_back(std::move(file));
                       },
                       &listing};
    for (std::string_view key : options.keys) {
        const junk::Row* row = junk::row_of(key);
        if (!row)
            continue;
        listing.key = row->key;
        const std::size_t listed_before = report.listed.size();
        const auto sort_listed = [&] {
            std::sort(report.listed.begin() + static_cast<std::ptrdiff_t>(listed_before), report.listed.end(),
                      [](const ListedFile& a, const ListedFile& b) { return a.path < b.path; });
        };
        if (options.all_profiles && row->per_profile) {
            for (junk::RowOutcome& outcome : junk::run_row_per_profile(*row, run))
                report.rows.push_back(std::move(outcome));
            sort_listed();
            continue;
        }
        report.rows.push_back(junk::run_row(*row, run));
        sort_listed();
    }
    const auto add = [](junk::FileCount& to, const junk::FileCount& more) {
        to.files = junk::add_saturated(to.files, more.files);
        to.bytes = junk::add_saturated(to.bytes, more.bytes);
    };
    for (const junk::RowOutcome& row : report.rows) {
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

int exit_code_of(const Report& report) {
    for (const junk::RowOutcome& row : report.rows)
        if (junk::is_problem(row.state))
            return 1;
    return 0;
}

} // namespace console
