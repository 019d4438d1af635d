/*
 * Turns the command line into an Options value or a single error text, consulting nothing but its
 * arguments and the table of rows. parse_arguments goes through the arguments once, left to right,
 * passes values to the small parsers for rows, ages, times and days, and stops at the first error.
 * Checks that involve several options wait until the loop has ended, so the order in which options
 * are given does not affect them. The row names in the usage text come from the same table that
 * the parser looks them up in.
 */
#include "arguments.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "rows.h"

namespace console {

namespace {

// The largest age accepted: 36,600 days, or 3,162,240,000 seconds. That product does not fit in 32
// bits, so the constant is 64 bits wide, as is the arithmetic in parse_age.
constexpr std::int64_t MAX_AGE_DAYS = 100 * 366;

struct DayName {
    Weekday day;
    std::string_view indonesian;
    std::string_view english;
    std::string_view element;
};

constexpr std::array<DayName, 7> DAY_NAMES = {{
    {Weekday::sunday, "Minggu", "sunday", "Sunday"},
    {Weekday::monday, "Senin", "monday", "Monday"},
    {Weekday::tuesday, "Selasa", "tuesday", "Tuesday"},
    {Weekday::wednesday, "Rabu", "wednesday", "Wednesday"},
    {Weekday::thursday, "Kamis", "thursday", "Thursday"},
    {Weekday::friday, "Jumat", "friday", "Friday"},
    {Weekday::saturday, "Sabtu", "saturday", "Saturday"},
}};

// Folds only A to Z, by hand, so the result does not depend on the process's locale; any other
// byte must match exactly.
bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// Searches by value rather than indexing, so the table's order need not follow the enum's. A value
// outside the enum gets the first entry, Sunday, so the returned reference always points into the
// table.
const DayName& day_name(Weekday day) {
    for (const DayName& name : DAY_NAMES)
        if (name.day == day)
            return name;
    return DAY_NAMES[0];
}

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
    // Names are collected first and keys is replaced only once the whole list is known to be good,
    // so an error leaves it untouched.
    std::vector<std::string_view> asked;
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        // Without a further comma the count is npos, which takes the rest of the list. After a
        // trailing comma, as in "a,", start equals the list's size; substr allows that and yields
        // an empty name.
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
    // Walking the table rather than the request puts the keys in table order, and a name given
    // twice adds nothing.
    for (const junk::Row& row : junk::rows())
        if (std::find(asked.begin(), asked.end(), row.key) != asked.end())
            keys.push_back(row.key);
    return {};
}

} // namespace

// An unknown key gives an empty view here, while key_of_id answers an unknown id with nullopt, so
// callers must test the two differently.
std::string_view id_of_key(std::string_view key) {
    const junk::Row* row = junk::row_of(key);
    return row ? row->id : std::string_view();
}

std::optional<std::string_view> key_of_id(std::string_view id) {
    const junk::Row* row = junk::row_of_id(id);
    return row ? std::optional<std::string_view>(row->key) : std::nullopt;
}

bool is_help_switch(std::string_view argument) {
    return argument == "--help" || argument == "-h" || argument == "-?" || argument == "/?";
}

std::optional<int> parse_time_of_day(std::string_view text) {
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    // The length test comes first, so the digit checks never read past the text. The fixed shape
    // refuses "3:00" and "03:00:00".
    if (text.size() != 5 || text[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4))
        return std::nullopt;
    const int hours = (text[0] - '0') * 10 + (text[1] - '0');
    const int minutes = (text[3] - '0') * 10 + (text[4] - '0');
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    // "21:30" gives 21 * 60 + 30 = 1290. The largest result is 1439, for "23:59"; "24:00" is
    // refused above.
    return hours * 60 + minutes;
}

std::optional<Weekday> parse_weekday(std::string_view text) {
    for (const DayName& name : DAY_NAMES)
        if (same_letters(text, name.indonesian) || same_letters(text, name.english))
            return name.day;
    return std::nullopt;
}

std::string_view weekday_label(Weekday day) {
    return day_name(day).indonesian;
}

