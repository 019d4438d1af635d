// The console form's pieces that decide without a shell around them: the command line, the age
// rule as the engine applies it, the JSON's text, the Event Log's record and the scheduled task's definition.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include "../junk/age_cut.h"
#endif

#include "arguments.h"
#include "clock_text.h"
#include "console.h"
#include "event_record.h"
#include "operations.h"
#include "place/place.h"
#include "platform/administration.h"
#include "platform/platform.h"
#include "report.h"
#include "schedule.h"

namespace fs = std::filesystem;
using console::Command;

namespace {

// One command line and what parse_arguments must answer to it. The keys are compared only for a
// line expected to be right, so the refused cases leave them out.
struct ArgumentCase {
    // Starts at the first real argument, without the program's name; the cases for console::wanted
    // further down do carry the name in front.
    std::vector<std::string> args;
    std::string error; // a part of the message; empty when the line is right
    // The ids as the program keeps them, written with underscores, while the command line takes
    // hyphens: user-temp becomes user_temp, and recycle-bin becomes recycle.
    std::vector<std::string_view> keys = {};
};

// Each case goes through parse_arguments on its own. The right lines pin down the chosen rows, the
// wrong ones a telling part of the message, so a message may be reworded around that part without
// breaking the test.
TEST(ConsoleArguments, EveryWrongLineIsRefusedAndEveryRightOneParsed) {
    // The rows taken when --rows is not given. Commands that touch no row, such as --help and
    // --version, carry the same list. The recycle bin, the browser cache and the previous
    // installation are not in it and have to be asked for by id.
    const std::vector<std::string_view> checked = {"user_temp", "win_temp", "prefetch", "wu_cache", "thumb", "recent"};
    // The answer to --rows follows the program's own order and holds a row once:
    // recent,user-temp,recent gives user_temp, recent. A repeated option or command is refused
    // even when both values agree. Ids are strict, so user_temp with an underscore is an unknown
    // row, and a trailing comma counts as an empty name. The age of twenty nines does not fit 64
    // bits and must be refused, not wrapped to some smaller number.
    const std::vector<ArgumentCase> cases = {
        {{"--scan"}, "", checked},
        {{"--clean", "--rows", "recent,user-temp,recent"}, "", {"user_temp", "recent"}},
        {{"--scan", "--rows", "recycle-bin", "--json"}, "", {"recycle"}},
        // The other places are asked for by id; the previous installation is only ever scanned.
        {{"--clean", "--rows", "error-reports,browser-cache,shader-cache,delivery-optimization"},
         "",
         {"browser_cache", "delivery_optimization", "shader_cache", "error_reports"}},
        {{"--scan", "--rows", "windows-old,recent"}, "", {"recent", "windows_old"}},
        {{"--clean", "--rows", "windows-old"}, "windows-old hanya dapat dipindai"},
        {{"--clean", "--rows", "user-temp,windows-old"}, "dihapus oleh Windows sendiri"},
        {{"--schedule", "daily", "--rows", "windows-old"}, "windows-old hanya dapat dipindai"},
        {{"--clean", "--rows", "user-temp", "--older-than", "1d"}, "", {"user_temp"}},
        {{"--schedule", "weekly", "--older-than", "12h"}, "", checked},
        {{"--help"}, "", checked},
        {{"/?"}, "", checked},
        {{"-?"}, "", checked},
        {{"-h"}, "", checked},
        {{"--version", "--json"}, "", checked},
        {{"--scan", "--quiet"}, "", checked},
        {{"--scan", "--list", "--json", "--rows", "recent"}, "", {"recent"}},
        {{"--clean", "--list"}, "--list hanya untuk --scan"},
        {{"--schedule", "daily", "--list"}, "--list hanya untuk --scan"},
        {{"--version", "--list"}, "--list hanya untuk --scan"},
        {{"--scan", "--list", "--quiet"}, "--list dan --quiet"},
        {{"--scan", "--list", "--list"}, "--list diberikan dua kali"},
        {{"--schedule", "weekly", "--day", "Rabu", "--at", "21:30"}, "", checked},
        {{"--schedule", "weekly", "--day", "friday"}, "", checked},
        {{"--schedule", "daily", "--at", "00:00", "--quiet"}, "", checked},
        {{"/?", "-h"}, "dua kali"},
        {{"/h"}, "Pilihan tidak dikenal: /h"},
        {{"--scan", "--json", "--json"}, "--json diberikan dua kali"},
        {{"--scan", "--all-profiles", "--all-profiles"}, "--all-profiles diberikan dua kali"},
        {{"--scan", "--quiet", "--quiet"}, "--quiet diberikan dua kali"},
        {{"--scan", "--quiet", "--json"}, "--quiet dan --json"},
        {{"--schedule", "daily", "--at", "3:00"}, "Jam tidak sah"},
        {{"--schedule", "daily", "--at", "24:00"}, "Jam tidak sah"},
        {{"--schedule", "daily", "--at", "12:60"}, "Jam tidak sah"},
        {{"--schedule", "daily", "--at", "12.30"}, "Jam tidak sah"},
        {{"--schedule", "daily", "--at"}, "memerlukan nilai"},
        {{"--schedule", "daily", "--at", "01:00", "--at", "02:00"}, "--at diberikan dua kali"},
        {{"--schedule", "off", "--at", "01:00"}, "--at hanya untuk"},
        {{"--clean", "--at", "01:00"}, "--at hanya untuk"},
        {{"--schedule", "weekly", "--day", "someday"}, "Hari tidak dikenal: someday"},
        {{"--schedule", "weekly", "--day", "sen"}, "Hari tidak dikenal"},
        {{"--schedule", "daily", "--day", "senin"}, "--day hanya untuk --schedule weekly"},
        {{"--scan", "--day", "senin"}, "--day hanya untuk"},
        {{"--schedule", "weekly", "--day", "senin", "--day", "selasa"}, "--day diberikan dua kali"},
        {{}, "Tidak ada perintah"},
        {{"--json"}, "Tidak ada perintah"},
        {{"--scan", "--clean"}, "Hanya satu perintah"},
        {{"--scan", "--scan"}, "dua kali"},
        {{"--scan", "--bogus"}, "Pilihan tidak dikenal: --bogus"},
        {{"--scan", "-x"}, "Pilihan tidak dikenal"},
        {{"--scan", "--rows", "user-temp,bogus"}, "Baris tidak dikenal: bogus"},
        {{"--scan", "--rows", "user_temp"}, "Baris tidak dikenal"},
        {{"--scan", "--rows", ""}, "nama kosong"},
        {{"--scan", "--rows", "recent,"}, "nama kosong"},
        {{"--scan", "--rows"}, "memerlukan nilai"},
        {{"--scan", "--rows", "recent", "--rows", "recent"}, "dua kali"},
        {{"--clean", "--older-than", "7"}, "Umur tidak sah"},
        {{"--clean", "--older-than", "0d"}, "Umur tidak sah"},
        {{"--clean", "--older-than", "-3d"}, "Umur tidak sah"},
        {{"--clean", "--older-than", "3w"}, "Umur tidak sah"},
        {{"--clean", "--older-than", "d"}, "Umur tidak sah"},
        {{"--clean", "--older-than", "99999999999999999999d"}, "Umur tidak sah"},
        {{"--clean", "--older-than"}, "memerlukan nilai"},
        {{"--clean", "--rows", "recycle-bin", "--older-than", "1d"}, "recycle-bin"},
        {{"--schedule", "monthly"}, "Jadwal tidak dikenal"},
        {{"--schedule"}, "memerlukan nilai"},
        {{"--schedule", "daily", "--json"}, "--schedule tidak menerima --json"},
        {{"--scan", "--schedule", "off"}, "Hanya satu perintah"},
    };
    for (const ArgumentCase& c : cases) {
        // The arguments joined again, so that a failure tells which of the many cases it belongs
        // to.
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        const console::Parsed parsed = console::parse_arguments(c.args);
        // An empty expectation needs its own exact comparison: searching for an empty string
        // succeeds in any message, so a right line that was refused would pass unnoticed.
        if (c.error.empty()) {
            EXPECT_EQ(parsed.error, "") << line;
            // Compared as whole lists, so a changed order or a row given twice fails as well as a
            // wrong row.
            EXPECT_EQ(parsed.options.keys, c.keys) << line;
        } else {
            // A right answer with no error also fails here, because the expected part is not found
            // in an empty message.
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << line << "→ " << parsed.error;
        }
    }
}

// The window's own arguments (the Run value's, the elevated copy's first) never start the console form;
// anything else that looks like an option does, and a wrong one then gets the usage.
TEST(ConsoleArguments, TheWindowsOwnArgumentsStayTheWindows) {
    // A full command line, program name first, and whether it belongs to the console form.
    struct Case {
        std::vector<std::string> args;
        bool console;
    };
    // With two dashes an unknown option still counts as a wish for the console, so --bogus gets an
    // answer there. With one dash or a slash only the known help switches count: -x and /x leave
    // the window to open, although parse_arguments itself refuses -x as unknown. Finding the
    // window's own argument in front does not end the search: --tray followed by --clean is a
    // console line.
    const Case cases[] = {
        {{"Dustrova"}, false},
        {{"Dustrova", "--tray"}, false},
        {{"Dustrova", "--elevated-copy"}, false},
        {{"Dustrova", "--elevated-copy", "--tray"}, false},
        {{"Dustrova", "file.txt"}, false},
        {{"Dustrova", "--scan"}, true},
        {{"Dustrova", "--tray", "--clean"}, true},
        {{"Dustrova", "--bogus"}, true},
        {{"Dustrova", "--scan", "--elevated-copy"}, true},
        // Windows' help switches, and Unix's short one, give the help and never open the window.
        {{"Dustrova", "/?"}, true},
        {{"Dustrova", "-?"}, true},
        {{"Dustrova", "-h"}, true},
        {{"Dustrova", "--tray", "/?"}, true},
        {{"Dustrova", "/x"}, false},
        {{"Dustrova", "-x"}, false},
    };
    // The caller hands in --tray as the window's argument. --elevated-copy is not handed in and is
    // still accepted in first place, so console::wanted has to know that one by itself.
    for (const Case& c : cases)
        EXPECT_EQ(console::wanted(c.args, {"--tray"}), c.console) << ::testing::PrintToString(c.args);
}

// The three parsers tell a wrong text by an empty result, and the two weekday texts are checked
// from the same table as the names, so a day parsed from either language leads to one label and
// one element.
TEST(ConsoleArguments, TimesAreHoursAndMinutesAndDaysAreNamedInEitherLanguage) {
    // Midnight is minute 0 and a valid answer. That is why failure is an empty result and not a
    // zero: a caller testing the number itself would lose 00:00.
    EXPECT_EQ(console::parse_time_of_day("00:00"), 0);
    EXPECT_EQ(console::parse_time_of_day("03:00"), 180);
    // The last minute of the day, 1439; 24:00 is refused just below.
    EXPECT_EQ(console::parse_time_of_day("23:59"), 23 * 60 + 59);
    // The form is exactly two digits, a colon and two digits. Spaces are not trimmed and a leading
    // zero is not supplied, so 3:00 is refused where 03:00 gives 180.
    for (const char* wrong :
         {"", "3:00", "03:0", "24:00", "03:60", "0300", "03-00", " 03:00", "03:00 ", "ab:cd", "-1:00"})
        EXPECT_FALSE(console::parse_time_of_day(wrong)) << wrong;
    // A name as typed, the day it means, and the two texts made from that day: the label in
    // Indonesian and the element in English, which is the one the task's XML needs.
    struct Day {
        const char* name;
        console::Weekday day;
        const char* label;
        const char* element;
    };
    using console::Weekday;
    // The mixed capitals are on purpose: SELASA and Senin must be found like rabu. Sunday, Monday
    // and Saturday come in both languages, and the English name still yields the Indonesian label.
    const Day days[] = {
        {"minggu", Weekday::sunday, "Minggu", "Sunday"},   {"Senin", Weekday::monday, "Senin", "Monday"},
        {"SELASA", Weekday::tuesday, "Selasa", "Tuesday"}, {"rabu", Weekday::wednesday, "Rabu", "Wednesday"},
        {"kamis", Weekday::thursday, "Kamis", "Thursday"}, {"jumat", Weekday::friday, "Jumat", "Friday"},
        {"sabtu", Weekday::saturday, "Sabtu", "Saturday"}, {"sunday", Weekday::sunday, "Minggu", "Sunday"},
        {"Monday", Weekday::monday, "Senin", "Monday"},    {"saturday", Weekday::saturday, "Sabtu", "Saturday"},
    };
    for (const Day& d : days) {
        SCOPED_TRACE(d.name);
        // Stops the test at the first name that is not understood; the trace set above tells which
        // one it was.
        ASSERT_EQ(console::parse_weekday(d.name), d.day);
        EXPECT_EQ(console::weekday_label(d.day), d.label);
        EXPECT_EQ(console::weekday_element(d.day), d.element);
    }
    // Names are taken whole: no abbreviation, no other spelling, no space at the end.
    for (const char* wrong : {"", "mon", "jum'at", "senin ", "hari"})
        EXPECT_FALSE(console::parse_weekday(wrong)) << wrong;
}

// An age comes back in seconds, so 7d is 604800. The number must be whole and above zero, with a
// lower-case h or d directly behind it; a sign, a space, a fraction or another unit makes the
// whole text wrong.
TEST(ConsoleArguments, AgesAreWholeHoursOrDays) {
    EXPECT_EQ(console::parse_age("12h"), 12 * 3600);
    EXPECT_EQ(console::parse_age("7d"), 7 * 86400);
    EXPECT_EQ(console::parse_age("1h"), 3600);
    for (const char* wrong : {"", "h", "7", "7D", "7 d", " 7d", "+7d", "7.5d", "0h", "1m", "d7"})
        EXPECT_FALSE(console::parse_age(wrong)) << wrong;
}

// A tree with files made old and new; scan and clean with the same moment agree, and only the old go.
TEST(ConsoleAgeRule, ScanAndCleanCountAndRemoveOnlyOldFiles) {
    const fs::path root = fs::temp_directory_path() /
                          ("dustrova-age-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // The folder's name may be the same in a later run, so what a broken-off run left is removed
    // first. Left-over files would change the byte counts expected below.
    fs::remove_all(root);
    // Makes a file of the given size and then sets its last write time back. The time has to come
    // last: the stream is a temporary that is closed at the end of its own statement, and writing
    // to the file afterwards would make it new again.
    const auto write = [&](const fs::path& rel, std::size_t size, std::chrono::hours age) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << std::string(size, 'j');
        fs::last_write_time(root / rel, fs::file_time_type::clock::now() - age);
    };
    // Under Wine a file's creation time follows its last write time, so both are old here. Linux cannot set
    // a status change back: the old files are made first and the cut lies after them.
    write("old.tmp", 1000, std::chrono::hours(72));
    write("old_only/a.log", 3000, std::chrono::hours(48));
    write("mixed/old.log", 4000, std::chrono::hours(30));
    const auto now = std::chrono::system_clock::now();
    // One day before now, in seconds since 1970. The old files lie 72, 48 and 30 hours back and so
    // before the cut; the new ones, 0 and 1 hour old, lie after it.
    std::int64_t cut = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count() - 86400;
#ifndef _WIN32
    // This call must stay between the last old file and the first new one. The status change time
    // is the moment the file was really touched, whatever last write time it was given, so only
    // the order of creation separates old from new here.
    cut = cut_after(root / "mixed" / "old.log", fs::temp_directory_path());
#endif
    write("new.tmp", 2000, std::chrono::hours(0));
    write("mixed/new.log", 5000, std::chrono::hours(1));
    fs::create_directories(root / "empty");
    // The temporary folder's path may run through links, so the resolved path is used for opening
    // and again for each call below. The place stays open for the rest of the test while the pin
    // carries its id.
    const junk::OpenPlace place = junk::OpenPlace::open_location(fs::canonical(root));
    ASSERT_TRUE(place.is_open());
    junk::Pin pin;
    pin.id = place.id();
    // The one cut serves both the scan and the clean. Taking the time anew for each could let a
    // file cross the boundary between counting and removing.
    pin.files_before = cut;
    // Starts as true so that the check after the scan proves dir_size wrote the answer itself and
    // did not just leave the variable alone.
    bool moved = true;
    // 8000 bytes from the three old files. The 7000 bytes of the new ones are left out, including
    // new.log, which shares a folder with an old file.
    EXPECT_EQ(junk::dir_size(fs::canonical(root), pin, nullptr, &moved), 1000 + 3000 + 4000);
    EXPECT_FALSE(moved);
    // The clean must free just what the scan promised, which is the point of giving both the same
    // pin.
    EXPECT_EQ(junk::clean_dir(fs::canonical(root), pin, junk::Progress{}, &moved), 1000 + 3000 + 4000);
    EXPECT_FALSE(fs::exists(root / "old.tmp"));
    // Its single file was old, so nothing keeps the folder. The folder named mixed stays, because
    // new.log is still in it.
    EXPECT_FALSE(fs::exists(root / "old_only")) << "a folder empty after the rule goes";
    EXPECT_FALSE(fs::exists(root / "mixed" / "old.log"));
    EXPECT_TRUE(fs::exists(root / "new.tmp"));
    EXPECT_TRUE(fs::exists(root / "mixed" / "new.log"));
    // Zero switches the age rule off. The scan then finds the 7000 bytes that the clean had left,
    // which also shows that the new files were not shortened.
    pin.files_before = 0;
    EXPECT_EQ(junk::dir_size(fs::canonical(root), pin, nullptr, &moved), 2000 + 5000) << "no rule: every file";
    fs::remove_all(root);
}

// A folder's name can hold any bytes on Linux, so the writer has to make valid JSON of text that
// is not valid UTF-8.
TEST(ConsoleJson, TextThatIsNotUtf8OrHoldsQuotesStillParses) {
    console::Report report;
    report.command = Command::clean;
    report.started = "2027-01-01T00:00:00Z";
    junk::RowOutcome row;
    row.key = "user_temp";
    row.folders = {"/tmp/a\"b\\c\nd\xff\xc3\xa9\xed\xa0\x80\xf0\x9f\x98\x80\xe2\x86\x92"};
    row.bytes = 12;
    report.rows.push_back(row);
    report.total = 12;
    const std::string json = console::json_of(report);
    // Quotes, a backslash and a newline escaped; a stray byte and a surrogate each U+FFFD; é, an emoji
    // (as a surrogate pair) and → as escapes: the document is ASCII.
    EXPECT_NE(json.find(R"("/tmp/a\"b\\c\u000ad\ufffd\u00e9\ufffd\ufffd\ufffd\ud83d\ude00\u2192")"), std::string::npos)
        << json;
    // The cast matters where plain char is signed: a byte such as 0xc3 would be negative there and
    // pass the comparison.
    for (const char c : json)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    EXPECT_NE(json.find(R"("freed": 12})"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("command": "clean")"), std::string::npos);
    EXPECT_EQ(json.find("\"profile\""), std::string::npos) << "only with --all-profiles";
}

// A clean of `rows` rows, each with one folder named `folder`.
console::Report clean_report(std::size_t rows, const std::string& folder, junk::RowState state) {
    // Builds a report whose figures can be worked out from the number of rows, since the tests
    // below check totals and counts by state against it.
    console::Report report;
    report.command = Command::clean;
    report.started = "2027-01-01T00:00:00Z";
    for (std::size_t i = 0; i < rows; ++i) {
        junk::RowOutcome row;
        row.key = "user_temp";
        // Gives each row a profile of its own, so rows with the same key and folder can still be
        // told apart.
        row.profile = "user" + std::to_string(i);
        // Rows 0, 3, 6 and so on take the given state, the others are found. So 270 rows hold 90
        // of the given state and 180 found, and a report of a single row has just the given state.
        row.state = i % 3 == 0 ? state : junk::RowState::found;
        row.folders = {folder};
        row.bytes = 10;
        report.rows.push_back(row);
        // Keeps the total in step with the rows: 270 rows of 10 bytes give the 2700 looked for in
        // the summary.
        report.total += 10;
    }
    return report;
}

// Three sizes are tried: a small report that is passed whole, a large one that is replaced by a
// summary, and two that lie on the limit and just past it.
TEST(ConsoleEventRecord, TheWholeJsonWhenItFitsElseTotalsAndRowsByState) {
    // A folder named "%%1" would be an insertion in Event Viewer's text.
    const console::Report small = clean_report(2, "C:\\Users\\ana\\%%1 100%", junk::RowState::refused);
    const std::string small_json = console::json_of(small);
    const std::string small_text = console::event_text(small, 1, small_json);
    EXPECT_EQ(small_text.find('%'), std::string::npos) << small_text;
    std::string unescaped = small_text;
    // Undoes the escape to compare with the original document. Each escape is six characters long,
    // and the '%' put in its place cannot form a new one, so the loop comes to an end.
    for (std::size_t at; (at = unescaped.find("\\u0025")) != std::string::npos;)
        unescaped.replace(at, 6, "%");
    EXPECT_EQ(unescaped, small_json) << "the same document, '%' written as its JSON escape";

    // 90 profiles of three rows each, as on a shared machine: far past what one insertion string takes.
    const std::string long_folder = "C:\\Users\\" + std::string(120, 'x') + "\\AppData\\Local\\Temp";
    const console::Report large = clean_report(270, long_folder, junk::RowState::refused);
    const std::string large_json = console::json_of(large);
    // The rest of this part means something only if the document is really too long. The letters x
    // alone make 270 times 120, or 32400 characters; if the limit is ever raised past this
    // document, the test stops here and does not pass for the wrong reason.
    ASSERT_GT(large_json.size(), console::EVENT_TEXT_LIMIT);
    const std::string large_text = console::event_text(large, 1, large_json);
    EXPECT_LE(large_text.size(), console::EVENT_TEXT_LIMIT);
    // The counts follow from clean_report: every third of 270 rows is refused, which gives 90
    // refused and the same number of problems. The last part includes the closing brace, so the
    // summary is a finished document and not the long one cut short.
    for (const char* part :
         {"\"schema\": 1", "\"command\": \"clean\"", "\"started\": \"2027-01-01T00:00:00Z\"", "\"rows_listed\": false",
          "\"rows_by_state\": {\"found\": 180, \"refused\": 90}", "\"totals\": {\"rows\": 270, \"problems\": 90, ",
          "\"freed\": 2700},\n  \"exit_code\": 1\n}"})
        EXPECT_NE(large_text.find(part), std::string::npos) << part << "\n" << large_text;
    // Three x in a row come only from the long folder name, so finding them would mean that a row
    // got through.
    EXPECT_EQ(large_text.find("xxx"), std::string::npos) << "no row is listed";

    // At the limit exactly the whole document goes; one character more and the summary does.
    const std::size_t base = console::json_of(clean_report(1, "", junk::RowState::found)).size();
    // Guards the subtractions below: the sizes are unsigned, and a base above the limit would wrap
    // to an enormous string length.
    ASSERT_LT(base, console::EVENT_TEXT_LIMIT);
    const console::Report at_limit =
        clean_report(1, std::string(console::EVENT_TEXT_LIMIT - base, 'a'), junk::RowState::found);
    const std::string at_limit_json = console::json_of(at_limit);
    // Checks the arithmetic before relying on it: a folder name of limit minus base letters must
    // give a document of exactly the limit.
    ASSERT_EQ(at_limit_json.size(), console::EVENT_TEXT_LIMIT);
    // The limit itself is still allowed. With no '%' in the text nothing is escaped, so the
    // document comes back unchanged.
    EXPECT_EQ(console::event_text(at_limit, 0, at_limit_json), at_limit_json);
    // The JSON is again exactly at the limit, with one letter exchanged for a '%'. The escape adds
    // five characters, so the text goes over. The length therefore has to be judged after
    // escaping, not before.
    const console::Report past =
        clean_report(1, std::string(console::EVENT_TEXT_LIMIT - base - 1, 'a') + "%", junk::RowState::found);
    EXPECT_NE(console::event_text(past, 0, console::json_of(past)).find("\"rows_listed\": false"), std::string::npos)
        << "a '%' counts as the six characters of its escape";
}

// The writer is passed in as a function, so both outcomes of a write can be tried without an Event
// Log.
TEST(ConsoleEventRecord, AFailedWriteIsSaidAndAWarningIsAWarning) {
    const console::Report report = clean_report(3, "C:\\Temp", junk::RowState::refused);
    const std::string json = console::json_of(report);
    // The warning follows from the exit code alone; whether the write succeeded decides only what
    // is told to the user afterwards.
    struct Case {
        int exit_code;
        bool written;
        bool warning;
    };
    for (const Case c : {Case{0, true, false}, Case{1, true, true}, Case{1, false, true}, Case{0, false, false}}) {
        std::string got;
        // Begins as the opposite of what is expected, so a writer that is never called fails the
        // check below.
        bool warned = !c.warning;
        // Keeps what it is handed and answers as the case demands; false stands for a write that
        // failed.
        const std::string said = console::record_clean(report, c.exit_code, json, [&](const std::string& text, bool w) {
            got = text;
            warned = w;
            return c.written;
        });
        // The record must carry the text event_text makes, whether or not the write then succeeds.
        EXPECT_EQ(got, console::event_text(report, c.exit_code, json));
        EXPECT_EQ(warned, c.warning) << c.exit_code;
        if (c.written) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find("tidak dapat ditulis ke Event Log"), std::string::npos) << said;
        }
    }
}

// What a task may run, from what the system said of the program file.
TEST(ConsoleSchedule, OnlyTheFinalPathOfAFileThatVouchesForItselfIsScheduled) {
    using Rule = platform::ProgramFileVerdict::Rule;
    const std::string final_path = "C:\\Program Files\\Dustrova\\Dustrova.com";
    // What the system said of the file, whether this copy is the installed one, and the result:
    // either a path to schedule or a part of the refusal.
    struct Case {
        Rule rule;
        platform::WritableByOthers where;
        bool installed;
        std::string path;
        std::string refusal; // a part of it
    };
    // A path comes out only when the file is trusted and the copy is installed. The last case has
    // two reasons to refuse, and the one about the installation is told, not the one about who can
    // change the folder. When the second field of the place reads link, the sentence speaks of a
    // link and names no account.
    const Case cases[] = {
        {Rule::trusted, {}, true, final_path, ""},
        {Rule::trusted, {}, false, "", "Hanya salinan yang terpasang di Program Files"},
        {Rule::not_the_same, {}, true, "", "bukan program yang sedang berjalan"},
        {Rule::not_opened, {}, true, "", "tidak dapat dibuka"},
        {Rule::changeable,
         {"C:\\Program Files\\Dustrova", "PC\\ana"},
         true,
         "",
         "Salinan ini tidak dijadwalkan: C:\\Program Files\\Dustrova dapat diubah oleh PC\\ana."},
        {Rule::changeable, {"C:\\Program Files", "link"}, true, "", "C:\\Program Files adalah tautan"},
        {Rule::changeable, {"C:\\Program Files\\Dustrova", "PC\\ana"}, false, "", "Hanya salinan"},
    };
    for (const Case& c : cases) {
        // The final path is filled in for the refused cases too, so an empty path in the result is
        // the decision of task_program and not just an empty input passed on.
        const platform::ProgramFileVerdict verdict{c.rule, final_path, c.where};
        const console::TaskProgram program = console::task_program(verdict, c.installed);
        EXPECT_EQ(program.path, c.path) << c.refusal;
        if (c.refusal.empty()) {
            EXPECT_EQ(program.refusal, "");
        } else {
            EXPECT_NE(program.refusal.find(c.refusal), std::string::npos) << program.refusal;
        }
    }
}

// What a clean left is told in the lines and the JSON, row by row and in all, each reason apart.
TEST(ConsoleReport, WhatACleanLeftIsToldByReason) {
    console::Report report;
    report.command = Command::clean;
    junk::RowOutcome row;
    row.key = "user_temp";
    row.folders = {"/tmp/t"};
    row.bytes = 3 * 1024 * 1024;
    row.files = 40;
    // Each pair is a number of files and their bytes. The third reason, no right, keeps its zeros,
    // to show that the lines for people leave it out while the JSON still writes it.
    row.in_use = {2, 5 * 1024 * 1024};
    row.read_only = {5, 3 * 1024 * 1024};
    // The sum of the reasons: 2 and 5 files make 7, 5 MB and 3 MB make 8 MB.
    row.kept = {7, 8 * 1024 * 1024};
    report.rows.push_back(row);
    // With one row the totals equal the row's own figures, which lets the same expected text serve
    // for both further down.
    report.total = row.bytes;
    report.files = row.files;
    report.kept = row.kept;
    report.in_use = row.in_use;
    report.read_only = row.read_only;
    const std::string human = console::human_of(report);
    EXPECT_NE(human.find("→ 3.0 MB dibersihkan\n  2 file tetap (5.0 MB): sedang dipakai\n"
                         "  5 file tetap (3.0 MB): hanya-baca\n"),
              std::string::npos)
        << human;
    EXPECT_EQ(human.find("tanpa izin"), std::string::npos) << "a reason with nothing kept says nothing";
    EXPECT_NE(human.find("✓ Pembersihan selesai. 3.0 MB dibebaskan, 8.0 MB tetap.\n"), std::string::npos) << human;
    const std::string json = console::json_of(report);
    // The sizes are in units of 1024 times 1024, so 8 MB are 8388608 bytes. The text ends with the
    // brace that closes the object, so a field added behind the freed bytes would be noticed.
    const std::string counts =
        R"("files": 40, "kept_files": 7, "kept_bytes": 8388608, "kept": {"in_use": {"files": 2, )"
        R"("bytes": 5242880}, "read_only": {"files": 5, "bytes": 3145728}, "no_right": {"files": 0, )"
        R"("bytes": 0}}, "freed": 3145728})";
    EXPECT_NE(json.find(counts), std::string::npos) << json;
    // The same figures once more, this time directly behind the number of rows and problems in the
    // totals.
    EXPECT_NE(json.find(R"("totals": {"rows": 1, "problems": 0, )" + counts), std::string::npos) << json;
    // A scan counts files, and keeps nothing to tell.
    report.command = Command::scan;
    // The same report read as a scan: the size is now called bytes, since nothing was freed, and
    // the kept figures stay out although the report still holds them.
    EXPECT_NE(console::json_of(report).find(R"("files": 40, "bytes": 3145728})"), std::string::npos);
    EXPECT_EQ(console::json_of(report).find("kept"), std::string::npos);
}

// A scan's list: one line per file under its row's first line, and one entry of one array in the JSON.
TEST(ConsoleReport, AListedFileIsOneLineAndOneEntry) {
    // No command is set here, and the lines below begin with Scan, so a fresh report counts as a
    // scan.
    console::Report report;
    report.list = true;
    junk::RowOutcome row;
    row.key = "user_temp";
    row.bytes = 3000;
    row.files = 2;
    report.rows.push_back(row);
    // An empty reason means the file would go: nothing is added to its line and the JSON says
    // null. A reason gives the words in brackets and a name in the JSON.
    report.listed = {{"user_temp", "/tmp/t/a b.tmp", 1000, 1'700'000'000, std::nullopt},
                     {"user_temp", "/tmp/t/ro.tmp", 2048, 1'700'000'000, junk::KeptReason::read_only}};
    // The written time depends on the zone of the machine, so the expected text is made with the
    // same function. Whether that function is right is the business of the clock test below.
    const std::string when = console::local_iso_time(1'700'000'000);
    const std::string human = console::human_of(report);
    // Sizes below 1024 are shown in bytes, so 1000 stays 1000 B while 2048 becomes 2.0 KB.
    EXPECT_NE(human.find("Scan: User Temp...\n  " + when + "     1000 B  /tmp/t/a b.tmp\n  " + when +
                         "     2.0 KB  /tmp/t/ro.tmp  (tetap: hanya-baca)\n→ "),
              std::string::npos)
        << human;
    const std::string json = console::json_of(report);
    // The raw string runs over several lines, so indentation, line breaks and the place of the
    // list just before the exit code are all part of what is checked.
    EXPECT_NE(json.find(R"(  "list": [
    {"row": "user-temp", "path": "/tmp/t/a b.tmp", "bytes": 1000, "written": ")" +
                        when + R"(", "stays": null},
    {"row": "user-temp", "path": "/tmp/t/ro.tmp", "bytes": 2048, "written": ")" +
                        when + R"(", "stays": "read_only"}
  ],
  "exit_code": 0)"),
              std::string::npos)
        << json;
    // The files are still in the report; the flag alone decides whether they are written.
    report.list = false;
    EXPECT_EQ(console::json_of(report).find("\"list\""), std::string::npos) << "no list unless asked";
}

// The offset is the local clock's distance from UTC, on either side of midnight and of the year's end.
TEST(ConsoleClock, LocalTimeCarriesItsOffset) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows runtime takes no zone names in TZ; the format is checked under Wine by "
                    "tests/e2e/test_console_list.py";
#else
    struct Case {
        const char* zone;
        std::time_t t;
        std::string text;
    };
    // The first row is the plain UTC reading. St John's checks the sign with a half hour: 01:00
    // UTC on 1 January less 3:30 is 21:30 the evening before, and the offset must read -03:30.
    // Kiritimati goes the other way: 12:00 UTC on 31 December plus 14 hours is 02:00 in the new
    // year.
    const Case cases[] = {
        {"UTC", 1'700'000'000, "2023-11-14T22:13:20+00:00"},
        {"Asia/Jakarta", 1'700'000'000, "2023-11-15T05:13:20+07:00"},       // the next day
        {"America/St_Johns", 1'704'070'800, "2023-12-31T21:30:00-03:30"},   // the year before
        {"Pacific/Kiritimati", 1'704'024'000, "2024-01-01T02:00:00+14:00"}, // the year after
    };
    const char* const saved = std::getenv("TZ");
    // Copied into a string because the setenv calls below may invalidate the pointer from getenv.
    // Afterwards the pointer is used only to tell whether TZ was set at all.
    const std::string restore = saved ? saved : "";
    for (const Case& c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        // An expectation and not an assertion: a failed case must not leave the test before the
        // zone is put back.
        EXPECT_EQ(console::local_iso_time(c.t), c.text) << c.zone;
    }
    // An unset TZ and an empty one are different settings, so the variable is removed again if it
    // was not there. Without this, later tests in the same process would run in the last zone of
    // the table.
    if (saved)
        ::setenv("TZ", restore.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
#endif
}

TEST(ConsoleSchedule, TheTaskRunsTheProgramWithRightsAndCatchesUpMissedStarts) {
    const console::Parsed parsed = console::parse_arguments(
        {"--schedule", "weekly", "--rows", "user-temp,recent", "--older-than", "7d", "--all-profiles"});
    ASSERT_EQ(parsed.error, "");
    // The path holds an ampersand, which would break the XML if it were written as it is, and
    // spaces, which are why the command stands in quotes.
    const std::string xml = console::task_xml("C:\\Program Files\\D&R\\Dustrova.exe", parsed.options, "2027-01-02");
    // The task does not repeat --schedule: it runs --clean with the rows, the age and the profiles
    // taken over. The rows are written with hyphens again, in the form the parser accepts. The
    // user is S-1-5-18, the Local System account.
    for (const char* part : {"<Command>\"C:\\Program Files\\D&amp;R\\Dustrova.exe\"</Command>",
                             "<Arguments>--clean --rows user-temp,recent --older-than 7d --all-profiles</Arguments>",
                             "<RunLevel>HighestAvailable</RunLevel>", "<StartWhenAvailable>true</StartWhenAvailable>",
                             "<UserId>S-1-5-18</UserId>", "<ScheduleByWeek>", "2027-01-02T03:00:00"})
        EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
}

// The time and, weekly, the day go into the trigger; without them 03:00 and Sunday.
TEST(ConsoleSchedule, TheTriggerTakesTheTimeAndTheDay) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> parts;
        // A text that must not appear, chosen to catch the other kind of trigger or a default left
        // in beside the value that was asked for.
        std::string absent;
    };
    // 21:30 must replace 03:00, and a named day must replace Sunday, not join it. 00:05 shows that
    // hours and minutes keep their leading zeros, which the date format needs.
    const Case cases[] = {
        {{"--schedule", "daily"}, {"2027-01-02T03:00:00</StartBoundary>", "<ScheduleByDay>"}, "<ScheduleByWeek>"},
        {{"--schedule", "daily", "--at", "21:30"}, {"2027-01-02T21:30:00</StartBoundary>"}, "T03:00"},
        {{"--schedule", "weekly"},
         {"T03:00:00</StartBoundary>", "<DaysOfWeek><Sunday/></DaysOfWeek>"},
         "<ScheduleByDay>"},
        {{"--schedule", "weekly", "--day", "rabu", "--at", "00:05"},
         {"2027-01-02T00:05:00</StartBoundary>",
          "<WeeksInterval>1</WeeksInterval><DaysOfWeek><Wednesday/></DaysOfWeek>"},
         "Sunday"},
        {{"--schedule", "weekly", "--day", "Saturday"}, {"<DaysOfWeek><Saturday/></DaysOfWeek>"}, "Sunday"},
    };
    for (const Case& c : cases) {
        const console::Parsed parsed = console::parse_arguments(c.args);
        ASSERT_EQ(parsed.error, "") << ::testing::PrintToString(c.args);
        const std::string xml =
            console::task_xml("C:\\Program Files\\Dustrova\\Dustrova.com", parsed.options, "2027-01-02");
        for (const std::string& part : c.parts)
            EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
        EXPECT_EQ(xml.find(c.absent), std::string::npos) << c.absent << "\n" << xml;
        EXPECT_EQ(xml.find("--at"), std::string::npos) << "the task's own clean takes no schedule options";
    }
}

// The task goes into Task Scheduler and leaves it as it found it. The program itself refuses to schedule
// a copy whose folder the user's own programs could change, and under Wine every file is the user's, so
// the scheduler's road is shown here with the program's own definition.
TEST(ConsoleSchedule, RegisteredThenDeletedLeavesTaskSchedulerAsItWas) {
    if (!platform::is_windows())
        GTEST_SKIP() << "Task Scheduler is Windows' own";
    // The clock makes the name differ between runs, so the test works on a task of its own and
    // does not meet one that is already registered.
    const std::string name =
        "Dustrova test " + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const console::Parsed parsed = console::parse_arguments({"--schedule", "daily", "--rows", "user-temp"});
    ASSERT_EQ(parsed.error, "");
    // Shows that the name is free, so that finding the task later proves the registration.
    ASSERT_FALSE(platform::task_exists(name));
    // The path the schedule registers: the final path of the file this process runs from.
    const std::string program = platform::judge_program_file(platform::executable_path(), true).final_path;
    ASSERT_FALSE(program.empty());
    // Nothing below makes sense without the task, hence an assertion. From here to the deletion
    // only expectations are used, so that a failed comparison still reaches delete_task and no
    // task is left on the machine.
    ASSERT_TRUE(platform::register_task(name, console::task_xml(program, parsed.options, "2027-01-02")));
    EXPECT_TRUE(platform::task_exists(name));
    // Read back as Task Scheduler keeps it. Wine keeps the settings of a definition and drops its trigger,
    // principal and command, so those are compared where they are kept.
    const std::string kept = platform::task_definition(name);
    EXPECT_NE(kept.find("<StartWhenAvailable>true</StartWhenAvailable>"), std::string::npos) << kept;
    EXPECT_NE(kept.find("IgnoreNew"), std::string::npos) << kept;
    const std::string parts[] = {"<Command>\"" + program + "\"</Command>",
                                 "<Arguments>--clean --rows user-temp</Arguments>", "<UserId>S-1-5-18</UserId>",
                                 "<RunLevel>HighestAvailable</RunLevel>", "<DaysInterval>1</DaysInterval>"};
    for (const std::string& part : parts) {
        // Takes the opening tag, such as <Command>, from the expected part and looks for it alone.
        // If the scheduler kept the element, its content must match; if it dropped the element,
        // the part is passed over. The two settings checked above are required in either case.
        if (kept.find(part.substr(0, part.find('>') + 1)) != std::string::npos) {
            EXPECT_NE(kept.find(part), std::string::npos) << part << "\n" << kept;
        }
    }
    EXPECT_TRUE(platform::delete_task(name));
    EXPECT_FALSE(platform::task_exists(name));
    EXPECT_TRUE(platform::delete_task(name)); // not there: nothing to do
    // Asking for the definition of a task that is gone gives an empty text.
    EXPECT_EQ(platform::task_definition(name), "");
}

} // namespace
