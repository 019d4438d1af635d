#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "categories.h"
#include "locations.h"
#ifndef _WIN32
#include "temp_tree.h"
#endif

namespace fs = std::filesystem;

namespace {

junk::EnvLookup env_of(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) {
        const auto it = vars.find(name);
        return it == vars.end() ? std::string() : it->second;
    };
}

// The Windows separator on Windows, "/" elsewhere, as the program joins paths.
std::string joined(std::initializer_list<const char*> parts) {
    fs::path p;
    for (const char* part : parts)
        p /= part;
    return p.string();
}

TEST(ResolveLocations, EnvironmentTable) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::string user_temp, windows_temp, prefetch, wu_cache, explorer_dir, recent_dir;
    };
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
    };
    for (const Case& c : cases) {
        const junk::Locations l = junk::resolve_locations(env_of(c.env));
        EXPECT_EQ(l.user_temp.string(), c.user_temp) << c.what;
        EXPECT_EQ(l.windows_temp.string(), c.windows_temp) << c.what;
        EXPECT_EQ(l.prefetch.string(), c.prefetch) << c.what;
        EXPECT_EQ(l.wu_cache.string(), c.wu_cache) << c.what;
        EXPECT_EQ(l.explorer_dir.string(), c.explorer_dir) << c.what;
        EXPECT_EQ(l.recent_dir.string(), c.recent_dir) << c.what;
    }
}

#ifndef _WIN32
TEST(SafeLocation, RefusesRootsHomeAndItsAncestors) {
    TempTree tree;
    const fs::path home = tree.dir("home/user");
    const fs::path temp = tree.dir("home/user/tmp");
    tree.link("home/user/tmp-link", temp);
    tree.link("home-link", tree.root() / "home");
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
        {tree.root() / "home/user/..", ""},                             // an ancestor of home, spelled with ".."
        {home, ""},                                                     // home itself
        {tree.root() / "home/user/", ""},                               // with a trailing separator
        {tree.root() / "home", ""},                                     // its parent
        {tree.root() / "home-link", ""},                                // an ancestor reached through a link
        {tree.root(), ""},                                              // every ancestor up to the root
        {temp, temp},                                                   // a folder inside home is fine
        {tree.root() / "home/user/tmp/", temp},                         //
        {tree.root() / "home/user/tmp-link", temp},                     // links resolved once, here
        {tree.root() / "elsewhere/new", tree.root() / "elsewhere/new"}, // may appear later
    };
    for (const Case& c : cases)
        EXPECT_EQ(junk::safe_location(c.location, home), c.expected) << c.location;

    // Home given with a link in it is compared after resolving it too.
    EXPECT_EQ(junk::safe_location(home, tree.root() / "home-link/user"), fs::path());
    // No home known: only the root rules apply.
    EXPECT_EQ(junk::safe_location(home, ""), home);
}

TEST(SafeLocation, ResolvedFromTheEnvironment) {
    TempTree tree;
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
        const junk::Locations l = junk::resolve_safe_locations(env_of(c.env));
        EXPECT_EQ(l.user_temp, c.user_temp);
        // Off Windows, "C:\Windows" and friends are relative paths and so never used.
        EXPECT_TRUE(l.windows_temp.empty());
        EXPECT_TRUE(l.prefetch.empty());
        EXPECT_TRUE(l.wu_cache.empty());
        EXPECT_TRUE(l.explorer_dir.empty());
        EXPECT_TRUE(l.recent_dir.empty());
    }
}
#else
TEST(SafeLocation, RefusesDriveAndShareRoots) {
    for (const char* root : {"C:\\", "C:/", "D:\\", "\\\\server\\share", "\\\\server\\share\\", "//server/share"})
        EXPECT_EQ(junk::safe_location(root, ""), fs::path()) << root;
    EXPECT_EQ(junk::safe_location("\\Windows\\Temp", ""), fs::path()); // no drive: relative
    EXPECT_EQ(junk::safe_location("C:\\Users", "C:\\Users\\Someone"), fs::path());
    EXPECT_EQ(junk::safe_location("c:\\users\\someone", "C:\\Users\\Someone"), fs::path());
}
#endif

TEST(Items, TableOrderAndInitialChecks) {
    const char* keys[] = {"user_temp", "win_temp", "prefetch", "wu_cache", "thumb", "recycle", "recent"};
    const char* labels[] = {"User Temp",       "Windows Temp", "Prefetch",        "Windows Update Cache",
                            "Thumbnail Cache", "Recycle Bin",  "Recent Files Log"};
    ASSERT_EQ(junk::ITEMS.size(), 7u);
    for (std::size_t i = 0; i < junk::ITEMS.size(); ++i) {
        EXPECT_EQ(junk::ITEMS[i].key, keys[i]);
        EXPECT_EQ(junk::ITEMS[i].label, labels[i]);
        EXPECT_EQ(junk::ITEMS[i].checked_at_start, junk::ITEMS[i].key != "recycle");
        EXPECT_NE(junk::ITEMS[i].size, nullptr);
        EXPECT_NE(junk::ITEMS[i].clean, nullptr);
    }
}

} // namespace
