#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chrome/startup.h"

// What the command line asks of the program. Every argument is read here; one not known is ignored.

// Written into the Run value by the settings card: start hidden in the notification area, without asking
// for rights. It can only hold the program back; it never gives it anything.
inline constexpr std::string_view TRAY_ARGUMENT = chrome::RUN_VALUE_ARGUMENT;

// The name under which the user session's one copy of the program is found.
inline constexpr const char* SESSION_INSTANCE_NAME = "Dustrova.SmartCleaner.OneCopy";

struct LaunchOptions {
    bool tray = false;
};

// `args`: the program's name first, then its arguments.
LaunchOptions launch_options(const std::vector<std::string>& args);

// The arguments for the copy that takes over when the window opens for the user: the same, less what only
// the start from the Run value asks.
std::vector<std::string> handed_over_arguments(const std::vector<std::string>& args);

// The program's arguments, name first: the wide command line on Windows, else `argv`.
std::vector<std::string> program_arguments(int argc, char** argv);
