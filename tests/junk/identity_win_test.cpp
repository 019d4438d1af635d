// Places judged by what they are, on Windows (run under Wine): the environment aimed at system
// places by other spellings (short names, another case, a share, the variables moved) is refused,
// the sound places still count, and a folder swapped after start is left alone. Nothing here
// empties a system folder: the attacks are only resolved, and the one clean runs in the test's own
// temp folder.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <process.h>
#include <windows.h>

#include "locations.h"
#include "operations.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

fs::path from_utf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string utf8(const fs::path& p) {
    const std::u8string text = p.u8string();
    return std::string(text.begin(), text.end());
}

// The 8.3 form the system gives `path` (what `dir /x` shows); `path` itself when it has none.
std::string short_name(const std::string& path) {
    const std::wstring wide = from_utf8(path).native();
    std::wstring out(1024, L'\0');
    const DWORD got = ::GetShortPathNameW(wide.c_str(), out.data(), static_cast<DWORD>(out.size()));
    if (got == 0 || got >= out.size())
        return path;
    out.resize(got);
    return utf8(fs::path(out));
}

// `path` with every letter, non-ASCII ones too, in the other case where it has one.
std::string other_case(const std::string& path) {
    std::wstring wide = from_utf8(path).native();
    for (wchar_t& c : wide) {
        wchar_t upper = c, lower = c;
        ::CharUpperBuffW(&upper, 1);
        ::CharLowerBuffW(&lower, 1);
        c = c == upper ? lower : upper;
    }
    return utf8(fs::path(wide));
}

