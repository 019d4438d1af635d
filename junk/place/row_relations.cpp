// The relations between rows: one row per folder, and a row's walk leaves alone the rows inside it.

#include <algorithm>

#include "place_rules.h"

namespace junk {

namespace {

// `same(i, j)`: rows i and j hold one folder; `inside(i, j)`: row i's folder lies below row j's.
template <typename Same, typename Inside> void relate(std::vector<FolderPlace>& places, Same same, Inside inside) {
    const std::size_t n = places.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (places[i].state != PlaceState::found)
            continue;
        for (std::size_t j = 0; j < i; ++j) {
            if (places[j].state == PlaceState::found && same(i, j)) {
                places[i].state = PlaceState::shared;
                places[i].rule = rule::SHARED;
                places[i].rule_folder = places[j].resolved;
                places[i].shared_with = static_cast<int>(j);
                break;
            }
        }
    }
    for (std::size_t j = 0; j < n; ++j) {
        if (places[j].state != PlaceState::found)
            continue;
        for (std::size_t i = 0; i < n; ++i) {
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

void relate_rows_by_identity(std::vector<FolderPlace>& places) {
    relate(
        places, [&](std::size_t i, std::size_t j) { return places[i].pin.id == places[j].pin.id; },
        [&](std::size_t i, std::size_t j) {
            const std::vector<PlaceId>& above = places[i].above;
            return std::find(above.begin(), above.end(), places[j].pin.id) != above.end();
        });
}

void relate_rows_by_text(std::vector<FolderPlace>& places, PathStyle style) {
    std::vector<text::PathParts> parts(places.size());
    for (std::size_t i = 0; i < places.size(); ++i)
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
