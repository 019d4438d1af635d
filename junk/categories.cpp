#include "categories.h"

#include "locations.h"
#include "operations.h"

namespace junk {

// Plain function pointers and string views: the table is built at compile time and has nothing
// to destroy at exit, so a run still going while the process ends never meets a dead table.
const std::array<Category, 7> ITEMS = {{
    {"user_temp", "User Temp", [] { return dir_size(locations().user_temp); },
     [](const Progress& progress) { return clean_dir(locations().user_temp, {}, progress); }, true},
    {"win_temp", "Windows Temp", [] { return dir_size(locations().windows_temp); },
     [](const Progress& progress) { return clean_dir(locations().windows_temp, {}, progress); }, true},
    {"prefetch", "Prefetch", [] { return dir_size(locations().prefetch); },
     [](const Progress& progress) { return clean_dir(locations().prefetch, {}, progress); }, true},
    {"wu_cache", "Windows Update Cache", [] { return dir_size(locations().wu_cache); },
     [](const Progress& progress) { return clean_dir(locations().wu_cache, {}, progress); }, true},
    {"thumb", "Thumbnail Cache", [] { return thumbnail_size(locations().explorer_dir); },
     [](const Progress&) { return clean_thumbnails(locations().explorer_dir); }, true},
    {"recycle", "Recycle Bin", recycle_bin_size, [](const Progress&) { return empty_recycle_bin(); }, false},
    {"recent", "Recent Files Log", [] { return dir_size(locations().recent_dir); },
     [](const Progress& progress) { return clean_dir(locations().recent_dir, {}, progress); }, true},
}};

Place place_of(std::string_view key) {
    const Locations& l = locations();
    const std::filesystem::path* path = nullptr;
    if (key == "user_temp")
        path = &l.user_temp;
    else if (key == "win_temp")
        path = &l.windows_temp;
    else if (key == "prefetch")
        path = &l.prefetch;
    else if (key == "wu_cache")
        path = &l.wu_cache;
    else if (key == "thumb")
        path = &l.explorer_dir;
    else if (key == "recent")
        path = &l.recent_dir;
    else if (key == "recycle")
        return {};
    Place place;
    std::error_code ec;
    if (!path || path->empty() || !std::filesystem::is_directory(*path, ec)) {
        place.state = PlaceState::missing;
        return place;
    }
    const std::u8string text = path->u8string();
    place.folders.emplace_back(text.begin(), text.end());
    return place;
}

} // namespace junk