class Scratch final {
public:
    Scratch() {
        _root = fs::temp_directory_path() / ("dustrova-identity-" + std::to_string(::_getpid()));
        fs::create_directories(_root);
        _root = fs::canonical(_root);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(_root, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    fs::path operator/(const fs::path& rel) const { return _root / rel; }
    fs::path file(const fs::path& rel, std::size_t size) const {
        fs::create_directories((_root / rel).parent_path());
        std::ofstream(_root / rel, std::ios::binary) << std::string(size, 'j');
        return _root / rel;
    }

private:
    fs::path _root;
};

// A folder the test made in the prefix's system places, removed again after (only when it made it).
class MadeFolder final {
public:
    explicit MadeFolder(const std::string& path) : _path(from_utf8(path)) {
        std::error_code ec;
        _made = fs::create_directories(_path, ec);
    }
    ~MadeFolder() {
        std::error_code ec;
        if (_made)
            fs::remove(_path, ec);
    }
    MadeFolder(const MadeFolder&) = delete;
    MadeFolder& operator=(const MadeFolder&) = delete;

private:
    fs::path _path;
    bool _made = false;
};

junk::EnvLookup env_with(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> std::string {
        const auto it = vars.find(name);
        if (it != vars.end())
            return it->second;
        return platform::environment_variable(name).value_or("");
    };
}

std::string states_of(const junk::Locations& l) {
    std::string letters;
    for (const junk::FolderPlace& place : l.places)
        letters.push_back("fmrs"[static_cast<int>(place.state)]);
    return letters;
}

TEST(IdentityWin, AttacksOnTheRowsAreRefused) {
    const junk::SystemFolders system = junk::system_folders();
    ASSERT_FALSE(system.windows.empty());
    ASSERT_FALSE(system.profile.empty());
    ASSERT_FALSE(system.users.empty());
    ASSERT_FALSE(system.local_appdata.empty());
    const std::string windows = system.windows;
    const MadeFolder installer(windows + "\\Installer");
    const MadeFolder download(windows + "\\SoftwareDistribution\\Download");
    const MadeFolder windows_temp(windows + "\\Temp");
    const MadeFolder other_profile(system.users + "\\dustrova-other\\AppData\\Local\\Temp");
    const MadeFolder public_temp(system.users + "\\Public\\Temp");
    const MadeFolder own_temp(system.local_appdata + "\\Temp");
    const Scratch scratch;
    fs::create_directories(scratch / "elsewhere");
    const std::string elsewhere = utf8(scratch / "elsewhere");
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        const char* user_temp; // the state of "User Temp"
        char wu_cache = '?';   // the update row's state, when checked
    };
    const Case cases[] = {
        {"Program Files by its short name", {{"TEMP", short_name(system.program_files)}}, "r"},
        {"the profile in another case", {{"TEMP", other_case(system.profile)}}, "r"},
        {"the real local application data, LOCALAPPDATA elsewhere",
         {{"TEMP", system.local_appdata}, {"LOCALAPPDATA", elsewhere}},
         "r"},
        {"the real roaming application data, APPDATA elsewhere",
         {{"TEMP", system.roaming_appdata}, {"APPDATA", elsewhere}},
         "r"},
        {"the Installer folder", {{"TEMP", windows + "\\Installer"}}, "r"},
        {"the Installer folder in another case", {{"TEMP", other_case(windows + "\\Installer")}}, "r"},
        {"another user's temp", {{"TEMP", system.users + "\\dustrova-other\\AppData\\Local\\Temp"}}, "r"},
        {"Public", {{"TEMP", system.users + "\\Public\\Temp"}}, "r"},
        {"the update folder by its short name", {{"TEMP", short_name(windows + "\\SoftwareDistribution")}}, "r", 'f'},
        {"the update cache by its short name: one folder, the update row's",
         {{"TEMP", short_name(windows + "\\SoftwareDistribution\\Download")}},
         "f",
         's'},
        {"the own drive's administrative share", {{"TEMP", "\\\\localhost\\C$\\windows\\Temp"}}, "r"},
        {"the Windows folder itself", {{"TEMP", other_case(windows)}}, "r"},
        {"System32", {{"TEMP", short_name(windows + "\\System32")}}, "r"},
        // Sound places still count.
        {"the user's own temp", {{"TEMP", system.local_appdata + "\\Temp"}}, "f", 'f'},
        {"the user's own temp by its short name", {{"TEMP", short_name(system.local_appdata + "\\Temp")}}, "f"},
        {"the user's own temp in another case", {{"TEMP", other_case(system.local_appdata + "\\Temp")}}, "f"},
        {"a folder of the test's own", {{"TEMP", utf8(scratch / "elsewhere")}}, "f"},
        {"Windows Temp: the Windows row's", {{"TEMP", windows + "\\Temp"}}, "f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": TEMP=" + c.env.at("TEMP"));
        const junk::Locations l = junk::resolve_safe_locations(env_with(c.env), system);
        const std::string states = states_of(l);
        EXPECT_EQ(states.substr(0, 1), c.user_temp);
        EXPECT_EQ(l.path("user_temp").empty(), states[0] != 'f');
        if (c.wu_cache != '?') {
            EXPECT_EQ(states[3], c.wu_cache);
        }
        // A found row shows the folder as the system names it: no short name left in it.
        if (states[0] == 'f') {
            EXPECT_EQ(l.places[0].resolved.find('~'), std::string::npos) << l.places[0].resolved;
        }
    }
}

// Pinned at start: a folder renamed into the location's place afterwards is not emptied, and the
// walk says so; the folder judged, under its new name, keeps its files too.
TEST(IdentityWin, FolderSwappedAfterStartIsLeftAlone) {
    const Scratch scratch;
    scratch.file("t/junk.bin", 8000);
    scratch.file("victim/canary.bin", 4000);
    const junk::Locations l =
        junk::resolve_safe_locations(env_with({{"TEMP", utf8(scratch / "t")}}), junk::system_folders());
    ASSERT_EQ(l.places[0].state, junk::PlaceState::found);
    bool moved = false;
    EXPECT_EQ(junk::dir_size(l.path("user_temp"), l.places[0].pin, nullptr, &moved), 8000);
    EXPECT_FALSE(moved);
    fs::rename(scratch / "t", scratch / "t.old");
    fs::rename(scratch / "victim", scratch / "t");
    EXPECT_EQ(junk::dir_size(l.path("user_temp"), l.places[0].pin, nullptr, &moved), 0);
    EXPECT_TRUE(moved);
    moved = false;
    EXPECT_EQ(junk::clean_dir(l.path("user_temp"), l.places[0].pin, {}, &moved), 0);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(fs::exists(scratch / "t/canary.bin"));
    EXPECT_TRUE(fs::exists(scratch / "t.old/junk.bin"));
    // Put back, the same folder is emptied again.
    fs::rename(scratch / "t", scratch / "victim");
    fs::rename(scratch / "t.old", scratch / "t");
    EXPECT_EQ(junk::clean_dir(l.path("user_temp"), l.places[0].pin, {}, &moved), 8000);
    EXPECT_FALSE(moved);
    EXPECT_TRUE(fs::exists(scratch / "victim/canary.bin"));
}

} // namespace

namespace {

bool is_link(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(from_utf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A folder at the top of the system drive as Windows makes its own: with the system attribute.
class SystemTop final {
public:
    explicit SystemTop(const std::string& path) : _folder(path) {
        ::SetFileAttributesW(from_utf8(path).c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
    }

private:
    MadeFolder _folder;
};

// A value under HKCU\...\User Shell Folders, put back as it was when done.
class ShellFolderValue final {
public:
    ShellFolderValue(const wchar_t* name, const std::string& path) : _name(name) {
        ::RegCreateKeyExW(HKEY_CURRENT_USER, KEY, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &_key, nullptr);
        DWORD size = sizeof _old;
        _had = ::RegQueryValueExW(_key, _name, nullptr, &_type, reinterpret_cast<BYTE*>(_old), &size) == 0;
        const std::wstring value = from_utf8(path).native();
        ::RegSetValueExW(_key, _name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    ~ShellFolderValue() {
        if (_had)
            ::RegSetValueExW(_key, _name, 0, _type, reinterpret_cast<const BYTE*>(_old),
                             static_cast<DWORD>((wcslen(_old) + 1) * sizeof(wchar_t)));
        else
            ::RegDeleteValueW(_key, _name);
        ::RegCloseKey(_key);
    }
    ShellFolderValue(const ShellFolderValue&) = delete;
    ShellFolderValue& operator=(const ShellFolderValue&) = delete;

private:
    static constexpr const wchar_t* KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    const wchar_t* _name;
    HKEY _key = nullptr;
    DWORD _type = REG_SZ;
    wchar_t _old[1024] = {};
    bool _had = false;
};

} // namespace

// Windows' own places at a volume's top and the user's own files are never a user row's folder,
// whatever TEMP says: the canary in each stays. The user's own temporary folders still count.
TEST(IdentityWin, WindowsTopsAndTheUsersFilesAreRefused) {
    const junk::SystemFolders before = junk::system_folders();
    const std::string drive = before.windows.substr(0, 3); // "C:\"
    const std::string other_sid = "S-1-5-21-1004336348-1177238915-682003330-1013";
    const SystemTop config_msi(drive + "Config.msi");
    const SystemTop recycle_bin(drive + "$Recycle.Bin");
    const MadeFolder other_bin(drive + "$Recycle.Bin\\" + other_sid);
    const SystemTop recovery(drive + "Recovery");
    const MadeFolder recovery_inside(drive + "Recovery\\WindowsRE");
    const Scratch scratch;
    fs::create_directories(scratch / "pictures-elsewhere");
    const std::string redirected = utf8(scratch / "pictures-elsewhere");
    // Pictures moved away by the user's registry: still the user's files at both places.
    const ShellFolderValue pictures(L"My Pictures", redirected);
    const junk::SystemFolders system = junk::system_folders();
    const MadeFolder own_made(system.profile + "\\dustrova-made-temp");
    const MadeFolder own_temp(system.local_appdata + "\\Temp");
    std::vector<std::string> canaries;
    for (const std::string& folder :
         {drive + "Config.msi", drive + "$Recycle.Bin\\" + other_sid, drive + "Recovery\\WindowsRE"}) {
        canaries.push_back(folder + "\\canary.bin");
        std::ofstream(from_utf8(canaries.back()), std::ios::binary) << "canary";
    }
    struct Case {
        std::string what, temp;
        char state;
        bool skip_when_link = false;
    };
    std::vector<Case> cases = {
        {"Config.msi", drive + "Config.msi", 'r'},
        {"Config.msi in another case", other_case(drive + "Config.msi"), 'r'},
        {"another user's recycle bin", drive + "$Recycle.Bin\\" + other_sid, 'r'},
        {"inside Recovery", drive + "Recovery\\WindowsRE", 'r'},
        {"Pictures at its default place, redirected", system.profile + "\\Pictures", 'r', true},
        {"Pictures where the registry redirects it", redirected, 'r'},
        {"Music", system.profile + "\\Music", 'r', true},
        {"Videos", system.profile + "\\Videos", 'r', true},
        {"Saved Games", system.profile + "\\Saved Games", 'r'},
        {"Favorites", system.profile + "\\Favorites", 'r'},
        {"Contacts", system.profile + "\\Contacts", 'r'},
        {"Links", system.profile + "\\Links", 'r'},
        {"a folder the user made in the profile", system.profile + "\\dustrova-made-temp", 'f'},
        {"the user's own temp", system.local_appdata + "\\Temp", 'f'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + ": TEMP=" + c.temp);
        if (c.skip_when_link && is_link(c.temp)) {
            // The prefix's own Pictures, Music and Videos lead to the host's home; tests/e2e/test_qt_programs.py makes
            // them real folders as on Windows.
            std::printf("skipped: %s is a link in this prefix\n", c.temp.c_str());
            continue;
        }
        const junk::Locations l = junk::resolve_safe_locations(env_with({{"TEMP", c.temp}}), system);
        EXPECT_EQ(states_of(l)[0], c.state);
        EXPECT_EQ(junk::clean_dir(l.path("user_temp"), l.places[0].pin, {}, nullptr), 0);
    }
    for (const std::string& canary : canaries) {
        EXPECT_TRUE(fs::exists(from_utf8(canary))) << canary;
        std::error_code ec;
        fs::remove(from_utf8(canary), ec);
    }
}

// A TEMP on another drive the user made measures and empties like the user's own Temp.
TEST(IdentityWin, TempOnAnotherDriveCounts) {
    std::string drive;
    for (const char* letter : {"T:\\", "D:\\"}) {
        const UINT type = ::GetDriveTypeW(from_utf8(letter).c_str());
        if (type == DRIVE_FIXED || type == DRIVE_REMOVABLE) {
            drive = letter;
            break;
        }
    }
    if (drive.empty())
        GTEST_SKIP() << "no second fixed drive in this prefix (tests/e2e/test_qt_programs.py links one as T:)";
    const fs::path temp = from_utf8(drive + "dustrova-temp-" + std::to_string(::_getpid()));
    fs::create_directories(temp / "sub");
    std::ofstream(temp / "a.bin", std::ios::binary) << std::string(3000, 'j');
    std::ofstream(temp / "sub/b.bin", std::ios::binary) << std::string(2000, 'j');
    const junk::Locations l = junk::resolve_safe_locations(env_with({{"TEMP", utf8(temp)}}), junk::system_folders());
    ASSERT_EQ(l.places[0].state, junk::PlaceState::found) << l.places[0].resolved;
    bool moved = true;
    EXPECT_EQ(junk::dir_size(l.path("user_temp"), l.places[0].pin, nullptr, &moved), 5000) << utf8(l.path("user_temp"));
    EXPECT_FALSE(moved);
    EXPECT_EQ(junk::clean_dir(l.path("user_temp"), l.places[0].pin, {}, &moved), 5000);
    EXPECT_FALSE(moved);
    EXPECT_TRUE(fs::exists(temp));
    EXPECT_FALSE(fs::exists(temp / "a.bin"));
    std::error_code ec;
    fs::remove_all(temp, ec);
}
