#include "locations.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <string_view>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace junk {

namespace {

fs::path path_from_utf8(const std::string& text) {
#ifdef _WIN32
    return fs::path(std::u8string(text.begin(), text.end()));
#else
    return fs::path(text); // POSIX paths are bytes; keep them as they are
#endif
}

std::string utf8_of(const fs::path& p) {
    const std::u8string text = p.u8string();
    return std::string(text.begin(), text.end());
}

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

bool is_separator(char c, PathStyle style) {
    return c == '/' || (style == PathStyle::windows && c == '\\');
}

char fold(char c, PathStyle style) {
    // Windows names compare without regard to case; ASCII is folded here, and the identity
    // check of the resolved folders covers the rest.
    return style == PathStyle::windows && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A path's text taken apart: its root ("/", "c:", "\\server\share") and its parts, folded for
// comparison. "." parts are dropped; ".." parts are kept and marked.
struct PathParts {
    bool absolute = false;
    bool dotdot = false;
    std::string root;
    std::vector<std::string> parts;
};

PathParts split_path(std::string_view text, PathStyle style) {
    PathParts p;
    std::size_t at = 0;
    if (style == PathStyle::posix) {
        p.absolute = !text.empty() && text[0] == '/';
        p.root.push_back('/');
    } else {
        // "\\?\C:\x" and "\\?\UNC\server\share\x" are the long forms of "C:\x" and "\\server\share\x".
        std::string long_form;
        if (text.size() >= 4 && (text.substr(0, 4) == "\\\\?\\" || text.substr(0, 4) == "\\\\.\\")) {
            text.remove_prefix(4);
            if (text.size() >= 4 && fold(text[0], style) == 'u' && fold(text[1], style) == 'n' &&
                fold(text[2], style) == 'c' && is_separator(text[3], style)) {
                long_form = "\\\\" + std::string(text.substr(4));
                text = long_form;
            }
        }
        const bool unc = text.size() >= 2 && is_separator(text[0], style) && is_separator(text[1], style);
        if (unc) {
            std::vector<std::string> names;
            std::size_t i = 2;
            while (names.size() < 2 && i <= text.size()) {
                std::size_t end = i;
                while (end < text.size() && !is_separator(text[end], style))
                    ++end;
                std::string name;
                for (std::size_t k = i; k < end; ++k)
                    name.push_back(fold(text[k], style));
                names.push_back(name);
                i = end + 1;
            }
            p.absolute = names.size() == 2 && !names[0].empty() && !names[1].empty();
            if (p.absolute)
                p.root = "\\\\" + names[0] + "\\" + names[1];
            at = std::min(i, text.size());
        } else if (text.size() >= 2 && text[1] == ':' &&
                   ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
            p.absolute = text.size() >= 3 && is_separator(text[2], style); // "C:x" is relative
            p.root.push_back(fold(text[0], style));
            p.root.push_back(':');
            at = 2;
        }
    }
    std::string part;
    auto end_part = [&] {
        if (part == "..")
            p.dotdot = true;
        if (!part.empty() && part != ".")
            p.parts.push_back(part);
        part.clear();
    };
    for (; at < text.size(); ++at) {
        if (is_separator(text[at], style))
            end_part();
        else
            part.push_back(fold(text[at], style));
    }
    end_part();
    return p;
}

// A table part ending in '*' matches every name that begins with the rest of it.
bool part_matches(const std::string& a, const std::string& b) {
    const bool a_pattern = !a.empty() && a.back() == '*';
    const bool b_pattern = !b.empty() && b.back() == '*';
    if (a_pattern != b_pattern) {
        const std::string& pattern = a_pattern ? a : b;
        const std::string& name = a_pattern ? b : a;
        return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    }
    return a == b;
}

// True when `upper` is `lower` or one of the folders above it.
bool is_same_or_above(const PathParts& upper, const PathParts& lower) {
    if (!upper.absolute || !lower.absolute || upper.root != lower.root || upper.parts.size() > lower.parts.size())
        return false;
    for (std::size_t i = 0; i < upper.parts.size(); ++i)
        if (!part_matches(upper.parts[i], lower.parts[i]))
            return false;
    return true;
}

std::string joined(PathStyle style, const std::string& base, std::initializer_list<const char*> parts) {
    if (base.empty())
        return {};
    std::string text = base;
    const char separator = style == PathStyle::windows ? '\\' : '/';
    for (const char* part : parts) {
        if (text.empty() || !is_separator(text.back(), style))
            text.push_back(separator);
        text += part;
    }
    return text;
}

std::string windows_folder(const EnvLookup& env, const SystemFolders& system) {
    if (!system.windows.empty())
        return system.windows;
    std::string windir = env("WINDIR");
    return windir.empty() ? std::string("C:\\Windows") : windir;
}

// The folder a location's text names, for the rows: TEMP (else TMP) and the table's joins.
std::array<std::string, FOLDER_ROWS> folder_texts(PathStyle style, const EnvLookup& env,
                                                  const SystemFolders& system) {
    std::string temp = env("TEMP");
    if (temp.empty())
        temp = env("TMP");
    const std::string windir = windows_folder(env, system);
    return {
        temp,
        joined(style, windir, {"Temp"}),
        joined(style, windir, {"Prefetch"}),
        joined(style, windir, {"SoftwareDistribution", "Download"}),
        joined(style, env("LOCALAPPDATA"), {"Microsoft", "Windows", "Explorer"}),
        joined(style, env("APPDATA"), {"Microsoft", "Windows", "Recent"}),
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

// Each folder belongs to one row: a later row naming the same folder as an earlier one holds
// nothing, and a row's walk leaves alone the folders of rows inside it. `same` may tell two
// folders apart by more than their text.
template <typename Same>
void settle_overlaps(std::array<FolderPlace, FOLDER_ROWS>& places, PathStyle style, Same same) {
    std::array<PathParts, FOLDER_ROWS> parts;
    for (std::size_t i = 0; i < FOLDER_ROWS; ++i)
        parts[i] = split_path(places[i].resolved, style);
    for (std::size_t i = 0; i < FOLDER_ROWS; ++i) {
        if (places[i].state != PlaceState::found)
            continue;
        for (std::size_t j = 0; j < i; ++j) {
            if (places[j].state != PlaceState::found)
                continue;
            const bool same_text = parts[i].root == parts[j].root && parts[i].parts == parts[j].parts;
            if (same_text || same(places[i], places[j])) {
                places[i].state = PlaceState::shared;
                places[i].shared_with = static_cast<int>(j);
                places[i].resolved.clear();
                break;
            }
        }
    }
    for (std::size_t i = 0; i < FOLDER_ROWS; ++i) {
        if (places[i].state != PlaceState::found)
            continue;
        for (std::size_t j = 0; j < FOLDER_ROWS; ++j)
            if (j != i && places[j].state == PlaceState::found && is_same_or_above(parts[i], parts[j]) &&
                parts[j].parts.size() > parts[i].parts.size())
                places[i].skip.push_back(path_from_utf8(places[j].resolved));
    }
}

// Drops a trailing separator so "/a/b/" and "/a/b" compare equal component by component.
fs::path without_trailing_separator(const fs::path& p) {
    if (!p.has_filename() && p.has_relative_path())
        return p.parent_path();
    return p;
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

ProtectedTable protected_table(PathStyle style, const EnvLookup& env, const SystemFolders& system) {
    ProtectedTable table;
    table.style = style;
    auto add = [](std::vector<std::string>& list, const std::string& folder) {
        if (!folder.empty())
            list.push_back(folder);
    };
    if (style == PathStyle::posix) {
        table.folders = {"/",     "/home", "/root", "/etc", "/usr", "/var", "/opt",  "/srv",
                         "/boot", "/dev",  "/proc", "/sys", "/run", "/bin", "/sbin", "/lib*"};
        table.system_trees = {"/etc", "/usr", "/boot", "/dev", "/proc", "/sys", "/run", "/var/lib", "/bin", "/sbin",
                              "/lib*"};
        // HOME only when it names a folder; the password database's home is protected either way.
        const std::string home = env("HOME");
        if (split_path(home, style).absolute)
            add(table.folders, home);
        add(table.folders, system.password_home);
    }
    // The Windows folder the rows are given is protected wherever it lies, even off Windows.
    const std::string windir = windows_folder(env, system);
    const std::string windir_variable = env("WINDIR");
    for (const std::string& w : {windir, windir_variable}) {
        if (!split_path(w, style).absolute)
            continue;
        add(table.folders, w);
        for (const char* tree : {"System32", "SysWOW64", "WinSxS"}) {
            add(table.folders, joined(style, w, {tree}));
            add(table.system_trees, joined(style, w, {tree}));
        }
    }
    if (style == PathStyle::posix)
        return table;
    // The usual places stand in for whatever the system could not name.
    const std::string program_files[] = {system.program_files,     system.program_files_x86,
                                         env("ProgramFiles"),      env("ProgramFiles(x86)"),
                                         env("ProgramW6432"),      "C:\\Program Files",
                                         "C:\\Program Files (x86)"};
    for (const std::string& folder : program_files) {
        add(table.folders, folder);
        add(table.system_trees, folder);
    }
    for (const std::string& folder : {system.program_data, env("ProgramData"), std::string("C:\\ProgramData"),
                                      system.users, std::string("C:\\Users"), env("LOCALAPPDATA"), env("APPDATA"),
                                      system.desktop, system.documents, system.downloads})
        add(table.folders, folder);
    for (const std::string& profile : {system.profile, env("USERPROFILE")}) {
        add(table.folders, profile);
        for (const char* known : {"Desktop", "Documents", "Downloads"})
            add(table.folders, joined(style, profile, {known}));
        // The folder that holds the profile holds every user's.
        const PathParts parts = split_path(profile, style);
        if (parts.absolute && parts.parts.size() >= 2) {
            const std::size_t cut = profile.find_last_of(style == PathStyle::windows ? "\\/" : "/");
            if (cut != std::string::npos && cut > 0)
                add(table.folders, profile.substr(0, cut));
        }
    }
    return table;
}

PlaceState judge(std::string_view location, const ProtectedTable& table) {
    if (location.empty())
        return PlaceState::missing;
    const PathParts p = split_path(location, table.style);
    if (p.dotdot)
        return PlaceState::refused; // never resolved as text: "/x/missing/../victim" is not "/x/victim"
    if (!p.absolute)
        return PlaceState::missing; // names no folder of its own ("C:\Windows" off Windows)
    if (p.parts.empty())
        return PlaceState::refused; // a drive, file-system or share root
    for (const std::string& folder : table.folders)
        if (is_same_or_above(p, split_path(folder, table.style)))
            return PlaceState::refused;
    for (const std::string& tree : table.system_trees)
        if (is_same_or_above(split_path(tree, table.style), p))
            return PlaceState::refused;
    return PlaceState::found;
}

std::array<FolderPlace, FOLDER_ROWS> judge_folders(PathStyle style, const EnvLookup& env,
                                                   const SystemFolders& system) {
    auto places = judge_texts(folder_texts(style, env, system), protected_table(style, env, system));
    settle_overlaps(places, style, [](const FolderPlace&, const FolderPlace&) { return false; });
    return places;
}

fs::path safe_location(const fs::path& location, const fs::path& home) {
    ProtectedTable table;
    table.folders = {};
    if (!home.empty() && home.is_absolute()) {
        table.folders.push_back(utf8_of(home));
        std::error_code ec;
        const fs::path resolved_home = without_trailing_separator(fs::weakly_canonical(home, ec));
        if (!ec)
            table.folders.push_back(utf8_of(resolved_home));
    }
    if (judge(utf8_of(location), table) != PlaceState::found)
        return {};
    std::error_code ec;
    const fs::path resolved = without_trailing_separator(fs::weakly_canonical(location, ec));
    if (ec || judge(utf8_of(resolved), table) != PlaceState::found)
        return {};
    return resolved;
}

Locations resolve_safe_locations(const EnvLookup& env, const SystemFolders& system) {
    ProtectedTable table = protected_table(NATIVE_STYLE, env, system);
    // The protected folders as the system resolves them too, so a link to one of them is caught.
    for (std::vector<std::string>* list : {&table.folders, &table.system_trees}) {
        const std::size_t given = list->size();
        for (std::size_t i = 0; i < given; ++i) {
            const std::string folder = (*list)[i];
            if (folder.empty() || folder.back() == '*')
                continue;
            std::error_code ec;
            const fs::path resolved = without_trailing_separator(fs::weakly_canonical(path_from_utf8(folder), ec));
            if (!ec && utf8_of(resolved) != folder)
                list->push_back(utf8_of(resolved));
        }
    }
    auto places = judge_texts(folder_texts(NATIVE_STYLE, env, system), table);
    for (FolderPlace& place : places) {
        if (place.state != PlaceState::found)
            continue;
        std::error_code ec;
        const fs::path resolved = without_trailing_separator(fs::weakly_canonical(path_from_utf8(place.asked), ec));
        place.resolved = ec ? std::string() : utf8_of(resolved);
        place.state = ec ? PlaceState::missing : judge(place.resolved, table);
        if (place.state == PlaceState::found && !fs::is_directory(fs::symlink_status(resolved, ec)))
            place.state = PlaceState::missing;
        if (place.state != PlaceState::found)
            place.resolved.clear();
    }
    // Two spellings of one folder (a bind mount, a case the text could not fold) are one folder.
    settle_overlaps(places, NATIVE_STYLE, [](const FolderPlace& a, const FolderPlace& b) {
        std::error_code ec;
        return fs::equivalent(path_from_utf8(a.resolved), path_from_utf8(b.resolved), ec) && !ec;
    });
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
    f.profile = platform::known_folder(KnownFolder::profile).value_or(std::string());
    f.users = platform::known_folder(KnownFolder::users).value_or(std::string());
    f.desktop = platform::known_folder(KnownFolder::desktop).value_or(std::string());
    f.documents = platform::known_folder(KnownFolder::documents).value_or(std::string());
    f.downloads = platform::known_folder(KnownFolder::downloads).value_or(std::string());
    f.program_data = platform::known_folder(KnownFolder::program_data).value_or(std::string());
    f.program_files = platform::known_folder(KnownFolder::program_files).value_or(std::string());
    f.program_files_x86 = platform::known_folder(KnownFolder::program_files_x86).value_or(std::string());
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
