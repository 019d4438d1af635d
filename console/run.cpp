// A console scan or clean: the window's categories, places, pins and counting, row by row.

#include "report.h"

#include "clock_text.h"

#include <chrono>
#include <ctime>

#include "byte_count.h"
#include "categories.h"
#include "clock_text.h"
#include "platform/platform.h"
#include "profiles.h"

namespace console {

namespace {

const junk::Category* category_of(std::string_view key) {
    for (const junk::Category& item : junk::ITEMS)
        if (item.key == key)
            return &item;
    return nullptr;
}

// The rows of the Windows folder, which only an administrator may empty.
bool needs_rights(std::string_view key) {
    return key == "win_temp" || key == "prefetch" || key == "wu_cache";
}

// One row of the window's table, measured or emptied by its own operation.
RowResult run_row(const junk::Category& item, bool clean) {
    RowResult row;
    row.key = item.key;
    const junk::Place place = junk::place_of(item.key);
    row.state = row_state_of(place.state);
    row.folders = place.folders;
    row.shared_with = std::string(place.shared_with);
    if (row.state != RowState::found)
        return row;
    if (platform::is_windows() && needs_rights(item.key) && !platform::is_admin()) {
        row.state = RowState::no_rights;
        return row;
    }
    try {
        row.bytes = clean ? item.clean(junk::Progress{}) : item.size();
    } catch (...) {
        row.state = RowState::failed;
        return row;
    }
    if (junk::moved_since_start(item.key))
        row.state = RowState::moved;
    return row;
}

} // namespace

std::string_view category_label(std::string_view key) {
    const junk::Category* item = category_of(key);
    return item ? item->label : std::string_view();
}

RowState row_state_of(junk::PlaceState state) {
    switch (state) {
    case junk::PlaceState::found:
        return RowState::found;
    case junk::PlaceState::missing:
        return RowState::missing;
    case junk::PlaceState::shared:
        return RowState::shared;
    case junk::PlaceState::refused:
        break;
    }
    return RowState::refused;
}

std::string_view state_name(RowState state) {
    switch (state) {
    case RowState::found:
        return "found";
    case RowState::missing:
        return "missing";
    case RowState::refused:
        return "refused";
    case RowState::shared:
        return "shared";
    case RowState::moved:
        return "moved";
    case RowState::no_rights:
        return "no-rights";
    case RowState::failed:
        return "failed";
    }
    return "failed";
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
    const std::int64_t files_before = options.older_than != 0 ? static_cast<std::int64_t>(now) - options.older_than : 0;
    junk::set_files_before(files_before);
    const bool clean = options.command == Command::clean;
    for (std::string_view key : options.keys) {
        const junk::Category* item = category_of(key);
        if (!item)
            continue;
        if (options.all_profiles && is_profile_row(key)) {
            for (RowResult& row : run_profile_rows(key, clean, files_before))
                report.rows.push_back(std::move(row));
            continue;
        }
        report.rows.push_back(run_row(*item, clean));
    }
    for (const RowResult& row : report.rows)
        report.total = junk::add_saturated(report.total, row.bytes);
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return report;
}

int exit_code_of(const Report& report) {
    for (const RowResult& row : report.rows)
        if (row.state == RowState::refused || row.state == RowState::moved || row.state == RowState::no_rights ||
            row.state == RowState::failed)
            return 1;
    return 0;
}

} // namespace console
