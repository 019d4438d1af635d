/*
 * Checks how environment variables and the system's own folder answers turn into the folders the
 * junk rows may use, and which of those are refused. resolve_locations is compared as plain path
 * text, judge and judge_folders add a verdict but still work on text, and resolve_safe_locations
 * runs against real folders and links. The tests feed small maps through env_of rather than
 * changing the process environment; one Windows test instead lays TEMP and WINDIR over the real
 * one. Verdicts are compared as a string of letters from states_of, so the order of the folder
 * rows is part of what is tested. The last test pins the order and starting checks of the row
 * table itself.
 */
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "locations.h"
#include "platform/platform.h"
#include "row_outcome.h"
#include "rows.h"
#ifndef _WIN32
#include "temp_tree.h"
#endif

namespace fs = std::filesystem;

namespace {

// The returned lookup owns the map, moved into the closure, so it stays usable after the argument
// is gone. It never falls back to the real environment: a TEMP set on the machine that runs the
// tests cannot change a result.
junk::EnvLookup env_of(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) {
        const auto it = vars.find(name);
        // An unset name and a name set to "" give the same answer here, so a case with {"TEMP",
        // ""} can only pass if the resolver treats an empty value as no value and goes on to TMP.
        return it == vars.end() ? std::string() : it->second;
    };
}

// The Windows separator on Windows, "/" elsewhere, as the program joins paths.
std::string joined(std::initializer_list<const char*> parts) {
    // Starting from an empty path adds no leading separator: {"W", "Temp"} gives "W/Temp" on Linux
    // and "W\Temp" on Windows. Off Windows a part such as "C:\Windows" is one ordinary name, so
    // the result is "C:\Windows/Temp", the same mixed text the resolver gives there.
    fs::path p;
    for (const char* part : parts)
        p /= part;
    return p.string();
}

// resolve_locations only chooses and joins names. Values such as "T" and "W" are relative and name
// nothing real, yet they are expected back unchanged, so neither the protection rules nor the disk
// may have a say at this level.
TEST(ResolveLocations, EnvironmentTable) {
    // The strings after env are the expected paths of six folder rows. An empty one means the row
    // has no location at all: with LOCALAPPDATA or APPDATA unset, the Explorer and Recent paths
    // must be empty and not a leftover such as "Microsoft/Windows/Recent" relative to the working
    // folder.
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::string user_temp, windows_temp, prefetch, wu_cache, explorer_dir, recent_dir;
    };
    // The fallback for the Windows folder when neither the system nor WINDIR names one. It is why
    // the three Windows rows have a path even in the case where nothing is set.
    const std::string w = "C:\\Windows";
    const Case cases[] = {
        {"everything set",
         {{"TEMP", "T"}, {"TMP", "X"}, {"WINDIR", "W"}, {"LOCALAPPDATA", "L"}, {"APPDATA", "A"}},
         "T",
         joined({"W", "Temp"}),
         joined({"W", "Prefetch"}),
         joined({"W", "SoftwareDistribution", "Download"}),
         joined({"L", "Microsoft", "Windows", "Explorer"}),
         joined({"A", "Microsoft", "Windows", "Recent"})},
        {"TMPDIR first on Linux (its own name for the temporary folder), unread on Windows",
         {{"TMPDIR", "D"}, {"TEMP", "T"}, {"TMP", "X"}},
         junk::NATIVE_STYLE == junk::PathStyle::posix ? "D" : "T",
         joined({w.c_str(), "Temp"}),
         joined({w.c_str(), "Prefetch"}),
         joined({w.c_str(), "SoftwareDistribution", "Download"}),
         "",
         ""},
        {"TEMP unset, TMP used",
         {{"TMP", "X"}},
         "X",
         joined({w.c_str(), "Temp"}),
         joined({w.c_str(), "Prefetch"}),
         joined({w.c_str(), "SoftwareDistribution", "Download"}),
         "",
         ""},
        {"TEMP empty counts as unset, WINDIR empty as unset",
         {{"TEMP", ""}, {"TMP", "X"}, {"WINDIR", ""}},
         "X",
         joined({w.c_str(), "Temp"}),
         joined({w.c_str(), "Prefetch"}),
         joined({w.c_str(), "SoftwareDistribution", "Download"}),
         "",
         ""},
        {"nothing set",
         {},
         "",
         joined({w.c_str(), "Temp"}),
         joined({w.c_str(), "Prefetch"}),
         joined({w.c_str(), "SoftwareDistribution", "Download"}),
         "",
         ""},
        {"the system's Windows folder wins over WINDIR",
         {{"WINDIR", "W"}, {"SYSTEM WINDOWS", "S"}},
         "",
         joined({"S", "Temp"}),
         joined({"S", "Prefetch"}),
         joined({"S", "SoftwareDistribution", "Download"}),
         "",
         ""},
    };
    for (const Case& c : cases) {
        // The system's own answer rides in the table under a name no variable has.
        junk::SystemFolders system;
        // Without that entry system.windows stays empty, which is how "the system gave no answer"
        // is expressed, and WINDIR or the built-in default is used. With WINDIR=W and the system
        // saying S, the expected path starts with S.
        if (const auto it = c.env.find("SYSTEM WINDOWS"); it != c.env.end())
            system.windows = it->second;
        // The same map also goes in as the environment, which does no harm because the extra name
        // contains a space and is not one the resolver asks for.
        const junk::Locations l = junk::resolve_locations(env_of(c.env), system);
        EXPECT_EQ(l.path("user_temp").string(), c.user_temp) << c.what;
        EXPECT_EQ(l.path("win_temp").string(), c.windows_temp) << c.what;
        EXPECT_EQ(l.path("prefetch").string(), c.prefetch) << c.what;
        EXPECT_EQ(l.path("wu_cache").string(), c.wu_cache) << c.what;
        EXPECT_EQ(l.path("thumb").string(), c.explorer_dir) << c.what;
        EXPECT_EQ(l.path("recent").string(), c.recent_dir) << c.what;
    }
}

