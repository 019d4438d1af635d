/*
 * Finds the cache folders of one browser's profiles and pins them for a later walk; nothing is
 * deleted here. A table row says how profiles are laid out and where the lock lies. The search
 * first confirms that the row folder is still the pinned object, then tests the lock, lists the
 * profiles and opens each cache by name. A cache is kept only when climbing from its opened folder
 * leads back to the pinned row folder.
 */
#include "browsers.h"

#include <system_error>

#include "place/path_text.h"
#include "place/place.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace junk {

namespace {

#ifdef _WIN32
constexpr std::string_view CHROMIUM_LOCK = "lockfile";
constexpr std::array<Browser, 6> BROWSERS = {{
    {"Edge", BrowserKind::chromium, LockBase::row_folder, {}, CHROMIUM_LOCK},
    {"Chrome", BrowserKind::chromium, LockBase::row_folder, {}, CHROMIUM_LOCK},
    {"Brave", BrowserKind::chromium, LockBase::row_folder, {}, CHROMIUM_LOCK},
    {"Vivaldi", BrowserKind::chromium, LockBase::row_folder, {}, CHROMIUM_LOCK},
    // Opera keeps its one profile under roaming application data and its caches under local.
    {"Opera",
     BrowserKind::chromium_alone,
     LockBase::roaming_appdata,
     {"Opera Software", "Opera Stable"},
     CHROMIUM_LOCK},
    // The profile under roaming application data holds the lock; its cache lies under local.
    {"Firefox", BrowserKind::firefox, LockBase::roaming_appdata, {"Mozilla", "Firefox", "Profiles"}, "parent.lock"},
}};
#else
// A running Chromium keeps a link named SingletonLock in its configuration folder; Firefox one named lock
// in the profile.
constexpr std::string_view CHROMIUM_LOCK = "SingletonLock";
constexpr std::array<Browser, 7> BROWSERS = {{
    {"Edge", BrowserKind::chromium, LockBase::home, {".config", "microsoft-edge"}, CHROMIUM_LOCK},
    {"Chrome", BrowserKind::chromium, LockBase::home, {".config", "google-chrome"}, CHROMIUM_LOCK},
    {"Chromium", BrowserKind::chromium, LockBase::home, {".config", "chromium"}, CHROMIUM_LOCK},
    {"Brave", BrowserKind::chromium, LockBase::home, {".config", "BraveSoftware", "Brave-Browser"}, CHROMIUM_LOCK},
    {"Vivaldi", BrowserKind::chromium, LockBase::home, {".config", "vivaldi"}, CHROMIUM_LOCK},
    {"Opera", BrowserKind::chromium_alone, LockBase::home, {".config", "opera"}, CHROMIUM_LOCK},
    {"Firefox", BrowserKind::firefox, LockBase::home, {".mozilla", "firefox"}, "lock"},
}};
#endif

// Each name must be a direct child of the profile: the search climbs a fixed number of levels from
// the cache, so a nested name such as "a/b" would end one level short of the row folder and be
// dropped.
constexpr std::array<std::string_view, 3> CHROMIUM_CACHES = {"Cache", "Code Cache", "GPUCache"};
constexpr std::array<std::string_view, 1> FIREFOX_CACHES = {"cache2"};

// The lock's folder as text, "" when its base is unknown.
std::string lock_folder(const Browser& browser, const fs::path& root, const LockPlaces& locks) {
    const std::string base = browser.lock_base == LockBase::row_folder        ? text::utf8_of(root)
                             : browser.lock_base == LockBase::roaming_appdata ? locks.roaming_appdata
                                                                              : locks.home;
    // The span covers all four lock_parts; entries a table row leaves out are empty views.
    return text::joined(NATIVE_STYLE, base, std::span<const std::string_view>(browser.lock_parts));
}

// Tests the lock `name` in `folder`, or in its subfolder `profile` when one is given. An empty
// folder answers false first, as the name alone would be looked up relative to the current
// directory.
bool lock_held(const std::string& folder, std::string_view profile, std::string_view name) {
    if (folder.empty())
        return false;
    fs::path lock = text::path_from_utf8(folder);
    if (!profile.empty())
        lock /= text::path_from_utf8(std::string(profile));
    lock /= text::path_from_utf8(std::string(name));
    return platform::lock_file_held(text::utf8_of(lock));
}

} // namespace

