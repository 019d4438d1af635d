#include "report.h"

#include "size_text.h"

namespace console {

namespace {

std::string size_text(std::int64_t bytes) {
    return junk::human_size(static_cast<double>(bytes));
}

// The row's place, in the words of the window's tooltip and activity log.
std::string state_line(const RowResult& row) {
    switch (row.state) {
    case RowState::found:
        break;
    case RowState::missing:
        return "→ Lokasi tidak ditemukan";
    case RowState::refused:
        return "→ Lokasi tidak aman, dilewati";
    case RowState::shared:
        return "→ Sama dengan " + row.shared_with;
    case RowState::moved:
        return "→ Lokasi berubah sejak program dimulai, dilewati";
    case RowState::no_rights:
        return "→ Perlu hak administrator, dilewati";
    case RowState::failed:
        return "→ Gagal";
    }
    return {};
}

} // namespace

std::string human_of(const Report& report) {
    const bool clean = report.command == Command::clean;
    std::string out = (clean ? "Pembersihan dimulai: " : "Scan dimulai: ") + report.started_at + "\n";
    for (const RowResult& row : report.rows) {
        std::string label(category_label(row.key));
        if (!row.profile.empty())
            label += " (" + row.profile + ")";
        out += (clean ? "Membersihkan: " : "Scan: ") + label + "...\n";
        if (row.state == RowState::found || row.state == RowState::moved)
            out += "→ " + size_text(row.bytes) + (clean ? " dibersihkan\n" : " ditemukan\n");
        if (row.state != RowState::found)
            out += state_line(row) + "\n";
    }
    if (clean)
        out += "✓ Pembersihan selesai. " + size_text(report.total) + " dibebaskan.\n";
    else
        out += "✓ Scan selesai. Total: " + size_text(report.total) + "\n";
    return out;
}

// --quiet: only the rows that make the exit code 1, one line each, with the folder and the reason.
std::string problems_of(const Report& report) {
    std::string out;
    for (const RowResult& row : report.rows) {
        if (row.state == RowState::found || row.state == RowState::missing || row.state == RowState::shared)
            continue;
        std::string label(category_label(row.key));
        if (!row.profile.empty())
            label += " (" + row.profile + ")";
        const std::string line = state_line(row);
        out += "Dustrova: " + label + (row.folders.empty() ? "" : " di " + row.folders.front()) + ": " +
               line.substr(line.rfind("→ ", 0) == 0 ? std::string("→ ").size() : 0) + "\n";
    }
    return out;
}

} // namespace console
