#include "categories.h"

#include <atomic>

#include "locations.h"
#include "operations.h"
#include "platform/platform.h"

namespace junk {

namespace {

// Per folder row: whether its last walk found another object at its path than the one judged at
// start. Plain atomics, nothing to destroy at exit.
std::array<std::atomic<bool>, FOLDER_ROWS> g_moved{};
std::atomic<std::int64_t> g_files_before{0};

// The pin judged at start, with the age rule of the run.
Pin pin_of(Folder row) {
    Pin pin = locations().place(row).pin;
    pin.files_before = g_files_before.load();
    return pin;
}

// The files with several names met by the measures of one scan, so a file with names in two rows
// counts once, in the row that meets its last name (on Windows, whose listings give no link count,
// the first row that meets it), as the clean will count it. A scan measures the rows in table order,
// so the first row starts a new book and the last empties it. Never freed, like the locations.
NameBook& scan_names() {
    static NameBook* const book = new NameBook;
    return *book;
}

// A folder row measures and empties the folder judged at start, leaving alone the folders of the
// rows inside it.
template <Folder ROW> std::int64_t folder_size() {
    const Locations& l = locations();
    if (ROW == Folder::user_temp)
        scan_names().clear();
    bool moved = false;
    const std::int64_t bytes = dir_size(l.path(ROW), pin_of(ROW), &scan_names(), &moved);
    g_moved[static_cast<std::size_t>(ROW)].store(moved);
    if (ROW == Folder::recent)
        scan_names().clear(); // on Windows it holds every file the scan met
    return bytes;
}

template <Folder ROW> std::int64_t folder_clean(const Progress& progress) {
    const Locations& l = locations();
    bool moved = false;
    const std::int64_t bytes = clean_dir(l.path(ROW), pin_of(ROW), progress, &moved);
    g_moved[static_cast<std::size_t>(ROW)].store(moved);
    return bytes;
}

// The thumbnail cache files of the Explorer folder judged at start, measured with the scan's book: the
// thumbnail row comes between User Temp and Recent, whose walks may meet other names of its files.
std::int64_t thumbnails_size() {
    const Locations& l = locations();
    bool moved = false;
    const std::int64_t bytes = thumbnail_size(l.explorer_dir, pin_of(Folder::explorer), &scan_names(), &moved);
    g_moved[static_cast<std::size_t>(Folder::explorer)].store(moved);
    return bytes;
}

std::int64_t thumbnails_clean(const Progress&) {
    const Locations& l = locations();
    bool moved = false;
    const std::int64_t bytes = clean_thumbnails(l.explorer_dir, pin_of(Folder::explorer), &moved);
    g_moved[static_cast<std::size_t>(Folder::explorer)].store(moved);
    return bytes;
}

// The category table's row of each folder row.
constexpr std::size_t ITEM_OF_FOLDER[FOLDER_ROWS] = {0, 1, 2, 3, 4, 6};

} // namespace

// Plain function pointers and string views: the table is built at compile time and has nothing
// to destroy at exit, so a run still going while the process ends never meets a dead table.
const std::array<Category, 7> ITEMS = {{
    {"user_temp", "User Temp", folder_size<Folder::user_temp>, folder_clean<Folder::user_temp>, true},
    {"win_temp", "Windows Temp", folder_size<Folder::windows_temp>, folder_clean<Folder::windows_temp>, true},
    {"prefetch", "Prefetch", folder_size<Folder::prefetch>, folder_clean<Folder::prefetch>, true},
    {"wu_cache", "Windows Update Cache", folder_size<Folder::wu_cache>, folder_clean<Folder::wu_cache>, true},
    {"thumb", "Thumbnail Cache", thumbnails_size, thumbnails_clean, true},
    {"recycle", "Recycle Bin", recycle_bin_size, [](const Progress&) { return empty_recycle_bin(); }, false},
    {"recent", "Recent Files Log", folder_size<Folder::recent>, folder_clean<Folder::recent>, true},
}};

bool moved_since_start(std::string_view key) {
    for (std::size_t row = 0; row < FOLDER_ROWS; ++row)
        if (ITEMS[ITEM_OF_FOLDER[row]].key == key)
            return g_moved[row].load();
    return false;
}

void set_files_before(std::int64_t unix_seconds) {
    g_files_before.store(unix_seconds);
}

Place place_of(std::string_view key) {
    Place place;
    if (key == "recycle") {
        place.state = platform::is_windows() ? PlaceState::found : PlaceState::missing;
        return place;
    }
    for (std::size_t row = 0; row < FOLDER_ROWS; ++row) {
        if (ITEMS[ITEM_OF_FOLDER[row]].key != key)
            continue;
        const FolderPlace& folder = locations().places[row];
        place.state = folder.state;
        const std::string& shown = folder.state == PlaceState::found ? folder.resolved : folder.asked;
        if (!shown.empty())
            place.folders.push_back(shown);
        if (folder.shared_with >= 0)
            place.shared_with = ITEMS[ITEM_OF_FOLDER[folder.shared_with]].label;
        return place;
    }
    place.state = PlaceState::missing;
    return place;
}

} // namespace junk