// One letter per folder row, in table order: f found, m missing, r refused, s shared.
// The states of the summary card's rows' folders, which come first in table order; the other places
// have cases of their own.
std::string states_of(const std::vector<junk::FolderPlace>& places) {
    // Slots and places run in parallel: places[i] is the verdict for slots[i], and slots[i].row is
    // the index into rows(). The two numberings differ because a row need not have a folder: the
    // Recycle Bin is the sixth row, but has no letter, so Recent is the sixth letter.
    const std::vector<junk::RowSlot> slots = junk::row_slots(junk::rows());
    std::string letters;
    // Both bounds are checked so that a list of places shorter or longer than the slots cannot be
    // read past its end; a shortage then shows up as a string with too few letters.
    for (std::size_t i = 0; i < places.size() && i < slots.size(); ++i)
        if (junk::rows()[slots[i].row].card == junk::RowCard::summary)
            letters.push_back("fmrs"[static_cast<int>(places[i].state)]);
    return letters;
}

// The password home differs on purpose from the HOME of /home/me used in the table, so a case
// shows which of the two sources decided it. It also lies under /srv, which is refused as a tree:
// /srv/data is refused while /srv/people/pw/tmp is found, so the home's opening has to win over
// the tree around it.
junk::SystemFolders posix_system() {
    junk::SystemFolders system;
    system.password_home = "/srv/people/pw";
    return system;
}

// Fixed text and not the running machine's folders, so the Windows rules give the same result on
// any system. Documents sits on D: to show that a user folder moved out of the profile stays
// protected, while another folder on that drive, D:\Temp, is accepted.
junk::SystemFolders windows_system() {
    junk::SystemFolders system;
    system.windows = "C:\\Windows";
    system.profile = "C:\\Users\\me";
    system.users = "C:\\Users";
    system.desktop = "C:\\Users\\me\\Desktop";
    system.documents = "D:\\Docs";
    system.downloads = "C:\\Users\\me\\Downloads";
    system.program_data = "C:\\ProgramData";
    system.program_files = "C:\\Program Files";
    system.program_files_x86 = "C:\\Program Files (x86)";
    system.local_appdata = "C:\\Users\\me\\AppData\\Local";
    system.roaming_appdata = "C:\\Users\\me\\AppData\\Roaming";
    return system;
}

