#include "report.h"

#include <algorithm>

#include "clock_text.h"
#include "outcome_text.h"
#include "size_text.h"

namespace console {

namespace {

// A row's files of `--list`, one line each: the last write, the size and the path, and why a file would
// stay. Under the row's first line; a row run for every profile lists all its profiles' files there.
std::string listed_lines(const Report& report, std::string_view key) {
    std::string out;
    for (const ListedFile& file : report.listed) {
        if (file.key != key)
            continue;
        std::string size = junk::human_size(static_cast<double>(file.bytes));
        if (size.size() < 9)
            size.insert(0, 9 - size.size(), ' ');
        out += "  " + local_iso_time(static_cast<std::time_t>(file.written)) + "  " + size + "  " + file.path;
        if (file.stays)
            out += "  (tetap: " + std::string(junk::kept_reason_text(*file.stays)) + ")";
        out += "\n";
    }
    return out;
}

} // namespace

std::string human_of(const Report& report) {
    const bool clean = report.command == Command::clean;
    std::string out = (clean ? "Pembersihan dimulai: " : "Scan dimulai: ") + report.started_at + "\n";
    const junk::RowAction action = clean ? junk::RowAction::empty : junk::RowAction::measure;
    for (const junk::RowOutcome& row : report.rows) {
        std::string label(row_label(row.key));
        if (!row.profile.empty())
            label += " (" + row.profile + ")";
        out += (clean ? "Membersihkan: " : "Scan: ") + label + "...\n";
        if (report.list &&
            std::none_of(report.rows.data(), &row, [&](const junk::RowOutcome& r) { return r.key == row.key; }))
            out += listed_lines(report, row.key);
        for (const junk::OutcomeLine& line : junk::outcome_lines(row, action, junk::Face::console))
            out += line.text + "\n";
    }
    const std::string total = junk::human_size(static_cast<double>(report.total));
    const auto problems = std::count_if(report.rows.begin(), report.rows.end(),
                                        [](const junk::RowOutcome& row) { return junk::is_problem(row.state); });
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