// The match is exact, letter case included, and the pointer stays valid because the table is
// static.
const Browser* browser_of(std::string_view name) {
    for (const Browser& browser : BROWSERS)
        if (browser.name == name)
            return &browser;
    return nullptr;
}

std::span<const std::string_view> cache_folder_names(BrowserKind kind) {
    if (kind == BrowserKind::firefox)
        return FIREFOX_CACHES;
    return CHROMIUM_CACHES;
}

bool is_chromium_profile_name(std::string_view name) {
    // "Profile " has 8 characters, so at least one must follow: "Profile 1" (9) passes, "Profile "
    // does not. What follows need not be a number.
    return name == "Default" || name == "Guest Profile" || name == "System Profile" ||
           (name.starts_with("Profile ") && name.size() > 8);
}

BrowserCaches find_browser_caches(const Browser& browser, const fs::path& root, const Pin& pin,
                                  const LockPlaces& locks) {
    BrowserCaches found;
    const OpenPlace opened = OpenPlace::open_location(root);
    // A folder that cannot be opened is reported as moved, just like one with another identity.
    if (!opened.is_open() || !(opened.id() == pin.id)) {
        found.moved = true;
        return found;
    }
    const std::string lock_at = lock_folder(browser, root, locks);
    // Adds the name once, even when several Firefox profiles are in use.
    const auto running = [&] {
        if (found.running.empty())
            found.running.emplace_back(browser.name);
    };
    // The whole browser holds one lock: while it runs (in the background too) none of its profiles goes.
    if (browser.kind != BrowserKind::firefox && lock_held(lock_at, {}, browser.lock_name)) {
        running();
        return found;
    }
    std::vector<std::string> profiles;
    if (browser.kind == BrowserKind::chromium_alone) {
        // The empty name stands for the row folder itself, which is the profile here; the path and
        // the climb below both test for it.
        profiles.emplace_back();
    } else {
        std::error_code ec;
        // A listing error ends the loop and keeps the profiles found so far. A failed status skips
        // one entry only, since increment resets ec before the condition reads it.
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            // The status of the entry itself, so a symbolic link to a folder does not count as a
            // profile.
            const fs::file_status status = it->symlink_status(ec);
            if (ec || !fs::is_directory(status))
                continue;
            const std::string name = text::utf8_of(it->path().filename());
            // For Firefox every folder is taken; one without a cache folder simply adds nothing
            // later.
            if (browser.kind == BrowserKind::chromium && !is_chromium_profile_name(name))
                continue;
            profiles.push_back(name);
        }
    }
    for (const std::string& profile : profiles) {
        // A Firefox profile in use holds the lock in its own folder: that profile stays whole.
        if (browser.kind == BrowserKind::firefox && lock_held(lock_at, profile, browser.lock_name)) {
            running();
            continue;
        }
        const fs::path profile_path = profile.empty() ? root : root / text::path_from_utf8(profile);
        for (std::string_view cache : cache_folder_names(browser.kind)) {
            const fs::path path = profile_path / text::path_from_utf8(std::string(cache));
            const OpenPlace folder = OpenPlace::open_location(path);
            if (!folder.is_open())
                continue;
            // In its profile, directly below the folder judged at start, whatever the names say.
            OpenPlace up = folder.parent();
            // With a named profile the climb takes two steps, cache to profile to row folder; with
            // the empty name one step is enough.
            if (!profile.empty() && up.is_open())
                up = up.parent();
            if (!up.is_open() || !(up.id() == pin.id))
                continue;
            Pin cache_pin;
            // The identity is the cache's own, while the skipped folders, mount and age limit
            // carry over from the row.
            cache_pin.id = folder.id();
            cache_pin.skip = pin.skip; // other rows' folders inside stay theirs
            cache_pin.mount = pin.mount;
            cache_pin.files_before = pin.files_before;
            // The path stored is the one the opened folder reports, not the one joined from names
            // above.
            found.folders.push_back({text::path_from_utf8(folder.final_path()), cache_pin});
        }
    }
    return found;
}

} // namespace junk
