#pragma once

// Administrator rights at start: on Windows without them the program hands over to an elevated
// copy of itself. Qt-free.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace desktop {

/// The identity under which the taskbar groups the program's windows.
inline constexpr const char* APP_USER_MODEL_ID = "Dustrova.SmartCleaner";

/// Gives the process its `APP_USER_MODEL_ID`; false on failure or off Windows, which callers ignore.
bool set_process_identity();

/// Whether the process runs with administrator rights; true off Windows.
bool is_admin();

/// The parameter text for the elevated copy: every argument after the program name (`args[0]`)
/// in double quotes, joined by single spaces; empty when there are none. Quotes and the
/// backslashes before them are escaped as the Windows command-line parser expects, so the copy
/// receives exactly the same arguments.
std::string elevation_parameters(const std::vector<std::string>& args);

/// The first argument of the elevated copy, so that it never asks again. It can only keep the program
/// from asking: a copy started with it by someone else just runs without rights.
inline constexpr const char* ELEVATED_COPY_ARGUMENT = "--elevated-copy";

/// Whether `args` (program name first) are those of an elevated copy.
bool is_elevated_copy(const std::vector<std::string>& args);

/// Starts an elevated copy with `ELEVATED_COPY_ARGUMENT` and then the same arguments; true when one
/// was started. False off Windows.
bool elevate(int argc, char** argv);

/// The same with the arguments given (program name first) instead of the process's own.
bool elevate_with(std::vector<std::string> args);

/// Whether a variable of this name steers Qt (names starting with QT, QML, QSG_ or QV4_; letter case
/// does not count, as on Windows): plugin folders, the platform, styles, debugging hooks.
bool toolkit_variable(std::string_view name);

/// The names among `names` that `toolkit_variable` picks, in their order.
std::vector<std::string> toolkit_variables(const std::vector<std::string>& names);

/// What `main` does about rights before the window exists.
enum class StartStep {
    run,              ///< go on as is (with rights, or off Windows)
    elevate,          ///< ask for rights once
    run_copy_without, ///< an elevated copy that still has none: run on, and say so
    run_folder_open,  ///< the program's folder is writable by others: never ask, and say why
};

/// The step for a process in this state. Pure.
StartStep start_step(bool windows, bool admin, bool elevated_copy, bool folder_open);

/// The steps that take away, with rights, what the user's own programs could set for this process; the
/// platform's calls unless a test puts others in.
struct LockDownSteps {
    std::function<std::vector<std::string>()> environment_names = platform_environment_names;
    std::function<bool(const std::string&)> remove_variable = platform_remove_variable;
    std::function<bool()> restrict_library_search = platform_restrict_library_search;

    static std::vector<std::string> platform_environment_names();
    static bool platform_remove_variable(const std::string& name);
    static bool platform_restrict_library_search();
};

/// Removes every toolkit variable (`toolkit_variable`) and restricts the DLL search; true only when every
/// step succeeded (a variable left, or a search not restricted, is false).
bool lock_down(const LockDownSteps& steps = {});

/// A place others can change, in words: "{path} dapat diubah oleh {account}", "{path} adalah tautan (link atau
/// junction)" for a reparse point, "{path} tidak dapat diperiksa" when it could not be judged. Pure.
std::string changeable_text(const platform::WritableByOthers& where);

/// With administrator rights (`with_rights`), the one line that stops every measuring and emptying because the
/// program's own folder can be changed by others; empty when nothing stops them: without rights, a folder only
/// the trusted accounts can change, or a system whose access lists say nothing (Wine). Pure.
std::string own_folder_refusal(bool with_rights, const platform::OwnFolderVerdict& verdict);

/// The same for this process (`platform::own_folder_verdict`, judged once; rights as the start reads them).
/// The console stops with it before anything else, and the window's runs refuse every row with it.
std::string own_folder_refusal();

/// How the start went: whether an elevated copy took over, and a line for the activity log (UTF-8,
/// empty when there is nothing to say).
struct Start {
    bool handed_over = false;
    bool locked_down = false; ///< with rights on Windows: Qt must load plugins from the program's folder only
    std::string note;
    bool stop = false;   ///< with rights, `lock_down` failed: the program ends at once, nothing cleaned
    std::string refusal; ///< with rights, `own_folder_refusal`: the window opens, and every row is refused with it
};

/// The rights steps of the start, before the toolkit exists. With administrator rights on Windows the
/// toolkit's variables leave the environment and DLLs load only from the program's folder and System32;
/// without them the program asks for rights at most once, and never from a folder others can write.
/// Off Windows nothing changes. `ask` false: without rights the program runs on as it is, asking nothing
/// and saying nothing (the start from the Run value). `copy_args` (program name first) are what an
/// elevated copy is given; empty, the process's own arguments.
Start start_with_rights(int argc, char** argv, bool ask = true, const std::vector<std::string>& copy_args = {},
                        const LockDownSteps& steps = {});

} // namespace desktop
