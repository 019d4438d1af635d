#pragma once

// The Indonesian lines that tell a row's outcome, written once for the window's activity log and
// tooltips and for the console's lines.

#include <string>
#include <string_view>
#include <vector>

#include "row_outcome.h"

namespace junk {

/// How a line is shown: a result (green in the window's log), a warning (orange) or a detail (grey).
enum class Tone { result, warning, detail };

struct OutcomeLine {
    std::string text;
    Tone tone = Tone::result;
};

/// Who tells the outcome. Both say the same of every state; where the window's log shows a missing or
/// failed row as "→ 0 B ditemukan" (its tooltip says why), the console's lines say why at once.
enum class Face { window, console };

/// The lines that follow a row's "Scan: {label}..." or "Membersihkan: {label}..." line.
std::vector<OutcomeLine> outcome_lines(const RowOutcome& outcome, RowAction action, Face face);

/// What a clean left, when it left anything: "{freed} dibebaskan, {kept} tetap"; else "{freed} dibebaskan".
std::string freed_text(std::int64_t freed, std::int64_t kept);

/// What the state means, without the arrow ("Lokasi tidak aman, dilewati"); "" for found.
std::string state_text(const RowOutcome& outcome);

/// What a rule means, in a few words ("di dalam folder sistem"); "" for none.
std::string_view rule_text(std::string_view rule);

/// A row's tooltip, line by line: what its state means and why (the rule and the folder it met), then the
/// folders it covers.
std::vector<std::string> tooltip_lines(const RowOutcome& outcome);

} // namespace junk
