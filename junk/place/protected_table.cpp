// The protected table as data: folders never emptied (nor any folder above them), system trees
// nothing inside of which is emptied, and the openings in those trees that the rows may use.

#include <initializer_list>

#include "place_rules.h"
#include "user_dirs.h"

namespace junk {

namespace {

void add(std::vector<std::string>& list, const std::string& folder) {
    if (!folder.empty())
        list.push_back(folder);
}

} // namespace

std::string windows_folder(const EnvLookup& env, const SystemFolders& system) {
    if (!system.windows.empty())
        return system.windows;
    std::string windir = env("WINDIR");
    return windir.empty() ? std::string("C:\\Windows") : windir;
}

SystemFolders system_records(const SystemFolders& system) {
    SystemFolders records;
    records.windows = system.windows;
    records.profile = system.profile;
    records.users = system.users;
    records.program_data = system.program_data;
    records.program_files = system.program_files;
    records.program_files_x86 = system.program_files_x86;
    records.password_home = system.password_home;
    return records;
}

std::vector<std::string> user_named_folders(const EnvLookup& env, const SystemFolders& system) {
    std::vector<std::string> folders = system.known_folders;
    for (const std::string& folder :
         {system.desktop, system.documents, system.downloads, system.local_appdata, system.roaming_appdata,
          env("LOCALAPPDATA"), env("APPDATA"), env("USERPROFILE"), env("HOME")})
        add(folders, folder);
    return folders;
}

ProtectedTable protected_table(PathStyle style, const EnvLookup& env, const SystemFolders& system) {
    using text::joined;
    ProtectedTable table;
    table.style = style;
    if (style == PathStyle::posix) {
        table.folders = {"/",     "/home", "/root", "/etc", "/usr", "/var", "/opt",  "/srv",
                         "/boot", "/dev",  "/proc", "/sys", "/run", "/bin", "/sbin", "/lib*"};
        // The whole tree is the system's: only the shared temporary folders and the acting user's home
        // as the password database records it (never HOME, which any program of the user sets) are
        // open. Other homes, /var/*, /mnt, /media, /srv, /opt are not.
        table.system_trees = {"/",    "/etc", "/usr",     "/boot", "/dev",  "/proc",
                              "/sys", "/run", "/var/lib", "/bin",  "/sbin", "/lib*"};
        table.tree_openings = {"/tmp", "/var/tmp"};
        // HOME only when it names a folder; the password database's home is protected either way.
        const std::string home = env("HOME");
        if (text::split_path(home, style).absolute)
            add(table.folders, home);
        add(table.folders, system.password_home);
        // The user's registered folders, as on Windows; the folders of keys and settings hold no junk
        // anywhere inside them.
        for (const std::string& known : system.known_folders)
            add(table.folders, known);
        for (const std::string& owner_home : {home, system.password_home}) {
            for (const std::string& folder : private_home_folders(owner_home)) {
                add(table.folders, folder);
                add(table.system_trees, folder);
            }
        }
        const text::PathParts pw = text::split_path(system.password_home, style);
        if (pw.absolute && !pw.dotdot && !pw.parts.empty()) // a home of "/" opens nothing
            add(table.tree_openings, system.password_home);
    }
    // The Windows folder the rows are given is protected wherever it lies, even off Windows.
    const std::string windir = windows_folder(env, system);
    const std::string windir_variable = env("WINDIR");
    for (const std::string& w : {windir, windir_variable}) {
        if (!text::split_path(w, style).absolute)
            continue;
        add(table.folders, w);
        for (const char* tree : {"System32", "SysWOW64", "WinSxS"}) {
            add(table.folders, joined(style, w, {tree}));
            add(table.system_trees, joined(style, w, {tree}));
        }
    }
    if (style == PathStyle::posix)
        return table;

    // On Windows the user's environment must not aim the elevated program at system places. Inside
    // the system's Windows folder and ProgramData only the rows' own folders are open.
    if (text::split_path(windir, style).absolute)
        add(table.system_trees, windir);
    const bool program_data = text::split_path(system.program_data, style).absolute;
    for (const Row& row : rows())
        for (const RowFolder& folder : row.folder_list()) {
            if (folder.base == FolderBase::windows && text::split_path(windir, style).absolute)
                add(table.tree_openings, joined(style, windir, std::span<const std::string_view>(folder.parts)));
            if (folder.base == FolderBase::program_data && program_data)
                add(table.tree_openings,
                    joined(style, system.program_data, std::span<const std::string_view>(folder.parts)));
        }
    // The usual places stand in for whatever the system could not name.
    for (const std::string& folder :
         {system.program_files, system.program_files_x86, env("ProgramFiles"), env("ProgramFiles(x86)"),
          env("ProgramW6432"), std::string("C:\\Program Files"), std::string("C:\\Program Files (x86)"),
          system.program_data, env("ProgramData"), std::string("C:\\ProgramData")}) {
        add(table.folders, folder);
        add(table.system_trees, folder);
    }
    // Every profile but the user's own, as the system names it, is a system tree: other users,
    // Public, Default.
    for (const std::string& users : {system.users, std::string("C:\\Users")}) {
        add(table.folders, users);
        add(table.system_trees, users);
    }
    add(table.tree_openings, system.profile);
    // Application data as the system names it, whatever LOCALAPPDATA and APPDATA say; the
    // variables' folders too.
    for (const std::string& folder : {system.local_appdata, system.roaming_appdata, env("LOCALAPPDATA"), env("APPDATA"),
                                      system.desktop, system.documents, system.downloads})
        add(table.folders, folder);
    // The user's own files: every folder the system registers, where the shell names it and at its
    // default place in the profile, wherever the user's registry redirects it.
    for (const std::string& known : system.known_folders)
        add(table.folders, known);
    for (const std::string& profile : {system.profile, env("USERPROFILE")}) {
        add(table.folders, profile);
        for (const char* known : {"Desktop", "Documents", "Downloads"})
            add(table.folders, joined(style, profile, {known}));
        // The folder that holds the profile holds every user's.
        const text::PathParts parts = text::split_path(profile, style);
        if (parts.absolute && parts.parts.size() >= 2) {
            const std::size_t cut = profile.find_last_of("\\/");
            if (cut != std::string::npos && cut > 0) {
                add(table.folders, profile.substr(0, cut));
                if (profile == system.profile)
                    add(table.system_trees, profile.substr(0, cut));
            }
        }
    }
    return table;
}

} // namespace junk
