#pragma once

// The one event a console clean writes to the Application log: its text, and the write.

#include <cstddef>
#include <functional>
#include <string>

#include "report.h"

namespace console {

/// The most UTF-16 characters ReportEventW takes in one insertion string.
inline constexpr std::size_t EVENT_TEXT_LIMIT = 31'839;

/// The event's text: the run's JSON (`json`, as `json_of` wrote it) when it fits in `EVENT_TEXT_LIMIT`, else a
/// smaller JSON document with the same schema, command, start, duration, totals and exit code, and the rows
/// counted by state instead of listed ("rows_by_state", "rows_listed": false). Every '%' is written as the
/// JSON escape \u0025, which reads back as '%', so that nothing in a folder's name ("%%1") is taken for an
/// insertion when Event Viewer shows the text. ASCII. Pure.
std::string event_text(const Report& report, int exit_code, const std::string& json);

/// Writes one event: its text, and whether it is a warning (exit code 1) rather than information.
using EventWriter = std::function<bool(const std::string& text, bool warning)>;

/// Writes the clean's event through `write`; the line for standard error when that failed, "" when written.
std::string record_clean(const Report& report, int exit_code, const std::string& json, const EventWriter& write);

} // namespace console
