/*
 * Turns a finished report into Indonesian text, either the whole activity log or just one line for
 * each row that went wrong. Both functions only read the report and return a string, so printing
 * is left to the caller. They pick out problem rows with `junk::is_problem`, the same test
 * `exit_code_of` uses, so the text and the exit code agree.
 */
#include "report.h"

#include <algorithm>

#include "outcome_text.h"
#include "size_text.h"

namespace console {

std::string human_of(const Report& report) {
    const bool clean = report.command == Command::clean;
    std::string out = (clean ? "Pembersihan dimulai: " : "Scan dimulai: ") + report.started_at + "\n";
    const junk::RowAction action = clean ? junk::RowAction::empty : junk::RowAction::measure;
    for (const junk::RowOutcome& row : report.rows) {
        std::string label(row_label(row.key));
        if (!row.profile.empty())
            label += " (" + row.profile + ")";
        out += (clean ? "Membersihkan: " : "Scan: ") + label + "...\n";
        for (const junk::OutcomeLine& line : junk::outcome_lines(row, action, junk::Face::console))
            out += line.text + "\n";
    }
    const std::string total = junk::human_size(static_cast<double>(report.total));
    // Counts rows, not distinct labels: one category that fails in two profiles counts as 2.
    const auto problems = std::count_if(report.rows.begin(), report.rows.end(),
                                        [](const junk::RowOutcome& row) { return junk::is_problem(row.state); });
    // A problem takes the place of the closing amount: with one bad row among five, the last line
    // gives the number skipped and no total.
    if (problems > 0)
        out += "✗ Selesai dengan masalah: " + std::to_string(problems) + " kategori dilewati.\n";
    else if (clean)
        out += "✓ Pembersihan selesai. " + junk::freed_text(report.total, report.kept.bytes) + ".\n";
    else
        out += "✓ Scan selesai. Total: " + total + "\n";
    return out;
}

// --quiet: only the rows that make the exit code 1, one line each, with the folder and the reason.
std::string problems_of(const Report& report) {
    std::string out;
    for (const junk::RowOutcome& row : report.rows) {
        if (!junk::is_problem(row.state))
            continue;
        std::string label(row_label(row.key));
        if (!row.profile.empty())
            label += " (" + row.profile + ")";
        // `state_folder` is preferred, then the row's first folder; with neither, the " di " part
        // is left out.
        const std::string folder = !row.state_folder.empty() ? row.state_folder
                                   : row.folders.empty()     ? std::string()
                                                             : row.folders.front();
        out += "Dustrova: " + label + (folder.empty() ? "" : " di " + folder) + ": " + junk::state_text(row);
        if (row.state == junk::RowState::refused && !row.rule.empty())
            out += " (" + std::string(junk::rule_text(row.rule)) + ")";
        out += "\n";
    }
    return out;
}

} // namespace console
