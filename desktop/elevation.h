#pragma once

// Administrator rights at start: on Windows without them the program hands over to an elevated
// copy of itself. Qt-free.

#include <string>
#include <vector>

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

/// Starts an elevated copy with the same arguments; true when one was started. False off Windows.
bool elevate(int argc, char** argv);

} // namespace desktop
