// The browser row's search, on a fixture made like the browsers' own folders: two Chromium profiles of
// two browsers with their cookies, logins, history and storage beside the caches, a Firefox profile,
// and a browser of each kind whose lock is held. Only the caches go; the figures freed are what left.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browsers.h"
#include "place/path_text.h"
#include "place/place.h"
#include "walk/walk.h"

namespace fs = std::filesystem;

namespace {

struct Fixture {
    fs::path top;
    Fixture() {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        top = fs::temp_directory_path() / ("dustrova-browsers-" + std::to_string(stamp));
        fs::create_directories(top);
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(top, ec);
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;
};

void write(const fs::path& path, std::size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'c');
}

// The paths of a profile's files that are not caches: none of them may go.
const char* const KEPT[] = {"Cookies",
                            "Login Data",
                            "History",
                            "Local Storage/leveldb/000003.log",
                            "Service Worker/CacheStorage/a/b",
                            "Extensions/x/manifest.json",
                            "Sessions/Session_1"};
const char* const CACHES[] = {"Cache/Cache_Data/f_000001", "Code Cache/js/index", "GPUCache/data_0"};

struct Found {
    junk::BrowserCaches caches;
    std::int64_t freed = 0;
};

// Searches `root` as `browser` and empties what the search found.
Found search_and_empty(const junk::Browser& browser, const fs::path& root, const junk::LockPlaces& locks) {
    const junk::OpenPlace opened = junk::OpenPlace::open_location(root);
    junk::Pin pin;
    pin.id = opened.id();
    Found found;
    found.caches = junk::find_browser_caches(browser, root, pin, locks);
    for (const junk::CacheFolder& cache : found.caches.folders) {
        junk::WalkOptions options;
        options.pin = cache.pin;
        found.freed += junk::empty_folder(cache.path, options).bytes;
    }
    return found;
}

TEST(BrowserCaches, OnlyTheCachesOfProfilesNotInUseGo) {
    Fixture f;
    const fs::path home = f.top / "home", roaming = f.top / "roaming", local = f.top / "local";
    const junk::LockPlaces locks{junk::text::utf8_of(roaming), junk::text::utf8_of(home)};
    const junk::Browser* chrome = junk::browser_of("Chrome");
    const junk::Browser* brave = junk::browser_of("Brave");
    const junk::Browser* vivaldi = junk::browser_of("Vivaldi");
    const junk::Browser* firefox = junk::browser_of("Firefox");
    ASSERT_TRUE(chrome && brave && vivaldi && firefox);
    const fs::path chrome_root = local / "chrome", brave_root = local / "brave", vivaldi_root = local / "vivaldi",
                   firefox_root = local / "firefox";
    std::vector<fs::path> must_stay, must_go;
    const auto profile = [&](const fs::path& at, bool goes) {
        for (const char* kept : KEPT) {
            write(at / kept, 300);
            must_stay.push_back(at / kept);
        }
        for (const char* cache : CACHES) {
            write(at / cache, 5000);
            (goes ? must_go : must_stay).push_back(at / cache);
        }
    };
    profile(chrome_root / "Default", true);
    profile(chrome_root / "Profile 1", true);
    profile(brave_root / "Default", true);
    profile(vivaldi_root / "Default", false); // its browser runs
    // A folder of the user-data folder that is no profile keeps whatever it holds, caches by name too.
    write(chrome_root / "Crashpad" / "Cache" / "report", 700);
    must_stay.push_back(chrome_root / "Crashpad" / "Cache" / "report");
    // A link where a profile's cache should be is never followed.
    write(f.top / "elsewhere" / "Cache" / "precious", 900);
    must_stay.push_back(f.top / "elsewhere" / "Cache" / "precious");
    fs::create_directories(chrome_root / "Profile 2");
    std::error_code link_error;
    fs::create_directory_symlink(f.top / "elsewhere" / "Cache", chrome_root / "Profile 2" / "Cache", link_error);
    // Firefox: one profile free, one whose lock is held; each keeps its cookies.
    for (const char* name : {"a1.default-release", "b2.running"}) {
        write(firefox_root / name / "cache2" / "entries" / "E1", 4000);
        (std::string(name) == "a1.default-release" ? must_go : must_stay)
            .push_back(firefox_root / name / "cache2" / "entries" / "E1");
        write(firefox_root / name / "cookies.sqlite", 200);
        must_stay.push_back(firefox_root / name / "cookies.sqlite");
    }
    // The locks a running browser holds.
#ifdef _WIN32
    const fs::path vivaldi_lock = vivaldi_root / "lockfile";
    const fs::path firefox_lock = roaming / "Mozilla" / "Firefox" / "Profiles" / "b2.running" / "parent.lock";
    write(chrome_root / "lockfile", 0); // a lock left behind by a browser that has ended: free
#else
    const fs::path vivaldi_lock = home / ".config" / "vivaldi" / "SingletonLock";
    const fs::path firefox_lock = home / ".mozilla" / "firefox" / "b2.running" / "lock";
#endif
    write(vivaldi_lock, 0);
    write(firefox_lock, 0);
    // Held open as the browser holds it while it runs (off Windows its being there is the sign).
    std::ofstream vivaldi_holds(vivaldi_lock, std::ios::app);
    std::ofstream firefox_holds(firefox_lock, std::ios::app);

    std::int64_t cache_bytes = 0;
    for (const fs::path& p : must_go)
        cache_bytes += static_cast<std::int64_t>(fs::file_size(p));

    const Found c = search_and_empty(*chrome, chrome_root, locks);
    const Found b = search_and_empty(*brave, brave_root, locks);
    const Found v = search_and_empty(*vivaldi, vivaldi_root, locks);
    const Found x = search_and_empty(*firefox, firefox_root, locks);
    EXPECT_TRUE(c.caches.running.empty());
    EXPECT_EQ(c.caches.folders.size(), 6u) << "three caches in each of two profiles, none through the link";
    EXPECT_EQ(b.caches.folders.size(), 3u);
    EXPECT_EQ(v.caches.running, std::vector<std::string>{"Vivaldi"});
    EXPECT_TRUE(v.caches.folders.empty()) << "a running browser is left whole";
    EXPECT_EQ(x.caches.running, std::vector<std::string>{"Firefox"});
    EXPECT_EQ(x.caches.folders.size(), 1u) << "the profile not in use only";
    for (const fs::path& p : must_go)
        EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path& p : must_stay)
        EXPECT_TRUE(fs::exists(p)) << p;
    // The cache folders stay, empty: the browser finds them where it left them.
    EXPECT_TRUE(fs::is_directory(chrome_root / "Default" / "Cache"));
    // Whole files written out: what was freed is what they held, each counted once.
    EXPECT_EQ(c.freed + b.freed + v.freed + x.freed, cache_bytes);
}

TEST(BrowserCaches, AFolderOtherThanTheOneJudgedIsMoved) {
    Fixture f;
    const fs::path root = f.top / "chrome";
    write(root / "Default" / "Cache" / "x", 100);
    junk::Pin pin; // the folder judged at start was another
    pin.id = junk::OpenPlace::open_location(f.top).id();
    const junk::BrowserCaches caches = junk::find_browser_caches(*junk::browser_of("Chrome"), root, pin, {});
    EXPECT_TRUE(caches.moved);
    EXPECT_TRUE(caches.folders.empty());
    EXPECT_TRUE(fs::exists(root / "Default" / "Cache" / "x"));
}

TEST(BrowserCaches, ProfileNames) {
    for (const char* yes : {"Default", "Profile 1", "Profile 12", "Guest Profile", "System Profile"})
        EXPECT_TRUE(junk::is_chromium_profile_name(yes)) << yes;
    for (const char* no : {"Crashpad", "ShaderCache", "Profile ", "profile 1", "Safe Browsing", ""})
        EXPECT_FALSE(junk::is_chromium_profile_name(no)) << no;
}

} // namespace
