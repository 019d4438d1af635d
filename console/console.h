#pragma once

// The console form of the program: measuring, emptying and scheduling from a command line, with no
// window, tray or toolkit. Standard C++ only.

#include <string>
#include <string_view>
#include <vector>

namespace console {

/// Whether the command line asks for the console form: an argument after the program name that starts
/// with "--" and is not the window's own (`window_arguments`, and the elevated copy's first argument).
bool wanted(const std::vector<std::string>& args, const std::vector<std::string_view>& window_arguments);

/// Runs the console form on `args` (program name first) and returns the process's exit code.
int run(const std::vector<std::string>& args);

/// The command line as UTF-8: the wide one on Windows, else `argv`.
std::vector<std::string> arguments(int argc, char** argv);

} // namespace console
