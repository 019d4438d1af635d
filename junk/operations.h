#pragma once

#include <cstdint>
#include <filesystem>

namespace junk {

/// Bytes held by the regular files in the tree below `path`; links are never followed or counted.
std::int64_t dir_size(const std::filesystem::path& path);

/// Deletes everything inside `path` (which stays) and returns the bytes that really went.
/// Links are removed, never followed; entries that cannot go stay and are not counted.
std::int64_t clean_dir(const std::filesystem::path& path);

/// Thumbnail cache files: entries of `dir` whose lower-cased name starts "thumbcache_", ends ".db".
bool is_thumbnail_cache_name(std::string_view name);
std::int64_t thumbnail_size(const std::filesystem::path& dir);
std::int64_t clean_thumbnails(const std::filesystem::path& dir);

/// The recycle bins of all drives; 0 off Windows.
std::int64_t recycle_bin_size();
/// Empties them and returns the bytes actually gone (before minus after, never below 0).
std::int64_t empty_recycle_bin();

} // namespace junk
