#include "locations.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <string_view>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include "place/place.h"
#include "place/place_rules.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace junk {

using text::path_from_utf8;
using text::utf8_of;

namespace {

std::string process_env(const char* name) {
    return platform::environment_variable(name).value_or(std::string());
}

#ifndef _WIN32
std::string password_database_home() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}
#endif

// The folder a location's text names, for the rows: the temporary folder and the table's joins.
std::array<std::string, FOLDER_ROWS> folder_texts(PathStyle style, const EnvLookup& env, const SystemFolders& system) {
    // Each system's own variable first: TMPDIR on Linux, then TEMP, then TMP.
    std::string temp = style == PathStyle::posix ? env("TMPDIR") : std::string();
    if (temp.empty())
        temp = env("TEMP");
    if (temp.empty())
        temp = env("TMP");
    const std::string windir = windows_folder(env, system);
    return {
        temp,
        text::joined(style, windir, {"Temp"}),
        text::joined(style, windir, {"Prefetch"}),
        text::joined(style, windir, {"SoftwareDistribution", "Download"}),
        text::joined(style, env("LOCALAPPDATA"), {"Microsoft", "Windows", "Explorer"}),
        text::joined(style, env("APPDATA"), {"Microsoft", "Windows", "Recent"}),
    };
}

std::array<FolderPlace, FOLDER_ROWS> judge_texts(const std::array<std::string, FOLDER_ROWS>& texts,
                                                 const ProtectedTable& table) {
    std::array<FolderPlace, FOLDER_ROWS> places;
    for (std::size_t i = 0; i < FOLDER_ROWS; ++i) {
        places[i].asked = texts[i];
        places[i].state = judge(texts[i], table);
        if (places[i].state == PlaceState::found)
            places[i].resolved = texts[i];
    }
    return places;
}

} // namespace

const fs::path& Locations::path(Folder row) const {
    switch (row) {
    case Folder::user_temp:
        return user_temp;
    case Folder::windows_temp:
        return windows_temp;
    case Folder::prefetch:
        return prefetch;
    case Folder::wu_cache:
        return wu_cache;
    case Folder::explorer:
        return explorer_dir;
    case Folder::recent:
        break;
    }
    return recent_dir;
}

Locations resolve_locations(const EnvLookup& env, const SystemFolders& system) {
    const auto texts = folder_texts(NATIVE_STYLE, env, system);
    Locations l;
    l.user_temp = path_from_utf8(texts[0]);
    l.windows_temp = path_from_utf8(texts[1]);
    l.prefetch = path_from_utf8(texts[2]);
    l.wu_cache = path_from_utf8(texts[3]);
    l.explorer_dir = path_from_utf8(texts[4]);
    l.recent_dir = path_from_utf8(texts[5]);
    return l;
}

std::array<FolderPlace, FOLDER_ROWS> judge_folders(PathStyle style, const EnvLookup& env, const SystemFolders& system) {
    auto places = judge_texts(folder_texts(style, env, system), protected_table(style, env, system));
    relate_rows_by_text(places, style);
    return places;
}

Locations resolve_safe_locations(const EnvLookup& env, const SystemFolders& system) {
    const PlaceJudge judge(protected_table(NATIVE_STYLE, env, system));
    const auto texts = folder_texts(NATIVE_STYLE, env, system);
    std::array<FolderPlace, FOLDER_ROWS> places;
    for (std::size_t i = 0; i < FOLDER_ROWS; ++i) {
        const auto row = static_cast<Folder>(i);
        const bool users = row == Folder::user_temp || row == Folder::explorer || row == Folder::recent;
        places[i] = judge.judge(texts[i], users ? RowOwner::user : RowOwner::system);
    }
    relate_rows_by_identity(places);
    Locations l;
    l.places = places;
    fs::path* paths[] = {&l.user_temp, &l.windows_temp, &l.prefetch, &l.wu_cache, &l.explorer_dir, &l.recent_dir};
    for (std::size_t i = 0; i < FOLDER_ROWS; ++i)
        if (places[i].state == PlaceState::found)
            *paths[i] = path_from_utf8(places[i].resolved);
    return l;
}

SystemFolders system_folders() {
    SystemFolders f;
    using platform::KnownFolder;
    f.windows = platform::windows_directory().value_or(std::string());
    // The profile as the profile list records it; the shell's answer only when that cannot be read.
    f.profile = platform::user_profile_directory().value_or(
        platform::known_folder(KnownFolder::profile).value_or(std::string()));
    f.users = platform::known_folder(KnownFolder::users).value_or(std::string());
    f.desktop = platform::known_folder(KnownFolder::desktop).value_or(std::string());
    f.documents = platform::known_folder(KnownFolder::documents).value_or(std::string());
    f.downloads = platform::known_folder(KnownFolder::downloads).value_or(std::string());
    f.program_data = platform::known_folder(KnownFolder::program_data).value_or(std::string());
    f.program_files = platform::known_folder(KnownFolder::program_files).value_or(std::string());
    f.program_files_x86 = platform::known_folder(KnownFolder::program_files_x86).value_or(std::string());
    f.local_appdata = platform::known_folder(KnownFolder::local_app_data).value_or(std::string());
    f.roaming_appdata = platform::known_folder(KnownFolder::roaming_app_data).value_or(std::string());
    for (const platform::RegisteredFolder& known : platform::registered_folders()) {
        if (known.name == "Recent")
            continue;
        for (const std::string& place : {known.place, known.usual})
            if (!place.empty())
                f.known_folders.push_back(place);
    }
#ifndef _WIN32
    f.password_home = password_database_home();
#endif
    return f;
}

namespace {
// Never freed: a worker may still be measuring while the process exits, and a destroyed
// static would pull the paths away under it.
std::mutex g_resolve;
const Locations* g_resolved = nullptr;
} // namespace

const Locations& locations() {
    // Asked once per category run, so the lock costs nothing worth keeping a second copy for.
    const std::lock_guard lock(g_resolve);
    if (g_resolved == nullptr)
        g_resolved = new Locations(resolve_safe_locations(process_env, system_folders()));
    return *g_resolved;
}

bool fix_locations(const EnvLookup& env, const SystemFolders& system) {
    const std::lock_guard lock(g_resolve);
    if (g_resolved != nullptr)
        return false;
    g_resolved = new Locations(resolve_safe_locations(env, system));
    return true;
}

} // namespace junk
