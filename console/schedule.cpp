/*
 * Registers or deletes the Windows scheduled task that starts this program again with a clean
 * command line. `schedule` drives the work: it has the running program file judged, lets
 * `task_program` turn the verdict into either a path or a refusal, and only with a path builds the
 * XML and registers it. The task runs with system rights, which is why the checks on the file come
 * before anything is written to Task Scheduler. Each failure is told in one line and ends in
 * `EXIT_ROW_FAILED`.
 */
#include "schedule.h"

#include <chrono>
#include <ctime>
#include <filesystem>

#include "arguments.h"
#include "clock_text.h"
#include "elevation.h"
#include "exit_codes.h"
#include "place/path_text.h"
#include "place/place.h"
#include "platform/administration.h"
#include "platform/platform.h"

namespace console {

namespace {

// Works character by character, so an & it has just written is not escaped again. The apostrophe
// is left alone, which is valid in element text, the only place the result is used.
std::string xml_text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// "03:00" for 180 minutes after midnight.
std::string time_text(int minutes) {
    // Holds for 0 to 1439: 1439 gives 2, 3, 5 and 9, so "23:59". The last digit can use `minutes %
    // 10` because an hour is a multiple of ten minutes.
    const char digits[] = {static_cast<char>('0' + minutes / 600), static_cast<char>('0' + minutes / 60 % 10), ':',
                           static_cast<char>('0' + minutes % 60 / 10), static_cast<char>('0' + minutes % 10)};
    // The array has no terminating zero, so its length must be passed.
    return std::string(digits, sizeof digits);
}

// Dating the first start on the next day keeps it ahead of now: a task for 03:00 registered at
// 10:00 would otherwise begin in the past.
std::string tomorrow() {
    return clock_text(std::time(nullptr) + 86'400, "%Y-%m-%d", false);
}

// Takes no account of `quiet`, unlike `say` in `schedule`, so a refusal or failure is reported in
// a quiet run too.
void complain(const std::string& line) {
    platform::write_text(true, "Dustrova: " + line + "\n");
}

} // namespace

// The first day is passed in rather than read from the clock, so the text depends on the arguments
// alone. The command line built here must stay one that the program's own parser accepts, as the
// task hands it back at each start.
std::string task_xml(const std::string& program, const Options& options, const std::string& first_day) {
    std::string arguments = "--clean --rows ";
    for (std::size_t i = 0; i < options.keys.size(); ++i) {
        if (i > 0)
            arguments += ',';
        arguments += id_of_key(options.keys[i]);
    }
    // Passes on the age as text, not the number of seconds; 0 means no age was asked for, and the
    // option is left out.
    if (options.older_than != 0)
        arguments += " --older-than " + options.older_than_text;
    if (options.all_profiles)
        arguments += " --all-profiles";
    // Anything but weekly becomes daily, including `Schedule::off`, so `schedule` must deal with
    // off before calling this.
    const std::string trigger = options.schedule == Schedule::weekly
                                    ? "<ScheduleByWeek><WeeksInterval>1</WeeksInterval><DaysOfWeek><" +
                                          std::string(weekday_element(options.day)) + "/></DaysOfWeek></ScheduleByWeek>"
                                    : "<ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>";
    // S-1-5-18 is the local system account, so the clean runs without anyone signed in. The
    // command is quoted because a path under Program Files contains a space. A missed start is
    // made up later, a second instance is not started beside a running one, and a run is stopped
    // after two hours.
    return "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
           "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
           "  <RegistrationInfo><Author>Dustrova</Author>"
           "<Description>Dustrova: pembersihan terjadwal</Description></RegistrationInfo>\n"
           "  <Triggers><CalendarTrigger><StartBoundary>" +
           first_day + "T" + time_text(options.at_minutes) +
           ":00</StartBoundary>"
           "<Enabled>true</Enabled>" +
           trigger +
           "</CalendarTrigger></Triggers>\n"
           "  <Principals><Principal id=\"Author\"><UserId>S-1-5-18</UserId>"
           "<RunLevel>HighestAvailable</RunLevel></Principal></Principals>\n"
           "  <Settings><MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>"
           "<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>"
           "<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>"
           "<StartWhenAvailable>true</StartWhenAvailable>"
           "<ExecutionTimeLimit>PT2H</ExecutionTimeLimit><Enabled>true</Enabled></Settings>\n"
           "  <Actions Context=\"Author\"><Exec><Command>\"" +
           xml_text(program) +
           "\"</Command>"
           "<Arguments>" +
           xml_text(arguments) +
           "</Arguments></Exec></Actions>\n"
           "</Task>\n";
}

// Compares folder identities, not path text, so spelling and letter case play no part. An empty
// path, or a Program Files folder that is unknown or can't be opened, counts as not installed.
bool installed_copy(const std::string& program_final_path) {
    const std::optional<std::string> program_files = platform::known_folder(platform::KnownFolder::program_files);
    if (program_final_path.empty() || !program_files)
        return false;
    const junk::OpenPlace top = junk::OpenPlace::open_location(junk::text::path_from_utf8(*program_files));
    // Starts at the folder holding the program, and the loop moves up before its first comparison.
    // For C:\Program Files\Dustrova\a.exe the first parent matches; for C:\Program Files\a.exe the
    // walk starts at Program Files itself and finds no match above it.
    junk::OpenPlace at = junk::OpenPlace::open_location(junk::text::path_from_utf8(program_final_path).parent_path());
    if (!top.is_open())
        return false;
    // The program's own folder must lie below Program Files, not be it.
    for (at = at.parent(); at.is_open(); at = at.parent())
        if (at.id() == top.id())
            return true;
    return false;
}

// Fills exactly one of the two members, the path or the refusal, and `schedule` decides by whether
// the refusal is empty.
TaskProgram task_program(const platform::ProgramFileVerdict& verdict, bool installed) {
    using Rule = platform::ProgramFileVerdict::Rule;
    const std::string refused = "Salinan ini tidak dijadwalkan: ";
    switch (verdict.rule) {
    case Rule::not_opened:
        return {{},
                refused + "berkas programnya tidak dapat dibuka" +
                    (verdict.final_path.empty() ? std::string() : " (" + verdict.final_path + ")") + "."};
    case Rule::not_the_same:
        return {{}, refused + "berkas di " + verdict.final_path + " bukan program yang sedang berjalan."};
    // A changeable file is not refused yet: the installed test comes first, so a copy outside
    // Program Files is told about its location rather than its permissions.
    case Rule::changeable:
    case Rule::trusted:
        break;
    }
    // Only a copy under Program Files, and there only one that nobody else can change, runs with rights.
    if (!installed)
        return {{},
                "Hanya salinan yang terpasang di Program Files yang dapat dijadwalkan; salinan ini (" +
                    verdict.final_path + ") tidak."};
    if (verdict.rule == Rule::changeable)
        return {{}, refused + desktop::changeable_text(verdict.where) + "."};
    // Hands on the resolved path from the verdict, not the path the program was started by.
    return {verdict.final_path, {}};
}

int schedule(const Options& options) {
    const auto say = [&](const std::string& line) {
        if (!options.quiet)
            platform::write_text(false, line + "\n");
    };
    if (!platform::is_windows()) {
        complain("Task Scheduler hanya ada di Windows.");
        return EXIT_ROW_FAILED;
    }
    // Handled before the program file is judged, so a copy that could not be scheduled can still
    // remove the task.
    if (options.schedule == Schedule::off) {
        if (!platform::delete_task(TASK_NAME)) {
            complain("Tugas \"Dustrova\" tidak dapat dihapus dari Task Scheduler.");
            return EXIT_ROW_FAILED;
        }
        say("Tugas \"Dustrova\" tidak ada lagi di Task Scheduler.");
        return EXIT_DONE;
    }
    // A task that runs with rights must run a file that only administrators can replace, named by the path
    // the system gives the file this process runs from: the path it was started by may lead through a link
    // that the user can aim elsewhere later.
    const platform::ProgramFileVerdict verdict = platform::judge_program_file(platform::executable_path(), true);
    // The final path may be empty when the file could not be opened; `installed_copy` then returns
    // false, and `task_program` reports the opening failure first.
    const TaskProgram program = task_program(verdict, installed_copy(verdict.final_path));
    if (!program.refusal.empty()) {
        complain(program.refusal);
        return EXIT_ROW_FAILED;
    }
    // The XML gets the very path that was judged; using `executable_path` again here would bypass
    // that check.
    const std::string xml = task_xml(program.path, options, tomorrow());
    if (!platform::register_task(TASK_NAME, xml)) {
        complain("Tugas \"Dustrova\" tidak dapat didaftarkan di Task Scheduler (perlu hak administrator).");
        return EXIT_ROW_FAILED;
    }
    say(std::string("Tugas \"Dustrova\" terdaftar: ") +
        (options.schedule == Schedule::weekly ? "setiap " + std::string(weekday_label(options.day)) : "setiap hari") +
        " pukul " + time_text(options.at_minutes) + ".");
    return EXIT_DONE;
}

} // namespace console
