/*
 * Compares arguments with TRAY_ARGUMENT by exact, case-sensitive match, both to set the tray flag
 * and to drop that argument from the list handed to another copy.
 */
#include "launch.h"

#include "platform.h"

LaunchOptions launch_options(const std::vector<std::string>& args) {
    LaunchOptions options;
    for (std::size_t i = 1; i < args.size(); ++i)
        options.tray |= args[i] == TRAY_ARGUMENT;
    return options;
}

std::vector<std::string> handed_over_arguments(const std::vector<std::string>& args) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Index 0 is the program's name and stays even if it equals the tray argument; the others
        // keep their order.
        if (i == 0 || args[i] != TRAY_ARGUMENT)
            kept.push_back(args[i]);
    }
    return kept;
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    // The wide command line keeps characters that the ANSI argv of main has already lost.
    std::vector<std::string> args = platform::command_line_arguments();
    if (args.empty()) {
        for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
            args.emplace_back(argv[i]);
    }
    return args;
}
