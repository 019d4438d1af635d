#include "named_file.h"

#include "path_text.h"
#include "place.h"
#include "place_rules.h"

namespace junk {

FolderPlace judge_named_file(const std::string& asked, const std::string& windows, PathStyle style) {
    FolderPlace place;
    place.asked = asked;
    const std::size_t cut = asked.find_last_of(style == PathStyle::windows ? "\\/" : "/");
    if (asked.empty() || windows.empty() || cut == std::string::npos || cut + 1 == asked.size()) {
        place.take({PlaceState::missing, rule::UNSET, {}});
        return place;
    }
    const std::string folder = asked.substr(0, cut);
    const std::string name = asked.substr(cut + 1);
    // The text's own rules first (a ".." part, a share, a root), with no table: the folder is one the
    // table protects, and the identity below is what lets this file of it be taken.
    ProtectedTable no_table;
    no_table.style = style;
    place.take(judge_text(folder, no_table));
    if (place.state != PlaceState::found)
        return place;
    const OpenPlace opened = OpenPlace::open_location(text::path_from_utf8(folder));
    if (!opened.is_open()) {
        place.take({PlaceState::missing, rule::ABSENT, folder});
        return place;
    }
    if (opened.remote()) {
        place.take({PlaceState::refused, rule::SHARE, opened.final_path()});
        return place;
    }
    const OpenPlace system = OpenPlace::open_resolved(text::path_from_utf8(windows));
    if (!system.is_open() || !(system.id() == opened.id())) {
        place.take({PlaceState::refused, rule::NOT_WINDOWS_FOLDER, opened.final_path()});
        return place;
    }
    place.resolved = text::joined(style, opened.final_path(), {name.c_str()});
    place.pin.id = opened.id();
    place.pin.mount = opened.mount();
    return place;
}

std::filesystem::path named_file_folder(const FolderPlace& place) {
    return text::path_from_utf8(place.resolved).parent_path();
}

} // namespace junk
