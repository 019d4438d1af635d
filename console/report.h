#pragma once

// What one console scan or clean found, row by row, and the two ways it is told.

#include <cstdint>
#include <string>
#include <vector>

#include "arguments.h"
#include "categories.h"

namespace console {

enum class RowState { found, missing, refused, shared, moved, no_rights, failed };

struct RowResult {
    std::string_view key; // the category key
    std::string profile;  // the profile's folder name with --all-profiles, else empty
    RowState state = RowState::found;
    std::vector<std::string> folders; // UTF-8
    std::string shared_with;          // the label of the row that measures it, when shared
    std::int64_t bytes = 0;           // measured, or freed by a clean
};

struct Report {
    Command command = Command::scan;
    bool all_profiles = false;
    std::string started;    // UTC, ISO 8601
    std::string started_at; // local time of day, HH:MM:SS
    double seconds = 0;
    std::vector<RowResult> rows;
    std::int64_t total = 0;
};

/// Measures or empties the asked rows through the categories of the window, with its age rule.
Report run_rows(const Options& options);

/// 0 when every asked row that exists was measured or emptied, 1 when one was refused, moved,
/// lacked rights or failed.
int exit_code_of(const Report& report);

/// The row state of a place as the engine judged it; a state it does not know reads as refused.
RowState row_state_of(junk::PlaceState state);
/// The state's stable name in the JSON ("no-rights").
std::string_view state_name(RowState state);
/// The category's label as the window shows it.
std::string_view category_label(std::string_view key);

/// One JSON document, keys in English (see the README), ending with a newline.
std::string json_of(const Report& report);
/// The activity log's lines, in Indonesian.
std::string human_of(const Report& report);
/// One line for each row that makes the exit code 1 ("Dustrova: User Temp di …: Lokasi tidak aman,
/// dilewati"), in Indonesian; empty when there is none.
std::string problems_of(const Report& report);

} // namespace console
