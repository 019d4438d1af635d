#pragma once

#include <QString>

// What the program does before its window exists: resolve the junk locations once from the
// environment, give the toolkit its dark appearance and the font fallbacks. The application
// object must exist already.
void prepare_application();

// The argument list the toolkit is given: the program's name alone. The program takes no options,
// and Qt's own (-platformpluginpath, -platform, -style, -reverse…) must not reach it either: an
// elevated copy would otherwise load a plugin from wherever its unelevated starter pointed.
struct ToolkitArguments {
    int argc = 1;
    char* argv[2] = {};
};

// `argv[0]` is kept (Qt takes the application's name from it); a missing one becomes "Dustrova".
ToolkitArguments toolkit_arguments(int argc, char** argv);

// The folder of the running executable, found without the application object; empty when unknown.
QString program_folder();

// With rights: the logging rules Qt reads at its first use (qtlogging.ini from the user's application
// data and ProgramData, both of which the user's own programs can write) decide nothing. Every category
// keeps Qt's built-in defaults: debug off for "qt" and "qt.*", the rest on. Call before anything logs.
void ignore_logging_rules();

// For the start-up benchmark alone: when DUSTROVA_BENCH_QUIT_ON_SHOW is set, the process ends the
// moment its first window has been painted and the display has it, so a timer around the whole
// process measures when the window appears. It can only end the program early; ignored with rights.
void quit_on_first_frame_if_asked(bool with_rights);
