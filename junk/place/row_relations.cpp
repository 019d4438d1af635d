// The relations between rows: one row per folder, and a row's walk leaves alone the rows inside it.

#include <algorithm>

#include "place_rules.h"

namespace junk {

namespace {

// `same(i, j)`: rows i and j hold one folder; `inside(i, j)`: row i's folder lies below row j's.
template <typename Same, typename Inside>
void relate(std::array<FolderPlace, FOLDER_ROWS>& places, Same same, Inside inside) {
    for (std::size_t i = 0; i < FOLDER_ROWS; ++i) {
        if (places[i].state != PlaceState::found)
            continue;
        for (std::size_t j = 0; j < i; ++j) {
            if (places[j].state == PlaceState::found && same(i, j)) {
                places[i].state = PlaceState::shared;
                places[i].shared_with = static_cast<int>(j);
                break;
            }
        }
    }
    for (std::size_t j = 0; j < FOLDER_ROWS; ++j) {
        if (places[j].state != PlaceState::found)
            continue;
        for (std::size_t i = 0; i < FOLDER_ROWS; ++i) {
            if (i == j || places[i].state != PlaceState::found)
                continue;
            if (inside(i, j))
                places[j].skip.push_back(text::path_from_utf8(places[i].resolved));
            // The walk leaves every other row's folder alone, not only those seen to lie inside: a
            // bind mount can put one inside without any way up from it showing so.
            if (places[i].pin.id.known())
                places[j].pin.skip.push_back(places[i].pin.id);
        }
    }
    for (FolderPlace& place : places)
        if (place.state == PlaceState::shared)
            place.resolved.clear();
}

} // namespace

void relate_rows_by_identity(std::array<FolderPlace, FOLDER_ROWS>& places) {
    relate(
        places, [&](std::size_t i, std::size_t j) { return places[i].pin.id == places[j].pin.id; },
        [&](std::size_t i, std::size_t j) {
            const std::vector<PlaceId>& above = places[i].above;
            return std::find(above.begin(), above.end(), places[j].pin.id) != above.end();
        });
}

void relate_rows_by_text(std::array<FolderPlace, FOLDER_ROWS>& places, PathStyle style) {
    std::array<text::PathParts, FOLDER_ROWS> parts;
    for (std::size_t i = 0; i < FOLDER_ROWS; ++i)
        parts[i] = text::split_path(places[i].resolved, style);
    relate(
        places,
        [&](std::size_t i, std::size_t j) {
            return parts[i].root == parts[j].root && parts[i].parts == parts[j].parts;
        },
        [&](std::size_t i, std::size_t j) {
            return text::is_same_or_above(parts[j], parts[i]) && parts[i].parts.size() > parts[j].parts.size();
        });
}

} // namespace junk
