#include "walk.h"

#include <algorithm>

#include "byte_count.h"
#include "place/place.h"
#include "walk_tree.h"

namespace fs = std::filesystem;

namespace junk {

namespace {

// The folders a walk leaves alone, as identities; one that cannot be opened is not there.
std::vector<PlaceId> skipped_ids(const WalkOptions& options) {
    std::vector<PlaceId> ids;
    if (options.pin)
        ids = options.pin->skip;
    for (const fs::path& path : options.skip) {
        const OpenPlace place = OpenPlace::open_location(path);
        if (place.is_open())
            ids.push_back(place.id());
    }
    return ids;
}

// Whether the folder opened is still the one judged at start: the same object, and on the same mount
// where the pin knows it (a file system mounted anew at the path may give another folder the same
// device and inode numbers; only the mount tells them apart).
bool still_pinned(const Pin& pin, const detail::WalkRoot& root) {
    return detail::walk_root_id(root) == pin.id && (pin.mount == 0 || pin.mount == detail::walk_root_mount(root));
}

WalkResult walk(const fs::path& path, detail::WalkMode mode, const WalkOptions& options) {
    WalkResult result;
    detail::WalkRootPtr root = path.empty() ? nullptr : detail::open_walk_root(path);
    if (options.pin && (!root || !still_pinned(*options.pin, *root))) {
        // Renamed away or replaced since it was judged: nothing of what stands there now is touched.
        result.moved = !path.empty();
        return result;
    }
    if (!root)
        return result;
    const detail::WalkPlan plan{mode, options, skipped_ids(options), options.pin ? options.pin->files_before : 0};
    detail::walk_tree(std::move(root), plan, result);
    if (mode == detail::WalkMode::clean)
        options.progress(result.bytes);
    return result;
}

} // namespace

void WalkResult::keep(KeptReason reason, std::int64_t kept) {
    FileCount& count = reason == KeptReason::in_use ? in_use : reason == KeptReason::read_only ? read_only : no_right;
    ++count.files;
    count.bytes = add_saturated(count.bytes, kept);
    ++kept_files;
    kept_bytes = add_saturated(kept_bytes, kept);
}

void WalkResult::add(const WalkResult& other) {
    bytes = add_saturated(bytes, other.bytes);
    files += other.files;
    kept_files += other.kept_files;
    kept_bytes = add_saturated(kept_bytes, other.kept_bytes);
    for (auto [to, from] : {std::pair{&in_use, &other.in_use}, std::pair{&read_only, &other.read_only},
                            std::pair{&no_right, &other.no_right}}) {
        to->files += from->files;
        to->bytes = add_saturated(to->bytes, from->bytes);
    }
}

WalkResult measure_folder(const fs::path& path, const WalkOptions& options) {
    return walk(path, detail::WalkMode::measure, options);
}

WalkResult empty_folder(const fs::path& path, const WalkOptions& options) {
    return walk(path, detail::WalkMode::clean, options);
}

// The entry points of before the one road, each one call of it.

std::int64_t dir_size(const fs::path& path, const Skip& skip) {
    return measure_folder(path, {.skip = skip}).bytes;
}

std::int64_t clean_dir(const fs::path& path, const Skip& skip, const Progress& progress) {
    return empty_folder(path, {.skip = skip, .progress = progress}).bytes;
}

std::int64_t dir_size(const fs::path& path, const Pin& pin, NameBook* names, bool* moved) {
    const WalkResult result = measure_folder(path, {.pin = pin, .names = names});
    if (moved)
        *moved = result.moved;
    return result.bytes;
}

std::int64_t clean_dir(const fs::path& path, const Pin& pin, const Progress& progress, bool* moved) {
    const WalkResult result = empty_folder(path, {.pin = pin, .progress = progress});
    if (moved)
        *moved = result.moved;
    return result.bytes;
}

std::int64_t thumbnail_size(const fs::path& dir) {
    return measure_folder(dir, {.top_name_rule = is_thumbnail_cache_name}).bytes;
}

std::int64_t clean_thumbnails(const fs::path& dir) {
    return empty_folder(dir, {.top_name_rule = is_thumbnail_cache_name}).bytes;
}

std::int64_t thumbnail_size(const fs::path& dir, const Pin& pin, NameBook* names, bool* moved) {
    const WalkResult result =
        measure_folder(dir, {.pin = pin, .names = names, .top_name_rule = is_thumbnail_cache_name});
    if (moved)
        *moved = result.moved;
    return result.bytes;
}

std::int64_t clean_thumbnails(const fs::path& dir, const Pin& pin, bool* moved) {
    const WalkResult result = empty_folder(dir, {.pin = pin, .top_name_rule = is_thumbnail_cache_name});
    if (moved)
        *moved = result.moved;
    return result.bytes;
}

} // namespace junk
