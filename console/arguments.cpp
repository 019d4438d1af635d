#include "arguments.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "rows.h"

namespace console {

namespace {

constexpr std::int64_t MAX_AGE_DAYS = 100 * 366;

std::string_view command_name(Command command) {
    switch (command) {
    case Command::scan:
        return "--scan";
    case Command::clean:
        return "--clean";
    case Command::schedule:
        return "--schedule";
    case Command::help:
        return "--help";
    case Command::version:
        return "--version";
    case Command::none:
        break;
    }
    return "";
}

// The rows of a comma-separated list, in table order; an error text for an unknown or empty name.
std::string parse_rows(std::string_view list, std::vector<std::string_view>& keys) {
    std::vector<std::string_view> asked;
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        const std::string_view name = list.substr(start, comma == std::string_view::npos ? comma : comma - start);
        const std::optional<std::string_view> key = key_of_id(name);
        if (!key)
            return name.empty() ? "Daftar baris kosong atau berisi nama kosong: \"" + std::string(list) + "\""
                                : "Baris tidak dikenal: " + std::string(name);
        asked.push_back(*key);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    keys.clear();
    for (const junk::Row& row : junk::rows())
        if (std::find(asked.begin(), asked.end(), row.key) != asked.end())
            keys.push_back(row.key);
    return {};
}

} // namespace

std::string_view id_of_key(std::string_view key) {
    const junk::Row* row = junk::row_of(key);
    return row ? row->id : std::string_view();
}

std::optional<std::string_view> key_of_id(std::string_view id) {
    const junk::Row* row = junk::row_of_id(id);
    return row ? std::optional<std::string_view>(row->key) : std::nullopt;
}

std::optional<std::int64_t> parse_age(std::string_view text) {
    if (text.size() < 2)
        return std::nullopt;
    const char unit = text.back();
    const std::string_view number = text.substr(0, text.size() - 1);
    if (unit != 'h' && unit != 'd')
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    const std::int64_t seconds = unit == 'd' ? 86'400 : 3'600;
    if (error != std::errc() || end != number.data() + number.size() || value < 1 ||
        value > MAX_AGE_DAYS * 86'400 / seconds)
        return std::nullopt;
    return value * seconds;
}

Parsed parse_arguments(const std::vector<std::string>& args) {
    Parsed parsed;
    Options& o = parsed.options;
    bool age_given = false;
    auto fail = [&](std::string text) {
        parsed.error = std::move(text);
        return parsed;
    };
    auto set_command = [&](Command command) {
        if (o.command != Command::none && o.command != command)
            return "Hanya satu perintah sekaligus: " + std::string(command_name(o.command)) + " dan " +
                   std::string(command_name(command));
        if (o.command == command)
            return std::string(command_name(command)) + " diberikan dua kali";
        o.command = command;
        return std::string();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takes_value = a == "--rows" || a == "--older-than" || a == "--schedule";
        if (takes_value && i + 1 >= args.size())
            return fail(a + " memerlukan nilai");
        std::string error;
        if (a == "--scan") {
            error = set_command(Command::scan);
        } else if (a == "--clean") {
            error = set_command(Command::clean);
        } else if (a == "--help") {
            error = set_command(Command::help);
        } else if (a == "--version") {
            error = set_command(Command::version);
        } else if (a == "--schedule") {
            error = set_command(Command::schedule);
            const std::string& value = args[++i];
            if (value == "daily")
                o.schedule = Schedule::daily;
            else if (value == "weekly")
                o.schedule = Schedule::weekly;
            else if (value == "off")
                o.schedule = Schedule::off;
            else if (error.empty())
                error = "Jadwal tidak dikenal: " + value + " (daily, weekly atau off)";
        } else if (a == "--rows") {
            if (o.rows_given)
                return fail("--rows diberikan dua kali");
            o.rows_given = true;
            error = parse_rows(args[++i], o.keys);
        } else if (a == "--older-than") {
            if (age_given)
                return fail("--older-than diberikan dua kali");
            age_given = true;
            const std::string& value = args[++i];
            const std::optional<std::int64_t> age = parse_age(value);
            if (age) {
                o.older_than = *age;
                o.older_than_text = value; // digits and a unit only, as it goes into the task's command
            } else {
                error = "Umur tidak sah: " + value + " (contoh: 12h, 7d)";
            }
        } else if (a == "--all-profiles") {
            o.all_profiles = true;
        } else if (a == "--json") {
            o.json = true;
        } else {
            error = "Pilihan tidak dikenal: " + a;
        }
        if (!error.empty())
            return fail(error);
    }
    if (o.command == Command::none)
        return fail("Tidak ada perintah: pilih --scan, --clean atau --schedule");
    if (!o.rows_given)
        for (const junk::Row& row : junk::rows())
            if (row.checked_at_start)
                o.keys.push_back(row.key);
    if (o.older_than != 0)
        for (std::string_view key : o.keys)
            if (const junk::Row* row = junk::row_of(key); row && row->walk == junk::RowWalk::recycle_bins)
                return fail("--older-than tidak berlaku untuk " + std::string(row->id) + ": " +
                            std::string(row->label) + " dikosongkan seluruhnya");
    if (o.command == Command::schedule && o.json)
        return fail("--schedule hanya menerima --rows, --older-than dan --all-profiles");
    return parsed;
}

namespace {

// The rows' ids, comma-separated and wrapped to the usage's column.
std::string row_ids_text() {
    std::string text, line = "                      ";
    const std::span<const junk::Row> table = junk::rows();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string word = std::string(table[i].id) + (i + 1 < table.size() ? ", " : " ");
        if (line.size() + word.size() > 96) {
            text += line + "\n";
            line = "                      ";
        }
        line += word;
    }
    return text + line + "(bawaan: yang dicentang saat mulai)\n";
}

// The labels of the rows every profile has a folder of: "Temp, Thumbnail Cache dan Recent".
std::string profile_rows_text() {
    std::vector<std::string_view> labels;
    for (const junk::Row& row : junk::rows())
        if (row.per_profile)
            labels.push_back(row.label);
    std::string text;
    for (std::size_t i = 0; i < labels.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == labels.size() ? " dan " : ", ") + std::string(labels[i]);
    return text;
}

} // namespace

std::string usage() {
    return "Penggunaan:\n"
           "  Dustrova --scan|--clean [--rows DAFTAR] [--older-than UMUR] [--all-profiles] [--json]\n"
           "  Dustrova --schedule daily|weekly|off [--rows DAFTAR] [--older-than UMUR] [--all-profiles]\n"
           "  Dustrova --help | --version\n"
           "\n"
           "  --scan              mengukur baris yang dipilih\n"
           "  --clean             mengosongkan baris yang dipilih\n"
           "  --rows DAFTAR       baris, dipisah koma:\n" +
           row_ids_text() +
           "  --older-than UMUR   hanya berkas yang lebih tua dari UMUR, misalnya 12h atau 7d\n"
           "  --all-profiles      " +
           profile_rows_text() +
           " setiap profil lokal (perlu hak administrator)\n"
           "  --json              satu dokumen JSON pada keluaran standar\n"
           "  --schedule JADWAL   mendaftarkan (daily, weekly) atau menghapus (off) tugas \"Dustrova\"\n"
           "                      di Task Scheduler; hanya salinan yang terpasang di Program Files\n"
           "  --help              bantuan ini\n"
           "  --version           versi program\n"
           "\n"
           "Kode keluar: 0 selesai; 1 ada baris yang ditolak, berubah lokasi, tanpa hak atau gagal;\n"
           "2 perintah salah (tidak ada yang diukur atau dihapus).\n";
}

} // namespace console
