#pragma once

// The browsers whose caches the browser row empties, as data: how each one's profiles are found in the
// folder the row table gives it, which folders of a profile are its caches, and where the lock lies that
// says the browser is running. Nothing here follows a path read from a file the user can write (a
// profile list, a browser's own settings): the profiles are listed where the browser keeps them.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "operations.h"

namespace junk {

/// How a browser keeps its profiles below its row folder.
enum class BrowserKind {
    chromium,       // the user-data folder: "Default", "Profile N", "Guest Profile", each with its caches
    chromium_alone, // the folder is the one profile (Opera)
    firefox,        // a folder of profiles whose caches lie there (local application data)
};

/// Where a browser's lock lies.
enum class LockBase {
    row_folder,      // in the row's folder itself (Chromium's user-data folder)
    roaming_appdata, // below the user's roaming application data (Windows)
    home,            // below the home folder (Linux)
};

struct Browser {
    std::string_view name; // as the lines name it ("Chrome")
    BrowserKind kind = BrowserKind::chromium;
    LockBase lock_base = LockBase::row_folder;
    std::array<std::string_view, 4> lock_parts{}; // the lock's folder below its base; a Firefox profile's
                                                  // folder of that name below it
    std::string_view lock_name;                   // "lockfile", "parent.lock", "SingletonLock"
};

/// The browser named `name` in the table; null when there is none.
const Browser* browser_of(std::string_view name);

/// The folders of a profile that hold only what the browser fetches again (HTTP, code and GPU caches).
std::span<const std::string_view> cache_folder_names(BrowserKind kind);

/// Whether `name`, a folder directly in a Chromium user-data folder, is one of its profiles.
bool is_chromium_profile_name(std::string_view name);

/// Where a run finds the locks: the user's roaming application data and home, UTF-8 ("" when none).
struct LockPlaces {
    std::string roaming_appdata;
    std::string home;
};

/// One cache folder found, pinned as it was opened: a walk of it measures and empties only that object.
struct CacheFolder {
    std::filesystem::path path;
    Pin pin;
};

/// What the search of one browser's row folder found.
struct BrowserCaches {
    bool moved = false;               // the row folder is no longer the one judged at start
    std::vector<std::string> running; // the browser's name once when a profile of it is in use
    std::vector<CacheFolder> folders; // the caches of its profiles not in use
};

/// Lists the profiles of `browser` in `root` (the row folder as judged at start, `pin`), leaves a profile
/// in use whole, and pins each cache folder of the others, each opened without following a link and
/// required to lie in its profile directly below `root` (by identity).
BrowserCaches find_browser_caches(const Browser& browser, const std::filesystem::path& root, const Pin& pin,
                                  const LockPlaces& locks);

} // namespace junk
