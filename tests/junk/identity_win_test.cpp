// Places judged by what they are, on Windows (run under Wine): the environment aimed at system
// places by other spellings (short names, another case, a share, the variables moved) is refused,
// the sound places still count, and a folder swapped after start is left alone. Nothing here
// empties a system folder: the attacks are only resolved, and the one clean runs in the test's own
// temp folder.

#include <cstdint>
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
        EXPECT_EQ(l.user_temp.empty(), states[0] != 'f');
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
    EXPECT_EQ(junk::dir_size(l.user_temp, l.places[0].pin, nullptr, &moved), 8000);
    EXPECT_FALSE(moved);
    fs::rename(scratch / "t", scratch / "t.old");
    fs::rename(scratch / "victim", scratch / "t");
    EXPECT_EQ(junk::dir_size(l.user_temp, l.places[0].pin, nullptr, &moved), 0);
    EXPECT_TRUE(moved);
    moved = false;
    EXPECT_EQ(junk::clean_dir(l.user_temp, l.places[0].pin, {}, &moved), 0);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(fs::exists(scratch / "t/canary.bin"));
    EXPECT_TRUE(fs::exists(scratch / "t.old/junk.bin"));
    // Put back, the same folder is emptied again.
    fs::rename(scratch / "t", scratch / "victim");
    fs::rename(scratch / "t.old", scratch / "t");
    EXPECT_EQ(junk::clean_dir(l.user_temp, l.places[0].pin, {}, &moved), 8000);
    EXPECT_FALSE(moved);
    EXPECT_TRUE(fs::exists(scratch / "victim/canary.bin"));
}

} // namespace
