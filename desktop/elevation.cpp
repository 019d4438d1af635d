#include "elevation.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform.h"

namespace desktop {

namespace {

// One argument in the form that CommandLineToArgvW and the C runtime split back unchanged:
// backslashes are literal unless they precede a quote, where they pair up as escapes.
std::string quoted(const std::string& argument) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    // Trailing backslashes sit before the closing quote, so they are doubled too.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

} // namespace

bool set_process_identity() {
    return platform::set_app_user_model_id(APP_USER_MODEL_ID);
}

bool is_admin() {
    return platform::is_admin();
}

std::string elevation_parameters(const std::vector<std::string>& args) {
    std::string parameters;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (i > 1)
            parameters += ' ';
        parameters += quoted(args[i]);
    }
    return parameters;
}

bool elevate(int argc, char** argv) {
    if (!platform::is_windows())
        return false;
    // The wide command line keeps characters that the ANSI argv of main has already lost.
    std::vector<std::string> args = platform::command_line_arguments();
    if (args.empty()) {
        for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
            args.emplace_back(argv[i]);
    }
    return elevate_with(std::move(args));
}

bool elevate_with(std::vector<std::string> args) {
    if (!platform::is_windows())
        return false;
    if (args.empty())
        args.emplace_back("Dustrova.exe");
    args.insert(args.begin() + 1, ELEVATED_COPY_ARGUMENT);
    // A refused prompt and a failed start both leave this copy to run on without rights.
    return platform::run_elevated(elevation_parameters(args)) == platform::Elevation::started;
}

bool is_elevated_copy(const std::vector<std::string>& args) {
    return args.size() > 1 && args[1] == ELEVATED_COPY_ARGUMENT;
}

bool toolkit_variable(std::string_view name) {
    const auto starts = [name](std::string_view prefix) {
        return name.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), name.begin(),
                          [](char p, char c) { return p == std::toupper(static_cast<unsigned char>(c)); });
    };
    return starts("QT") || starts("QML") || starts("QSG_") || starts("QV4_");
}

std::vector<std::string> toolkit_variables(const std::vector<std::string>& names) {
    std::vector<std::string> picked;
    std::copy_if(names.begin(), names.end(), std::back_inserter(picked),
                 [](const std::string& name) { return toolkit_variable(name); });
    return picked;
}

StartStep start_step(bool windows, bool admin, bool elevated_copy, bool folder_open) {
    if (!windows || admin)
        return StartStep::run;
    if (elevated_copy)
        return StartStep::run_copy_without;
    if (folder_open)
        return StartStep::run_folder_open;
    return StartStep::elevate;
}

std::vector<std::string> LockDownSteps::platform_environment_names() {
    return platform::environment_names();
}
bool LockDownSteps::platform_remove_variable(const std::string& name) {
    return platform::remove_environment_variable(name);
}
bool LockDownSteps::platform_restrict_library_search() {
    return platform::restrict_library_search();
}

bool lock_down(const LockDownSteps& steps) {
    bool all = true;
    for (const std::string& name : toolkit_variables(steps.environment_names()))
        all = steps.remove_variable(name) && all;
    // Asked again: a variable still there is one the user's programs still steer.
    if (!toolkit_variables(steps.environment_names()).empty())
        all = false;
    return steps.restrict_library_search() && all;
}

std::string changeable_text(const platform::WritableByOthers& where) {
    if (where.account == "link")
        return where.path + " adalah tautan (link atau junction)";
    if (where.account == "?" || where.account.empty())
        return where.path + " tidak dapat diperiksa";
    return where.path + " dapat diubah oleh " + where.account;
}

std::string own_folder_refusal(bool with_rights, const platform::OwnFolderVerdict& verdict) {
    if (!with_rights || verdict.state != platform::OwnFolderVerdict::State::changeable)
        return {};
    return "Dengan hak administrator salinan ini tidak membersihkan apa pun: " + changeable_text(verdict.where) + ".";
}

std::string own_folder_refusal() {
    if (!platform::is_windows())
        return {};
    return own_folder_refusal(platform::is_admin() || platform::process_elevated(), platform::own_folder_verdict());
}

Start start_with_rights(int argc, char** argv, bool ask, const std::vector<std::string>& copy_args,
                        const LockDownSteps& steps) {
    if (!platform::is_windows())
        return {};
    const bool admin = platform::is_admin() || platform::process_elevated();
    if (admin) {
        // Anything the user's own programs could set for this process stops here, before Qt reads it;
        // with any of it left the program does not go on with rights.
        Start start;
        start.locked_down = true;
        start.stop = !lock_down(steps);
        // The program's own folder is judged first, before the toolkit loads anything from it.
        start.refusal = own_folder_refusal(true, platform::own_folder_verdict());
        start.note = start.refusal;
        return start;
    }
    if (!ask)
        return {};
    const bool copy = is_elevated_copy(platform::command_line_arguments());
    std::optional<platform::WritableByOthers> open;
    if (!copy) {
        const std::string exe = platform::executable_path();
        open = platform::writable_by_others_in(exe.substr(0, std::min(exe.size(), exe.find_last_of("\\/"))));
    }
    Start start;
    switch (start_step(true, false, copy, open.has_value())) {
    case StartStep::run_copy_without:
        start.note = "Berjalan tanpa hak administrator: salinan yang ditinggikan tidak mendapatkannya.";
        break;
    case StartStep::run_folder_open:
        start.note = "Berjalan tanpa hak administrator: " + open->path + " dapat diubah oleh " + open->account + ".";
        break;
    case StartStep::elevate:
        start.handed_over = copy_args.empty() ? elevate(argc, argv) : elevate_with(copy_args);
        break;
    case StartStep::run:
        break;
    }
    return start;
}

} // namespace desktop
