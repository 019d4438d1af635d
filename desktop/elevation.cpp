#include "elevation.h"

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
    // A refused prompt and a failed start both leave this copy to run on without rights.
    return platform::run_elevated(elevation_parameters(args)) == platform::Elevation::started;
}

} // namespace desktop
