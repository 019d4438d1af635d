#pragma once

// What one console scan or clean found, row by row, and the two ways it is told.

#include <cstdint>
#include <string>
#include <vector>

#include "arguments.h"
#include "row_outcome.h"

namespace console {

struct Report {
    Command command = Command::scan;
    bool all_profiles = false;
    std::string started;    // UTC, ISO 8601
    std::string started_at; // local time of day, HH:MM:SS
    double seconds = 0;
    std::vector<junk::RowOutcome> rows;
    std::int64_t total = 0; // measured, or freed
    std::int64_t files = 0;
    junk::FileCount kept, in_use, read_only, no_right; // what a clean left, as its rows add up
};

/// Measures or empties the asked rows through the engine's one road, with the run's age rule.
Report run_rows(const Options& options);

/// 0 when every asked row that exists was measured or emptied, 1 when one was refused, moved,
/// lacked rights or failed.
int exit_code_of(const Report& report);

/// The row's label as the window shows it.
std::string_view row_label(std::string_view key);

/// One JSON document, keys in English (see the README), ending with a newline.
std::string json_of(const Report& report);
/// The activity log's lines, in Indonesian.
std::string human_of(const Report& report);
/// One line for each row that makes the exit code 1 ("Dustrova: User Temp di …: Lokasi tidak aman,
/// dilewati"), in Indonesian; empty when there is none.
std::string problems_of(const Report& report);

} // namespace console
