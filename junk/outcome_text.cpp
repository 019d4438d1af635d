#include "outcome_text.h"

#include <array>
#include <utility>

#include "size_text.h"

namespace junk {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 20> RULE_TEXTS = {{
    {rule::UNSET, "tidak ada variabel lingkungan yang menunjuknya"},
    {rule::NOT_ABSOLUTE, "bukan jalur lengkap"},
    {rule::ABSENT, "folder tidak ada"},
    {rule::DOT_PART, "jalur memuat bagian \".\" atau \"..\""},
    {rule::SHARE, "folder jaringan, atau dilayani program lain"},
    {rule::ROOT, "akar drive atau sistem berkas"},
    {rule::PROTECTED, "folder yang dilindungi"},
    {rule::HOLDS_PROTECTED, "berisi folder yang dilindungi"},
    {rule::SYSTEM_TREE, "di dalam folder sistem"},
    {rule::WAY_UP, "jalan ke atas tidak dapat diikuti"},
    {rule::SYSTEM_ATTRIBUTE, "folder Windows sendiri di akar volume"},
    {rule::USER_CANNOT_EMPTY, "pengguna tidak dapat mengosongkannya sendiri"},
    {rule::OUTSIDE_PROFILE, "di luar profil"},
    {rule::SHARED, "folder yang sama dengan baris lain"},
    {rule::NO_RIGHTS, "perlu hak administrator"},
    {rule::MOVED, "berubah sejak program dimulai"},
    {rule::FAILED, "gagal dibaca"},
    {rule::BROWSER_RUNNING, "browser sedang berjalan"},
    {rule::WINDOWS_ONLY, "hanya ada di Windows"},
    {rule::OWN_FOLDER, "folder program ini dapat diubah orang lain"},
}};

std::string amount_line(const RowOutcome& outcome, RowAction action) {
    return "→ " + human_size(static_cast<double>(outcome.bytes)) +
           (action == RowAction::empty ? " dibersihkan" : " ditemukan");
}

// Which folder a row left alone, and for a refused one by which rule: ": /var/log (di dalam folder
// sistem: /)". Nothing for the other states, whose folder the line does not need.
std::string where(const RowOutcome& outcome) {
    const bool left =
        outcome.state == RowState::refused || outcome.state == RowState::moved || outcome.state == RowState::no_rights;
    if (!left || outcome.state_folder.empty())
        return {};
    std::string text = ": " + outcome.state_folder;
    if (outcome.state == RowState::refused && !outcome.rule.empty()) {
        text += " (" + std::string(rule_text(outcome.rule));
        if (!outcome.rule_folder.empty() && outcome.rule_folder != outcome.state_folder)
            text += ": " + outcome.rule_folder;
        text += ")";
    }
    return text;
}

} // namespace

std::string state_text(const RowOutcome& outcome) {
    switch (outcome.state) {
    case RowState::found:
        break;
    case RowState::missing:
        return "Lokasi tidak ditemukan";
    case RowState::refused:
        return "Lokasi tidak aman, dilewati";
    case RowState::shared:
        return "Sama dengan " + std::string(outcome.shared_with);
    case RowState::moved:
        return "Lokasi berubah sejak program dimulai, dilewati";
    case RowState::no_rights:
        return "Perlu hak administrator, dilewati";
    case RowState::failed:
        return "Gagal";
    case RowState::in_use:
        return "Sedang dipakai, dilewati";
    case RowState::shown_only:
        return "Hanya ditampilkan: dihapus oleh Windows sendiri, lewat Pengaturan";
    }
    return {};
}

std::vector<OutcomeLine> outcome_lines(const RowOutcome& outcome, RowAction action, Face face) {
    std::vector<OutcomeLine> lines;
    const bool told_as_nothing = outcome.state == RowState::missing || outcome.state == RowState::failed;
    if (outcome.state == RowState::shown_only) {
        if (action == RowAction::measure)
            lines.push_back({"→ " + human_size(static_cast<double>(outcome.bytes)) + " ditemukan", Tone::result});
        lines.push_back({"→ " + state_text(outcome), Tone::detail});
        return lines;
    }
    if (outcome.state == RowState::found || outcome.state == RowState::moved ||
        (face == Face::window && told_as_nothing))
        lines.push_back({amount_line(outcome, action), Tone::result});
    // A browser found running is left whole; the others of the row are measured or emptied.
    for (const std::string& name : outcome.running)
        lines.push_back({"→ " + name + " sedang berjalan, dilewati", Tone::warning});
    if (action == RowAction::empty) {
        const std::pair<const FileCount*, const char*> kept[] = {
            {&outcome.in_use, "sedang dipakai"}, {&outcome.read_only, "hanya-baca"}, {&outcome.no_right, "tanpa izin"}};
        for (const auto& [count, why] : kept)
            if (count->files > 0)
                lines.push_back({"  " + std::to_string(count->files) + " file tetap (" +
                                     human_size(static_cast<double>(count->bytes)) + "): " + why,
                                 Tone::detail});
    }
    if (outcome.state != RowState::found && outcome.state != RowState::in_use &&
        !(face == Face::window && told_as_nothing))
        lines.push_back({"→ " + state_text(outcome) + where(outcome), Tone::warning});
    return lines;
}

std::string freed_text(std::int64_t freed, std::int64_t kept) {
    std::string text = human_size(static_cast<double>(freed)) + " dibebaskan";
    if (kept > 0)
        text += ", " + human_size(static_cast<double>(kept)) + " tetap";
    return text;
}

std::string_view rule_text(std::string_view rule) {
    for (const auto& [key, text] : RULE_TEXTS)
        if (key == rule)
            return text;
    return rule;
}

std::vector<std::string> tooltip_lines(const RowOutcome& outcome) {
    std::vector<std::string> lines;
    if (outcome.state != RowState::found) {
        lines.push_back(state_text(outcome));
        if (!outcome.rule.empty()) {
            std::string why = "Sebab: " + std::string(rule_text(outcome.rule));
            if (!outcome.rule_folder.empty())
                why += " (" + outcome.rule_folder + ")";
            lines.push_back(std::move(why));
        }
    }
    for (const std::string& folder : outcome.folders)
        lines.push_back(folder);
    return lines;
}

} // namespace junk
