#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace junk {

// Folder paths given here are used as they are, never resolved again: pass the canonical paths
// of `locations()`. A link anywhere on the way makes the folder measure and empty 0, because it
// means a part of the path was swapped since the locations were resolved.

/// Told, during a clean, the bytes freed so far by that call. Called from the walk's threads, one
/// call at a time and at most every few milliseconds; an empty one costs nothing.
struct Progress {
    void (*report)(void* context, std::int64_t freed_so_far) = nullptr;
    void* context = nullptr;

    void operator()(std::int64_t freed_so_far) const {
        if (report)
            report(context, freed_so_far);
    }
};

/// Folders a walk never enters, counts or removes: the other rows' own locations met inside it.
using Skip = std::vector<std::filesystem::path>;

/// Bytes held by the regular files in the tree below `path`, each file min(size, allocated bytes),
/// one with several names once and only when the walk met them all. Links are never followed or
/// counted, and nothing on another mount (met inside) is counted. Sums stop at INT64_MAX.
std::int64_t dir_size(const std::filesystem::path& path, const Skip& skip = {});

/// Deletes everything inside `path` (which stays) and returns the bytes that really went: a file
/// counts only when it was removed and that was its last name. Links are removed, never followed,
/// and count 0; mounts met inside stay; entries that cannot go stay and are not counted.
std::int64_t clean_dir(const std::filesystem::path& path, const Skip& skip = {}, const Progress& progress = {});

/// Thumbnail cache files: entries of `dir` whose lower-cased name starts "thumbcache_", ends ".db".
bool is_thumbnail_cache_name(std::string_view name);
/// Bytes held by the thumbnail cache files directly in `dir`.
std::int64_t thumbnail_size(const std::filesystem::path& dir);
/// Deletes them and returns the bytes of those that went.
std::int64_t clean_thumbnails(const std::filesystem::path& dir);

/// The recycle bins of all drives; 0 off Windows.
std::int64_t recycle_bin_size();
/// Empties them and returns the bytes actually gone (before minus after, never below 0).
std::int64_t empty_recycle_bin();

} // namespace junk
