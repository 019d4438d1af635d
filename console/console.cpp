#include "console.h"

#include <algorithm>

#include "arguments.h"
#include "elevation.h"
#include "event_record.h"
#include "exit_codes.h"
#include "platform/administration.h"
#include "platform/platform.h"
#include "report.h"
#include "schedule.h"

namespace console {

namespace {

constexpr const char* EVENT_SOURCE = "Dustrova";
constexpr std::uint32_t EVENT_CLEAN = 1;

// One line that names what is wrong: the whole usage after it would scroll the line itself away.
int usage_error(const std::string& message) {
    platform::write_text(true, "Dustrova: " + message + ". Lihat --help.\n");
    return EXIT_USAGE;
}

} // namespace

bool wanted(const std::vector<std::string>& args, const std::vector<std::string_view>& window_arguments) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        // Windows' and Unix's ways of asking for the help give it too, never a window.
        if (is_help_switch(args[i]))
            return true;
        if (args[i].rfind("--", 0) != 0 || (i == 1 && args[i] == desktop::ELEVATED_COPY_ARGUMENT))
            continue;
        if (std::find(window_arguments.begin(), window_arguments.end(), args[i]) == window_arguments.end())
            return true;
    }
    return false;
}

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> args = platform::command_line_arguments();
    if (args.empty())
        for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
            args.emplace_back(argv[i]);
    return args;
}

int run(const std::vector<std::string>& args) {
    // A scheduled clean runs with rights: DLLs load from System32 alone (the console needs none of the
    // program's folder), and when that cannot be had nothing is measured or removed.
    const bool with_rights = platform::is_windows() && (platform::is_admin() || platform::process_elevated());
    if (!platform::restrict_library_search(false) && with_rights)
        return EXIT_ROW_FAILED;
    platform::connect_console();
    // With rights, a copy whose folder others can change does nothing at all.
    if (const std::string refusal =
            with_rights ? desktop::own_folder_refusal(true, platform::own_folder_verdict()) : std::string();
        !refusal.empty()) {
        platform::write_text(true, "Dustrova: " + refusal + "\n");
        return EXIT_ROW_FAILED;
    }
    const Parsed parsed = parse_arguments(std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
    if (!parsed.error.empty())
        return usage_error(parsed.error);
    const Options& options = parsed.options;
    // Other users' profiles are the system's profile list, which only Windows keeps.
    if (options.all_profiles && !platform::is_windows())
        return usage_error("--all-profiles hanya ada di Windows: sistem ini tidak punya daftar profil");
    // The console never asks for rights: a scheduler or an administrator's shell gives them.
    if (options.all_profiles && !platform::is_admin())
        return usage_error("--all-profiles memerlukan hak administrator");
    switch (options.command) {
    case Command::help:
        platform::write_text(false, usage());
        return EXIT_DONE;
    case Command::version:
        platform::write_text(false, options.json ? "{\n  \"schema\": 1,\n  \"command\": \"version\",\n  \"version\": "
                                                   "\"" DUSTROVA_VERSION "\"\n}\n"
                                                 : "Dustrova " DUSTROVA_VERSION "\n");
        return EXIT_DONE;
    case Command::schedule:
        return schedule(options);
    case Command::scan:
    case Command::clean:
    case Command::none:
        break;
    }
    const Report report = run_rows(options);
    const int code = exit_code_of(report);
    const std::string json = json_of(report);
    if (options.quiet)
        platform::write_text(true, problems_of(report));
    else
        platform::write_text(false, options.json ? json : human_of(report));
    // Fleet tools that collect event logs see every console clean; a record that could not be written is said.
    if (options.command == Command::clean && platform::is_windows()) {
        const std::string failed = record_clean(report, code, json, [](const std::string& text, bool warning) {
            return platform::report_event(EVENT_SOURCE, EVENT_CLEAN, warning, text);
        });
        if (!failed.empty())
            platform::write_text(true, failed);
    }
    return code;
}

} // namespace console
