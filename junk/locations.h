#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace junk {

/// Reads one environment variable as UTF-8; returns "" when it is not set.
using EnvLookup = std::function<std::string(const char* name)>;

/// The junk locations. An empty path means "nothing there": it measures 0 and empties 0.
struct Locations {
    std::filesystem::path user_temp;    // TEMP, else TMP
    std::filesystem::path windows_temp; // WINDIR\Temp
    std::filesystem::path prefetch;     // WINDIR\Prefetch
    std::filesystem::path wu_cache;     // WINDIR\SoftwareDistribution\Download
    std::filesystem::path explorer_dir; // LOCALAPPDATA\Microsoft\Windows\Explorer
    std::filesystem::path recent_dir;   // APPDATA\Microsoft\Windows\Recent
};

/// Works the locations out of the environment alone (no file-system access): the plain table.
/// WINDIR defaults to "C:\Windows"; the parts are joined with the platform's separator.
Locations resolve_locations(const EnvLookup& env);

/// Makes a location safe to empty with administrator rights: resolves its links once and
/// returns the canonical path, or an empty path when it is not absolute, is a file-system or
/// share root, or is `home` or one of its ancestors.
std::filesystem::path safe_location(const std::filesystem::path& location, const std::filesystem::path& home);

/// `resolve_locations` followed by `safe_location` on each, with home from USERPROFILE (Windows)
/// or HOME.
Locations resolve_safe_locations(const EnvLookup& env);

/// The program's locations, worked out once from the process environment on first use
/// (program start) and never changed after. Safe to call from any thread.
const Locations& locations();

} // namespace junk
