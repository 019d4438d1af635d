#pragma once

#include <functional>
#include <string>

namespace chrome {

inline constexpr const char* RUN_VALUE_NAME = "Dustrova";
// What the Run value passes after the path: the program then starts hidden in the tray and asks nothing.
inline constexpr const char* RUN_VALUE_ARGUMENT = "--tray";

// The road to the Run value. The program never changes it; tests swap in counting stand-ins.
struct RunKeyAccess {
    std::function<bool()> is_windows;
    std::function<bool(const std::string&)> exists;
    std::function<bool(const std::string&, const std::string&)> write;
    std::function<bool(const std::string&)> remove;
    std::function<std::string()> executable;
};

RunKeyAccess& run_key_access();

// Whether the program starts with Windows: the Run value exists, with the argument or, as written before
// it was added, without. False off Windows.
bool startup_enabled();

// Writes the executable's full path in double quotes and then RUN_VALUE_ARGUMENT as the Run value, or deletes
// it; silent on failure and inert off Windows.
void set_startup(bool enable);

std::string quoted(const std::string& path);
// The data of the Run value for the executable at `path`.
std::string run_value_data(const std::string& path);

} // namespace chrome