// The location rules as one table: an environment (and what the system names) in, each folder
// row's state out. Path text only, so the Windows half is checked on every system too.
TEST(ProtectedFolders, EnvironmentToRowStates) {
    using junk::PathStyle;
    // One case is an environment judged under a chosen path style. For example WINDIR=/tmp/win
    // with TEMP=/tmp/win/Temp expects "fsffmm": User Temp is found, Windows Temp is the same
    // folder and so shared, Prefetch and the update cache are found below /tmp/win, and the last
    // two are missing because LOCALAPPDATA and APPDATA are unset.
    struct Case {
        const char* what;
        PathStyle style;
        std::map<std::string, std::string> env;
        const char* states; // user_temp, windows_temp, prefetch, wu_cache, explorer, recent
        // Folders of other rows that lie inside TEMP and that User Temp must leave to them. The
        // default is an empty list, and that is compared too, so an unexpected skip fails the
        // case.
        std::vector<std::string> user_temp_skip = {};
        // Empty means the path is not compared. It is filled in where the letters alone would not
        // show which Windows folder was used, as when a user-level WINDIR points to a folder of
        // the user's own.
        std::string windows_temp = {}; // what "Windows Temp" asks for, when checked
    };
    using Env = std::map<std::string, std::string>;
    // HOME here is only a claim by the environment. It protects /home/me itself, but does not open
    // what is inside it, because the password database names another home; /home/me/.cache/tmp is
    // therefore refused.
    const Env me = {{"HOME", "/home/me"}};
    // Takes the base environment by value, so me and win stay unchanged from case to case. Entries
    // in more replace those of the same name: a case that passes USERPROFILE to win overrides the
    // usual one and does not add a second.
    auto with = [](Env env, std::initializer_list<std::pair<const std::string, std::string>> more) {
        for (const auto& [k, v] : more)
            env[k] = v;
        return env;
    };
    // WINDIR is left out because windows_system() names the Windows folder. With these three set,
    // all five rows after User Temp are found, so the cases built on it normally end in "fffff"
    // and only the first letter varies; another ending means TEMP fell on another row's folder.
    const Env win = {{"LOCALAPPDATA", "C:\\Users\\me\\AppData\\Local"},
                     {"APPDATA", "C:\\Users\\me\\AppData\\Roaming"},
                     {"USERPROFILE", "C:\\Users\\me"}};
    // Off Windows the Windows rows name "C:\Windows\..." text, which is no absolute path: missing.
    const Case cases[] = {
        {"TEMP in /tmp", PathStyle::posix, with(me, {{"TEMP", "/tmp/junk"}}), "fmmmmm"},
        {"TEMP is /tmp", PathStyle::posix, with(me, {{"TEMP", "/tmp"}}), "fmmmmm"},
        {"TEMP under /var/tmp", PathStyle::posix, with(me, {{"TEMP", "/var/tmp/x"}}), "fmmmmm"},
        {"TMP when TEMP is empty", PathStyle::posix, with(me, {{"TEMP", ""}, {"TMP", "/tmp/t"}}), "fmmmmm"},
        {"nothing set", PathStyle::posix, me, "mmmmmm"},
        {"relative", PathStyle::posix, with(me, {{"TEMP", "tmp"}}), "mmmmmm"},
        {"the root", PathStyle::posix, with(me, {{"TEMP", "/"}}), "rmmmmm"},
        {"the root twice", PathStyle::posix, with(me, {{"TEMP", "//"}}), "rmmmmm"},
        {"/etc", PathStyle::posix, with(me, {{"TEMP", "/etc"}}), "rmmmmm"},
        {"/usr", PathStyle::posix, with(me, {{"TEMP", "/usr/"}}), "rmmmmm"},
        {"/dev", PathStyle::posix, with(me, {{"TEMP", "/dev"}}), "rmmmmm"},
        {"/dev/shm: inside a system tree", PathStyle::posix, with(me, {{"TEMP", "/dev/shm"}}), "rmmmmm"},
        {"/var", PathStyle::posix, with(me, {{"TEMP", "/var"}}), "rmmmmm"},
        {"/boot", PathStyle::posix, with(me, {{"TEMP", "/boot"}}), "rmmmmm"},
        {"/proc/self", PathStyle::posix, with(me, {{"TEMP", "/proc/self"}}), "rmmmmm"},
        {"/sys", PathStyle::posix, with(me, {{"TEMP", "/sys"}}), "rmmmmm"},
        {"/run/user", PathStyle::posix, with(me, {{"TEMP", "/run/user/0"}}), "rmmmmm"},
        {"/opt", PathStyle::posix, with(me, {{"TEMP", "/opt"}}), "rmmmmm"},
        {"/srv", PathStyle::posix, with(me, {{"TEMP", "/srv"}}), "rmmmmm"},
        {"/bin", PathStyle::posix, with(me, {{"TEMP", "/bin"}}), "rmmmmm"},
        {"/sbin", PathStyle::posix, with(me, {{"TEMP", "/sbin/x"}}), "rmmmmm"},
        {"/lib64", PathStyle::posix, with(me, {{"TEMP", "/lib64"}}), "rmmmmm"},
        {"inside /lib", PathStyle::posix, with(me, {{"TEMP", "/lib/x86_64-linux-gnu"}}), "rmmmmm"},
        {"inside /usr", PathStyle::posix, with(me, {{"TEMP", "/usr/share/doc"}}), "rmmmmm"},
        {"inside /var/lib", PathStyle::posix, with(me, {{"TEMP", "/var/lib/apt"}}), "rmmmmm"},
        {"a cache under /var: only /var/tmp is open there", PathStyle::posix, with(me, {{"TEMP", "/var/cache/junk"}}),
         "rmmmmm"},
        {"/var/log", PathStyle::posix, with(me, {{"TEMP", "/var/log"}}), "rmmmmm"},
        {"inside /var/spool", PathStyle::posix, with(me, {{"TEMP", "/var/spool/cron"}}), "rmmmmm"},
        {"inside /var/mail", PathStyle::posix, with(me, {{"TEMP", "/var/mail/x"}}), "rmmmmm"},
        {"inside /mnt", PathStyle::posix, with(me, {{"TEMP", "/mnt/disk"}}), "rmmmmm"},
        {"inside /media", PathStyle::posix, with(me, {{"TEMP", "/media/usb/tmp"}}), "rmmmmm"},
        {"inside /opt", PathStyle::posix, with(me, {{"TEMP", "/opt/app/tmp"}}), "rmmmmm"},
        {"inside /srv", PathStyle::posix, with(me, {{"TEMP", "/srv/data"}}), "rmmmmm"},
        {"another user's home", PathStyle::posix, with(me, {{"TEMP", "/home/other/tmp"}}), "rmmmmm"},
        {"a folder at the root", PathStyle::posix, with(me, {{"TEMP", "/scratch"}}), "rmmmmm"},
        {"TMPDIR alone", PathStyle::posix, with(me, {{"TMPDIR", "/tmp/d"}}), "fmmmmm"},
        {"TMPDIR before TEMP", PathStyle::posix, with(me, {{"TMPDIR", "/var/log"}, {"TEMP", "/tmp/t"}}), "rmmmmm"},
        {"/home", PathStyle::posix, with(me, {{"TEMP", "/home"}}), "rmmmmm"},
        {"/root", PathStyle::posix, with(me, {{"TEMP", "/root"}}), "rmmmmm"},
        {"home itself", PathStyle::posix, with(me, {{"TEMP", "/home/me"}}), "rmmmmm"},
        {"inside HOME, which the password database does not name", PathStyle::posix,
         with(me, {{"TEMP", "/home/me/.cache/tmp"}}), "rmmmmm"},
        {"HOME unset: the password database's home", PathStyle::posix, {{"TEMP", "/srv/people/pw"}}, "rmmmmm"},
        {"HOME empty", PathStyle::posix, {{"HOME", ""}, {"TEMP", "/srv/people"}}, "rmmmmm"},
        {"HOME not absolute", PathStyle::posix, {{"HOME", "~"}, {"TEMP", "/srv/people/pw/"}}, "rmmmmm"},
        {"HOME \"~\" and TEMP=/root", PathStyle::posix, {{"HOME", "~"}, {"TEMP", "/root"}}, "rmmmmm"},
        {"inside the password home", PathStyle::posix, {{"TEMP", "/srv/people/pw/tmp"}}, "fmmmmm"},
        {"the Windows folder the rows are given, off Windows too", PathStyle::posix,
         with(me, {{"WINDIR", "/tmp/win"}, {"TEMP", "/tmp/win"}}), "rfffmm"},
        {"inside its System32", PathStyle::posix, with(me, {{"WINDIR", "/tmp/win"}, {"TEMP", "/tmp/win/System32/x"}}),
         "rfffmm"},
        {"its Temp is Windows Temp's", PathStyle::posix, with(me, {{"WINDIR", "/tmp/win"}, {"TEMP", "/tmp/win/Temp"}}),
         "fsffmm"},
        {"a Windows folder outside the open folders opens nothing", PathStyle::posix,
         with(me, {{"WINDIR", "/srv/win"}, {"TEMP", "/srv/win/Temp"}}), "rrrrmm"},
        {"\"..\" is never resolved as text", PathStyle::posix, with(me, {{"TEMP", "/x/missing/../victim"}}), "rmmmmm"},
        {"\"..\" leading", PathStyle::posix, with(me, {{"TEMP", "../tmp"}}), "rmmmmm"},
        {"\".\" parts are harmless", PathStyle::posix, with(me, {{"TEMP", "/tmp/./junk"}}), "fmmmmm"},
        {"a row inside TEMP is left to its own row",
         PathStyle::posix,
         with(me, {{"TEMP", "/tmp/a"}, {"APPDATA", "/tmp/a/roam"}, {"LOCALAPPDATA", "/tmp/b"}}),
         "fmmmff",
         {"/tmp/a/roam/Microsoft/Windows/Recent"}},
        {"TEMP inside a row", PathStyle::posix,
         with(me, {{"TEMP", "/tmp/a/Microsoft/Windows/Recent/t"}, {"APPDATA", "/tmp/a"}}), "fmmmmf"},
        {"the same folder twice: the later row is shared", PathStyle::posix,
         with(me, {{"TEMP", "/tmp/a/Microsoft/Windows/Recent/"}, {"APPDATA", "/tmp/a"}}), "fmmmms"},

        {"Windows: the usual places",
         PathStyle::windows,
         with(win, {{"TEMP", "C:\\Users\\me\\AppData\\Local\\Temp"}}),
         "ffffff",
         {},
         "C:\\Windows\\Temp"},
        {"Windows: TEMP is the Windows folder", PathStyle::windows, with(win, {{"TEMP", "C:\\Windows"}}), "rfffff"},
        {"Windows: in another case", PathStyle::windows, with(win, {{"TEMP", "c:\\WINDOWS\\"}}), "rfffff"},
        {"Windows: long form", PathStyle::windows, with(win, {{"TEMP", "\\\\?\\C:\\Windows"}}), "rfffff"},
        {"Windows: System32", PathStyle::windows, with(win, {{"TEMP", "C:\\Windows\\System32"}}), "rfffff"},
        {"Windows: the system account's temp lies in System32", PathStyle::windows,
         with(win, {{"TEMP", "C:\\Windows\\System32\\config\\systemprofile\\AppData\\Local\\Temp"}}), "rfffff"},
        {"Windows: inside SysWOW64", PathStyle::windows, with(win, {{"TEMP", "C:/Windows/SysWOW64/x"}}), "rfffff"},
        {"Windows: inside WinSxS", PathStyle::windows, with(win, {{"TEMP", "C:\\Windows\\WinSxS\\Temp"}}), "rfffff"},
        {"Windows: inside Program Files", PathStyle::windows, with(win, {{"TEMP", "C:\\Program Files\\App\\tmp"}}),
         "rfffff"},
        {"Windows: inside Program Files (x86)", PathStyle::windows,
         with(win, {{"TEMP", "C:\\Program Files (x86)\\App"}}), "rfffff"},
        {"Windows: ProgramData", PathStyle::windows, with(win, {{"TEMP", "C:\\ProgramData"}}), "rfffff"},
        {"Windows: a folder in ProgramData", PathStyle::windows, with(win, {{"TEMP", "C:\\ProgramData\\App\\Temp"}}),
         "rfffff"},
        {"Windows: the Installer folder", PathStyle::windows, with(win, {{"TEMP", "C:\\Windows\\Installer"}}),
         "rfffff"},
        {"Windows: the update cache's parent", PathStyle::windows,
         with(win, {{"TEMP", "C:\\Windows\\SoftwareDistribution"}}), "rfffff"},
        {"Windows: a folder inside Windows Temp", PathStyle::windows, with(win, {{"TEMP", "C:\\Windows\\Temp\\x"}}),
         "ffffff"},
        {"Windows: TEMP is the update cache", PathStyle::windows,
         with(win, {{"TEMP", "C:\\Windows\\SoftwareDistribution\\Download"}}), "fffsff"},
        {"Windows: another profile", PathStyle::windows, with(win, {{"TEMP", "C:\\Users\\other\\Temp"}}), "rfffff"},
        {"Windows: Public", PathStyle::windows, with(win, {{"TEMP", "C:\\Users\\Public\\Temp"}}), "rfffff"},
        {"Windows: Default", PathStyle::windows, with(win, {{"TEMP", "C:\\Users\\Default\\AppData"}}), "rfffff"},
        {"Windows: USERPROFILE opens no other profile", PathStyle::windows,
         with(win, {{"USERPROFILE", "C:\\Users\\other"}, {"TEMP", "C:\\Users\\other\\Temp"}}), "rfffff"},
        {"Windows: the system's local application data, LOCALAPPDATA elsewhere", PathStyle::windows,
         with(win, {{"LOCALAPPDATA", "D:\\L"}, {"TEMP", "C:\\Users\\me\\AppData\\Local"}}), "rfffff"},
        {"Windows: the system's roaming application data, APPDATA elsewhere", PathStyle::windows,
         with(win, {{"APPDATA", "D:\\R"}, {"TEMP", "C:\\Users\\me\\AppData\\Roaming"}}), "rfffff"},
        {"Windows: TEMP on another drive", PathStyle::windows, with(win, {{"TEMP", "D:\\Temp"}}), "ffffff"},
        {"Windows: the Users folder", PathStyle::windows, with(win, {{"TEMP", "C:\\Users"}}), "rfffff"},
        {"Windows: the profile", PathStyle::windows, with(win, {{"TEMP", "C:\\Users\\me"}}), "rfffff"},
        {"Windows: Desktop", PathStyle::windows, with(win, {{"TEMP", "C:\\Users\\me\\Desktop"}}), "rfffff"},
        {"Windows: Documents moved to another drive", PathStyle::windows, with(win, {{"TEMP", "D:\\Docs"}}), "rfffff"},
        {"Windows: Downloads", PathStyle::windows, with(win, {{"TEMP", "C:\\Users\\me\\Downloads"}}), "rfffff"},
        {"Windows: AppData above LOCALAPPDATA", PathStyle::windows, with(win, {{"TEMP", "C:\\Users\\me\\AppData"}}),
         "rfffff"},
        {"Windows: LOCALAPPDATA", PathStyle::windows, with(win, {{"TEMP", "C:\\Users\\me\\AppData\\Local"}}), "rfffff"},
        {"Windows: APPDATA", PathStyle::windows, with(win, {{"TEMP", "C:\\Users\\me\\AppData\\Roaming"}}), "rfffff"},
        {"Windows: a drive root", PathStyle::windows, with(win, {{"TEMP", "E:\\"}}), "rfffff"},
        {"Windows: a share root", PathStyle::windows, with(win, {{"TEMP", "\\\\server\\share\\"}}), "rfffff"},
        {"Windows: a folder on a share", PathStyle::windows, with(win, {{"TEMP", "\\\\server\\share\\tmp"}}), "rfffff"},
        {"Windows: the administrative share of the own drive", PathStyle::windows,
         with(win, {{"TEMP", "\\\\localhost\\C$\\Users\\me\\AppData\\Local\\Temp"}}), "rfffff"},
        {"Windows: a share in its long form", PathStyle::windows,
         with(win, {{"TEMP", "\\\\?\\UNC\\server\\share\\tmp"}}), "rfffff"},
        {"Windows: \"..\"", PathStyle::windows, with(win, {{"TEMP", "C:\\x\\..\\Windows"}}), "rfffff"},
        {"Windows: drive-relative", PathStyle::windows, with(win, {{"TEMP", "C:tmp"}}), "mfffff"},
        {"Windows: no drive", PathStyle::windows, with(win, {{"TEMP", "\\Windows\\Temp"}}), "mfffff"},
        {"Windows: TEMP is Windows Temp, which is then shared", PathStyle::windows,
         with(win, {{"TEMP", "C:\\WINDOWS\\Temp"}}), "fsffff"},
        {"Windows: TEMP above Recent",
         PathStyle::windows,
         with(win, {{"TEMP", "C:\\Users\\me\\AppData\\Roaming\\Microsoft"}}),
         "ffffff",
         {"C:\\Users\\me\\AppData\\Roaming\\Microsoft\\Windows\\Recent"}},
        {"Windows: a user-level WINDIR moves nothing",
         PathStyle::windows,
         with(win, {{"WINDIR", "C:\\Users\\me\\fake"}, {"TEMP", "C:\\Users\\me\\fake\\Temp"}}),
         "ffffff",
         {},
         "C:\\Windows\\Temp"},
        {"Windows: that WINDIR is protected all the same", PathStyle::windows,
         with(win, {{"WINDIR", "C:\\Users\\me\\fake"}, {"TEMP", "C:\\Users\\me\\fake"}}), "rfffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto system = c.style == PathStyle::posix ? posix_system() : windows_system();
        // The style is passed in and not taken from the build, which is what lets both halves of
        // the table run everywhere. Nothing is looked up on disk, so "found" here means only that
        // the text is absolute and allowed.
        const auto places = junk::judge_folders(c.style, env_of(c.env), system);
        EXPECT_EQ(states_of(places), c.states);
        // Place 0 is User Temp. Its skip list is turned into strings so that spelling and
        // separators are compared exactly, and a failure prints readable paths.
        std::vector<std::string> skip;
        for (const fs::path& p : places[0].skip)
            skip.push_back(p.string());
        EXPECT_EQ(skip, c.user_temp_skip);
        if (!c.windows_temp.empty()) {
            EXPECT_EQ(places[1].asked, c.windows_temp);
        }
        // shared_with is the index of the earlier place that already has the same folder, and -1
        // for a place that is not shared. In this table the earlier one is always User Temp, so 0
        // is the only index expected. The loop runs over all places, including those that
        // states_of leaves out.
        for (const junk::FolderPlace& place : places)
            EXPECT_EQ(place.shared_with, place.state == junk::PlaceState::shared ? 0 : -1);
    }
}

// The acting user's home is an opening only as the password database names it, and a home of "/"
// (some system accounts have one) opens nothing.
TEST(ProtectedFolders, PasswordHomeIsTheOnlyHomeOpened) {
    // Calls judge on one path against a table, without going through the rows, so the verdict
    // depends on the password home alone.
    struct Case {
        const char* password_home;
        const char* location;
        junk::PlaceState state;
    };
    // The pairs are chosen around the opening. A home of /home/me opens /home/me/tmp but not
    // /home/other/tmp. If "/" were accepted as an opening, it would contain /var/log and /scratch
    // and let both through; they must stay refused, while /tmp/x is found because /tmp is open on
    // its own account. An empty home opens nothing either.
    const Case cases[] = {
        {"/home/me", "/home/me/tmp", junk::PlaceState::found},
        {"/home/me", "/home/other/tmp", junk::PlaceState::refused},
        {"/", "/var/log", junk::PlaceState::refused},
        {"/", "/scratch", junk::PlaceState::refused},
        {"/", "/tmp/x", junk::PlaceState::found},
        {"", "/home/me/tmp", junk::PlaceState::refused},
    };
    for (const Case& c : cases) {
        junk::SystemFolders system;
        system.password_home = c.password_home;
        // The environment is empty, so HOME cannot contribute a protected folder or hide a mistake
        // in how the password home is used.
        const auto table = junk::protected_table(junk::PathStyle::posix, env_of({}), system);
        EXPECT_EQ(junk::judge(c.location, table), c.state) << c.password_home << " " << c.location;
    }
}

// Without the system's answer, WINDIR is used, and "C:\Windows" when that is unset too.
TEST(ProtectedFolders, WindowsFolderFallbacks) {
    // windows_folder is the system's answer, with an empty string for none. The last case sets
    // both sources to different folders, so the expected E:\WINNT\Temp shows the system's answer
    // winning over WINDIR.
    struct Case {
        std::map<std::string, std::string> env;
        std::string windows_folder;
        const char* windows_temp;
    };
    const Case cases[] = {
        {{{"WINDIR", "D:\\Win"}}, "", "D:\\Win\\Temp"},
        {{}, "", "C:\\Windows\\Temp"},
        {{{"WINDIR", "D:\\Win"}}, "E:\\WINNT", "E:\\WINNT\\Temp"},
    };
    for (const Case& c : cases) {
        junk::SystemFolders system;
        system.windows = c.windows_folder;
        const auto places = junk::judge_folders(junk::PathStyle::windows, env_of(c.env), system);
        EXPECT_EQ(places[1].asked, c.windows_temp);
        // The Temp folder is accepted even though the Windows folder around it is refused, as the
        // last check in this loop shows; the row's own folder is an exception inside a protected
        // tree.
        EXPECT_EQ(places[1].state, junk::PlaceState::found);
        // The Windows folder itself is protected whichever way it was found.
        const auto table = junk::protected_table(junk::PathStyle::windows, env_of(c.env), system);
        // Cutting five characters removes "\Temp" and leaves the Windows folder: "D:\Win\Temp" has
        // 11 characters and becomes "D:\Win". This relies on asked ending in exactly that text,
        // which the comparison with windows_temp above establishes.
        EXPECT_EQ(junk::judge(places[1].asked.substr(0, places[1].asked.size() - 5), table), junk::PlaceState::refused);
    }
}

#ifndef _WIN32
// Roots, home and every folder above it are refused however they are spelled; links are resolved once.
TEST(ProtectedFolders, RootsHomeAndItsAncestors) {
    // The tree has to stand in a place the rules leave open. Otherwise its folders would be
    // refused for where they are, and the cases that expect a real path back would fail for a
    // reason unrelated to home.
    TempTree tree(open_temp_folder());
    const fs::path home = tree.dir("home/user");
    const fs::path temp = tree.dir("home/user/tmp");
    tree.link("home/user/tmp-link", temp);
    // This link leads to the parent of home, so refusing it requires comparing the link's target
    // with the folders above home; its own name shares nothing with them beyond the tree's root.
    tree.link("home-link", tree.root() / "home");
    // An empty expected path stands for both refused and missing, since path() gives nothing for
    // either. The test therefore shows that a folder is not used, not why; the letter tables
    // elsewhere tell the two apart.
    struct Case {
        fs::path location;
        fs::path expected;
    };
    const Case cases[] = {
        {"", ""},
        {"relative/tmp", ""},
        {"tmp", ""},
        {"/", ""},
        {"//", ""},
        {"/..", ""},
        {tree.root() / "home/user/..", ""},         // an ancestor of home, spelled with ".."
        {home, ""},                                 // home itself
        {tree.root() / "home/user/", ""},           // with a trailing separator
        {tree.root() / "home", ""},                 // its parent
        {tree.root() / "home-link", ""},            // an ancestor reached through a link
        {tree.root(), ""},                          // every ancestor up to the root
        {temp, temp},                               // a folder inside home is fine
        {tree.root() / "home/user/tmp/", temp},     //
        {tree.root() / "home/user/tmp-link", temp}, // links resolved once, here
        {tree.root() / "elsewhere/new", ""},        // not there: missing
    };
    // The system answers are empty, so HOME is the only source of a home folder. The parameters
    // home and temp hide the outer variables of the same names, which lets a call give a home by
    // another spelling or none.
    auto user_temp = [](const fs::path& temp, const fs::path& home) {
        return junk::resolve_safe_locations(env_of({{"TEMP", temp.string()}, {"HOME", home.string()}}), {})
            .path("user_temp");
    };
    for (const Case& c : cases)
        EXPECT_EQ(user_temp(c.location, home), c.expected) << c.location;

    // Home given with a link in it is compared by what it is.
    EXPECT_EQ(user_temp(home, tree.root() / "home-link/user"), fs::path());
    // No home known: only the root rules apply.
    EXPECT_EQ(user_temp(home, ""), home);
}

// A user's folder redirected into the Windows folder's Temp (their own registry can do that) neither refuses
// the administrator's row nor goes with it: the row is judged by the system's own records, and the folder
// inside it is left whole by its walk.
TEST(ProtectedFolders, AUsersRedirectIntoASystemRowIsLeftWholeAndTheRowStillRuns) {
    // Windows Temp is reached here through system.windows with real folders, which lets the
    // Windows rows be found off Windows too. The Docs folder inside it plays the redirected user
    // folder.
    TempTree tree(open_temp_folder());
    const fs::path windows = tree.dir("windows");
    const fs::path temp = tree.dir("windows/Temp");
    // The two files have different sizes so that the total tells where the walk went: 1000 bytes
    // is the loose file alone, and 1700 would mean it also entered Docs.
    tree.file("windows/Temp/junk.tmp", 1000);
    tree.file("windows/Temp/Docs/letter.txt", 700);
    tree.dir("home");
    junk::SystemFolders system;
    system.windows = windows.string();
    system.known_folders = {(temp / "Docs").string()};
    // The same redirect arrives by two routes, as a registered folder and as LOCALAPPDATA. Both
    // are things a user can set, so neither may stop a row that belongs to the system.
    for (const bool by_environment : {false, true}) {
        SCOPED_TRACE(by_environment ? "LOCALAPPDATA set to it" : "a registered folder redirected to it");
        std::map<std::string, std::string> env = {{"HOME", (tree / "home").string()}};
        // A copy, because the environment pass clears known_folders while the check after the loop
        // still needs the registered folder in system.
        junk::SystemFolders asked = system;
        if (by_environment) {
            asked.known_folders.clear();
            env["LOCALAPPDATA"] = (temp / "Docs").string();
        }
        const junk::Locations l = junk::resolve_safe_locations(env_of(env), asked);
        const junk::FolderPlace& row = l.place("win_temp");
        // Fatal on failure, since the row's pin and path are used next and mean nothing for a row
        // that was not found. The rule and its folder are printed to say what refused it.
        ASSERT_EQ(row.state, junk::PlaceState::found) << row.rule << " " << row.rule_folder;
        // Only the 1000 bytes of junk.tmp may be counted. The 700 bytes of Docs/letter.txt belong
        // to the user, although they lie inside a folder whose row is allowed to run.
        EXPECT_EQ(junk::dir_size(l.path("win_temp"), row.pin, nullptr, nullptr), 1000);
    }
    // The same redirect still protects the user's own rows: a TEMP that holds it is refused.
    const junk::Locations user =
        junk::resolve_safe_locations(env_of({{"HOME", (tree / "home").string()}, {"TEMP", temp.string()}}), system);
    // This is the very folder that the Windows Temp row was just allowed to use. The verdict
    // depends on which row asks: a user row is held to the user's protected folders, so containing
    // Docs is enough to refuse it.
    EXPECT_EQ(user.place("user_temp").state, junk::PlaceState::refused);
    // The reason is compared as well, because a refusal for lying in the Windows folder would give
    // the same state without showing that the folder inside was noticed.
    EXPECT_EQ(user.place("user_temp").rule, junk::rule::HOLDS_PROTECTED);
}

// Covers the choice of variable and the refusal together on real folders. The tree's root is
// refused because it is above home, although temp, its other child, is accepted.
TEST(ProtectedFolders, ResolvedFromTheEnvironment) {
    TempTree tree(open_temp_folder());
    const fs::path home = tree.dir("home");
    const fs::path temp = tree.dir("temp");
    struct Case {
        std::map<std::string, std::string> env;
        fs::path user_temp;
    };
    const Case cases[] = {
        {{{"TEMP", temp.string()}, {"HOME", home.string()}}, temp},
        {{{"TEMP", "/"}, {"HOME", home.string()}}, ""},
        {{{"TEMP", home.string()}, {"HOME", home.string()}}, ""},
        {{{"TEMP", tree.root().string()}, {"HOME", home.string()}}, ""},
        {{{"TMP", temp.string()}, {"HOME", home.string()}}, temp},
        {{{"TEMP", "tmp"}, {"HOME", home.string()}}, ""},
    };
    for (const Case& c : cases) {
        // Empty system answers mean the Windows folder can come only from WINDIR or the default;
        // no case sets WINDIR, so the default text is what the Windows rows get.
        const junk::Locations l = junk::resolve_safe_locations(env_of(c.env), {});
        EXPECT_EQ(l.path("user_temp"), c.user_temp);
        // Off Windows, "C:\Windows" and friends are relative paths and so never used.
        EXPECT_TRUE(l.path("win_temp").empty());
        EXPECT_TRUE(l.path("prefetch").empty());
        EXPECT_TRUE(l.path("wu_cache").empty());
        // These two are empty for another reason than the Windows rows: LOCALAPPDATA and APPDATA
        // are in none of the maps, so there is nothing to build a path from.
        EXPECT_TRUE(l.path("thumb").empty());
        EXPECT_TRUE(l.path("recent").empty());
    }
}
// The program's own resolution: links resolved once, then judged again; a folder that is not
// there is missing; two spellings of one folder are one folder.
TEST(ProtectedFolders, ResolvedOnTheFileSystem) {
    // home and temp are siblings, so temp neither contains home nor lies inside it, and is
    // accepted on the strength of the open folder that holds the tree.
    TempTree tree(open_temp_folder());
    const fs::path home = tree.dir("home");
    const fs::path temp = tree.dir("temp");
    tree.dir("appdata/Microsoft/Windows/Recent");
    // Only the parent is created, so that the link made next can take the name Recent.
    tree.dir("other/Microsoft/Windows");
    tree.link("other/Microsoft/Windows/Recent", temp); // Recent is TEMP by another name
    tree.link("etc-link", "/etc");
    tree.link("home-link", home);
    tree.link("temp-link", temp);
    // user_temp is the path after links are resolved: for temp-link the expected value is temp,
    // not the link. It is empty whenever the first letter is not f.
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        const char* states;
        fs::path user_temp;
        std::vector<fs::path> user_temp_skip = {};
    };
    const std::string h = home.string();
    // The last case needs the second judgement. As text, other/Microsoft/Windows/Recent and temp
    // are unrelated folders; once the link is resolved they are equal, so Recent becomes shared
    // with User Temp and is not put in its skip list, which would have made the walk skip its own
    // folder.
    const Case cases[] = {
        {"a folder", {{"HOME", h}, {"TEMP", temp.string()}}, "fmmmmm", temp},
        {"through a link", {{"HOME", h}, {"TEMP", (tree / "temp-link").string()}}, "fmmmmm", temp},
        {"a link to /etc", {{"HOME", h}, {"TEMP", (tree / "etc-link").string()}}, "rmmmmm", ""},
        {"a link to home", {{"HOME", h}, {"TEMP", (tree / "home-link").string()}}, "rmmmmm", ""},
        {"home reached through a link", {{"HOME", (tree / "home-link").string()}, {"TEMP", h}}, "rmmmmm", ""},
        {"not there", {{"HOME", h}, {"TEMP", (tree / "missing").string()}}, "mmmmmm", ""},
        {"a file", {{"HOME", h}, {"TEMP", "/etc/hostname"}}, "rmmmmm", ""},
        {"Recent inside TEMP",
         {{"HOME", h}, {"TEMP", (tree / "appdata").string()}, {"APPDATA", (tree / "appdata").string()}},
         "fmmmmf",
         tree / "appdata",
         {tree / "appdata/Microsoft/Windows/Recent"}},
        {"Recent is TEMP through a link",
         {{"HOME", h}, {"TEMP", temp.string()}, {"APPDATA", (tree / "other").string()}},
         "fmmmms",
         temp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const junk::Locations l = junk::resolve_safe_locations(env_of(c.env), {});
        EXPECT_EQ(states_of(l.places), c.states);
        EXPECT_EQ(l.path("user_temp"), c.user_temp);
        // Compared as paths after resolution. For a TEMP that contains the appdata tree, exactly
        // one entry is expected, the Recent folder, so its files are left to their own row and not
        // handled twice.
        EXPECT_EQ(l.places[0].skip, c.user_temp_skip);
        // Row 0 is covered by the user_temp comparison, so this starts at 1. A shared row must
        // have an empty path just like a missing or refused one; otherwise the same folder would
        // be worked on under two rows.
        for (std::size_t row = 1; row < l.places.size(); ++row)
            if (l.places[row].state != junk::PlaceState::found) {
                EXPECT_TRUE(l.paths[row].empty()) << row;
            }
    }
}

#else
// The system's own folders, as the program resolves its rows on Windows.
TEST(ProtectedFolders, TheSystemsOwnFolders) {
    // The three checks that follow are fatal because the cases are built by appending to these
    // strings: an empty Windows folder would turn into "\Temp", and an empty profile into
    // "\Desktop".
    const junk::SystemFolders system = junk::system_folders();
    ASSERT_FALSE(system.windows.empty());
    ASSERT_FALSE(system.profile.empty());
    ASSERT_FALSE(system.program_files.empty());
    const std::string windows_temp = system.windows + "\\Temp";
    std::error_code ec;
    // Windows Temp is created so that its row is found and not missing, which the second letter of
    // the cases depends on. The bytes go through a u8string because a plain std::string would be
    // read in the system's code page and break names outside ASCII. An error is ignored here; if
    // the folder is still absent, the letters show it.
    fs::create_directories(fs::path(std::u8string(windows_temp.begin(), windows_temp.end())), ec);
    // Two letters are enough, since the remaining rows depend on which folders exist on the
    // machine. "fs" is the case where TEMP is Windows Temp itself: User Temp comes first and keeps
    // the folder, and the Windows row is shared with it.
    struct Case {
        std::string temp;
        std::string windir; // a user-level WINDIR, which must not move the Windows rows
        const char* states; // User Temp and Windows Temp
    };
    const Case cases[] = {
        {system.windows, "", "rf"},
        {system.windows + "\\System32", "", "rf"},
        {system.windows + "\\System32\\drivers", "", "rf"},
        {system.profile, "", "rf"},
        {system.profile + "\\Desktop", "", "rf"},
        {system.program_files, "", "rf"},
        {system.program_files + "\\Common Files", "", "rf"},
        {system.program_data.empty() ? "C:\\ProgramData" : system.program_data, "", "rf"},
        {system.users.empty() ? "C:\\Users" : system.users, "", "rf"},
        {"C:\\", "", "rf"},
        {windows_temp, "", "fs"},
        {system.profile + "\\fake\\Temp", system.profile + "\\fake", "ff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.temp);
        // Only the case with a WINDIR of its own needs a folder made. Without it User Temp would
        // be missing, and the expected "ff" could not show that a Temp folder inside the profile
        // is accepted.
        if (!c.windir.empty()) {
            const std::string temp = c.temp;
            fs::create_directories(fs::path(std::u8string(temp.begin(), temp.end())), ec);
        }
        // Replaces TEMP, and WINDIR where the case gives one, and passes other names on to the
        // real environment. It holds c by reference, so it may only be used within this turn of
        // the loop.
        const auto env = [&](const char* name) -> std::string {
            // The string_view makes this a comparison of characters; comparing the char pointers
            // would test addresses.
            if (std::string_view(name) == "TEMP")
                return c.temp;
            if (std::string_view(name) == "WINDIR" && !c.windir.empty())
                return c.windir;
            return platform::environment_variable(name).value_or("");
        };
        const junk::Locations l = junk::resolve_safe_locations(env, system);
        EXPECT_EQ(states_of(l.places).substr(0, 2), c.states);
        if (!c.windir.empty()) {
            // The letters would be the same if the row had moved to the fake folder, since that
            // folder exists too. Comparing the path shows that it stayed with the system's Windows
            // folder.
            EXPECT_EQ(l.places[1].asked, windows_temp);
        }
    }
}
#endif

// Pins the row table by position. Changing the order, the wording or a starting check has to be
// done here too, which keeps such a change from passing unnoticed.
TEST(Items, TableOrderAndInitialChecks) {
    const char* keys[] = {"user_temp", "win_temp", "prefetch", "wu_cache", "thumb", "recycle", "recent"};
    const char* labels[] = {"User Temp",       "Windows Temp", "Prefetch",        "Windows Update Cache",
                            "Thumbnail Cache", "Recycle Bin",  "Recent Files Log"};
    // Seven summary rows and five others make 12. The check is fatal because the loops below index
    // the table directly and would run past the end of a shorter one.
    ASSERT_EQ(junk::rows().size(), 12u);
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        EXPECT_EQ(junk::rows()[i].key, keys[i]);
        EXPECT_EQ(junk::rows()[i].label, labels[i]);
        // Of the summary rows, only the Recycle Bin starts unchecked, so emptying it takes a
        // deliberate choice.
        EXPECT_EQ(junk::rows()[i].checked_at_start, junk::rows()[i].key != "recycle");
        EXPECT_EQ(junk::rows()[i].card, junk::RowCard::summary);
    }
    // The other places follow, on their own card, unchecked at start, so a clean nobody changed does
    // what it did before them.
    const char* other_ids[] = {"browser-cache", "delivery-optimization", "shader-cache", "error-reports",
                               "windows-old"};
    for (std::size_t i = 0; i < std::size(other_ids); ++i) {
        // The other rows start right after the seven summary ones: the browser cache is row 7 and
        // windows-old is row 11. These are matched by id, the summary rows above by key.
        const junk::Row& row = junk::rows()[std::size(keys) + i];
        EXPECT_EQ(row.id, other_ids[i]);
        EXPECT_EQ(row.card, junk::RowCard::other);
        EXPECT_FALSE(row.checked_at_start) << row.id;
        // windows-old is the one row among these five with shown_only set; the comparison also
        // fails if another of them gains the flag.
        EXPECT_EQ(row.shown_only, row.id == std::string_view("windows-old")) << row.id;
    }
}

} // namespace
