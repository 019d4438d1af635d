// The way to a row's folder on Windows: the system resolves the links in it once here; the folder then
// opens only as the object itself, and what it is and who may empty it is judged on that object.

#include <system_error>

#include "place.h"
#include "place_rules.h"

namespace fs = std::filesystem;

namespace junk {

Verdict follow_way(const std::string& asked, RowOwner, std::string& resolved, PlaceId& id) {
    std::error_code ec;
    fs::path path = fs::weakly_canonical(text::path_from_utf8(asked), ec);
    if (ec)
        return {PlaceState::missing, rule::ABSENT, asked};
    if (!path.has_filename() && path.has_relative_path())
        path = path.parent_path(); // "C:\\a\\b\\" and "C:\\a\\b" are one folder
    resolved = text::utf8_of(path);
    id = {};
    return {};
}

HeldFolder::~HeldFolder() = default; // never made on Windows: a volume's file ID and serial are the pin

std::uint64_t HeldFolder::mount() const {
    return 0;
}

std::shared_ptr<const HeldFolder> detail::held_for_pin(const OpenPlace&) {
    return nullptr;
}

std::vector<OpenPlace> OpenPlace::ways_up_of_tree_shown_elsewhere() const {
    return {};
}

std::vector<OpenPlace> OpenPlace::other_ways_up() const {
    return {}; // a volume has one place of its own; its folder mounts are reparse points, never followed
}

} // namespace junk