std::string_view weekday_element(Weekday day) {
    return day_name(day).element;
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
    // from_chars takes no plus sign or leading space, and reports a number too large for 64 bits
    // as an error. The end check refuses leftovers such as "1.5d", and the lower bound refuses 0
    // and negatives. The limit is converted to the unit before comparing, 36,600 for d and 878,400
    // for h, so the multiplication below cannot overflow.
    if (error != std::errc() || end != number.data() + number.size() || value < 1 ||
        value > MAX_AGE_DAYS * 86'400 / seconds)
        return std::nullopt;
    return value * seconds;
}

// The error describes the earliest wrong argument or, when each is right by itself, the first
// failed check after the loop. When error is set, options holds whatever had been parsed up to
// then and must not be acted on.
Parsed parse_arguments(const std::vector<std::string>& args) {
    Parsed parsed;
    Options& o = parsed.options;
    // These record that an option was given, which the value alone cannot show for --at and --day:
    // "--at 03:00" and "--day minggu" equal the defaults.
    bool age_given = false;
    bool at_given = false;
    bool day_given = false;
    auto fail = [&](std::string text) {
        parsed.error = std::move(text);
        return parsed;
    };
    // Returns an error text, empty on success. The first test catches two different commands, the
    // second the same one twice, so "--scan --clean" and "--scan --scan" get different messages.
    auto set_command = [&](Command command) {
        if (o.command != Command::none && o.command != command)
            return "Hanya satu perintah sekaligus: " + std::string(command_name(o.command)) + " dan " +
                   std::string(command_name(command));
        if (o.command == command)
            return std::string(command_name(command)) + " diberikan dua kali";
        o.command = command;
        return std::string();
    };
    // A switch that says yes or no: given twice is as wrong as any other option given twice.
    auto set_flag = [&](bool& flag, const std::string& name) {
        if (flag)
            return name + " diberikan dua kali";
        flag = true;
        return std::string();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Every option whose branch reads args[++i] must be listed here, because the test below
        // keeps that index in range. The next argument is taken as the value whatever it looks
        // like: "--rows --json" treats "--json" as a list of rows.
        const bool takes_value =
            a == "--rows" || a == "--older-than" || a == "--schedule" || a == "--at" || a == "--day";
        if (takes_value && i + 1 >= args.size())
            return fail(a + " memerlukan nilai");
        std::string error;
        if (a == "--scan") {
            error = set_command(Command::scan);
        } else if (a == "--clean") {
            error = set_command(Command::clean);
        } else if (is_help_switch(a)) {
            error = set_command(Command::help);
        } else if (a == "--version") {
            error = set_command(Command::version);
        } else if (a == "--schedule") {
            error = set_command(Command::schedule);
            // The value is consumed even when set_command has failed, and that earlier error is
            // kept over one about the schedule's word.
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
        } else if (a == "--at") {
            if (at_given)
                return fail("--at diberikan dua kali");
            at_given = true;
            const std::string& value = args[++i];
            if (const std::optional<int> at = parse_time_of_day(value))
                o.at_minutes = *at;
            else
                error = "Jam tidak sah: " + value + " (JJ:MM, misalnya 03:00 atau 21:30)";
        } else if (a == "--day") {
            if (day_given)
                return fail("--day diberikan dua kali");
            day_given = true;
            const std::string& value = args[++i];
            if (const std::optional<Weekday> day = parse_weekday(value))
                o.day = *day;
            else
                error = "Hari tidak dikenal: " + value + " (senin, selasa, rabu, kamis, jumat, sabtu atau minggu)";
        } else if (a == "--all-profiles") {
            error = set_flag(o.all_profiles, a);
        } else if (a == "--json") {
            error = set_flag(o.json, a);
        } else if (a == "--quiet") {
            error = set_flag(o.quiet, a);
        } else {
            error = "Pilihan tidak dikenal: " + a;
        }
        if (!error.empty())
            return fail(error);
    }
    if (o.command == Command::none)
        return fail("Tidak ada perintah: pilih --scan, --clean atau --schedule");
    // Without --rows, the rows marked checked_at_start are used, in table order as parse_rows
    // gives them. This comes before the checks below because those apply to default rows too.
    if (!o.rows_given)
        for (const junk::Row& row : junk::rows())
            if (row.checked_at_start)
                o.keys.push_back(row.key);
    // Zero can only mean that no age was given, since parse_age refuses it. The check covers
    // --scan as well as cleaning.
    if (o.older_than != 0)
        for (std::string_view key : o.keys)
            if (const junk::Row* row = junk::row_of(key); row && row->walk == junk::RowWalk::recycle_bins)
                return fail("--older-than tidak berlaku untuk " + std::string(row->id) + ": " +
                            std::string(row->label) + " dikosongkan seluruhnya");
    // What only Windows removes is never emptied: asking for it is a mistake, told before anything runs.
    if (o.command == Command::clean || o.command == Command::schedule)
        for (std::string_view key : o.keys)
            if (const junk::Row* row = junk::row_of(key); row && row->shown_only)
                return fail(std::string(row->id) + " hanya dapat dipindai: " + std::string(row->label) +
                            " dihapus oleh Windows sendiri");
    if (o.command == Command::schedule && o.json)
        return fail("--schedule tidak menerima --json");
    if (o.json && o.quiet)
        return fail("--quiet dan --json tidak dapat dipakai bersama");
    // A time belongs only to a task being registered, so "--schedule off --at 03:00" is refused
    // rather than ignored.
    if (at_given && (o.command != Command::schedule || o.schedule == Schedule::off))
        return fail("--at hanya untuk --schedule daily atau --schedule weekly");
    if (day_given && (o.command != Command::schedule || o.schedule != Schedule::weekly))
        return fail("--day hanya untuk --schedule weekly");
    return parsed;
}

namespace {

// The rows' ids, comma-separated and wrapped to the usage's column.
std::string row_ids_text() {
    // The indent is 22 spaces, the column where usage() starts its descriptions, and counts
    // towards the limit of 96. An id is never split: when it would cross the limit, the line is
    // closed first.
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

// The row ids and profile labels come from the table, but the defaults are typed out: 03:00 and
// minggu repeat at_minutes and day in Options and must be changed together with them.
std::string usage() {
    return "Penggunaan:\n"
           "  Dustrova --scan|--clean [--rows DAFTAR] [--older-than UMUR] [--all-profiles] [--json|--quiet]\n"
           "  Dustrova --schedule daily|weekly|off [--at JAM] [--day HARI] [--rows DAFTAR] [--older-than UMUR]\n"
           "           [--all-profiles] [--quiet]\n"
           "  Dustrova --help | -h | -? | /?\n"
           "  Dustrova --version [--json]\n"
           "\n"
           "  --scan              mengukur baris yang dipilih\n"
           "  --clean             mengosongkan baris yang dipilih\n"
           "  --rows DAFTAR       baris, dipisah koma:\n" +
           row_ids_text() +
           "  --older-than UMUR   hanya berkas yang lebih tua dari UMUR, misalnya 12h atau 7d\n"
           "  --all-profiles      " +
           profile_rows_text() +
           " setiap profil lokal\n"
           "                      (hanya di Windows, perlu hak administrator)\n"
           "  --json              satu dokumen JSON pada keluaran standar\n"
           "  --quiet             tanpa keluaran kecuali kesalahan (pada galat standar) dan kode keluar\n"
           "  --schedule JADWAL   mendaftarkan (daily, weekly) atau menghapus (off) tugas \"Dustrova\"\n"
           "                      di Task Scheduler; hanya salinan yang terpasang di Program Files\n"
           "  --at JAM            jam tugas itu, JJ:MM (bawaan: 03:00)\n"
           "  --day HARI          hari tugas mingguan: senin, selasa, rabu, kamis, jumat, sabtu atau\n"
           "                      minggu (bawaan); nama Inggris (monday ... sunday) juga diterima\n"
           "  --help, -h, -?, /?  bantuan ini\n"
           "  --version           versi program (dengan --json: sebagai dokumen JSON)\n"
           "\n"
           "Kode keluar: 0 selesai; 1 ada baris yang ditolak, berubah lokasi, tanpa hak atau gagal;\n"
           "2 perintah salah (tidak ada yang diukur atau dihapus).\n";
}

} // namespace console
