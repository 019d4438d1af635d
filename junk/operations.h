#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>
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

/// What a file-system object is, whatever path reaches it: device and inode on Linux; volume
/// serial and 128-bit file ID on Windows. All zero when unknown, and then equal to nothing.
struct PlaceId {
    std::uint64_t volume = 0;
    std::uint64_t file_high = 0;
    std::uint64_t file_low = 0;
    bool known() const { return volume != 0 || file_high != 0 || file_low != 0; }
    bool operator==(const PlaceId& other) const {
        return known() && volume == other.volume && file_high == other.file_high && file_low == other.file_low;
    }
};

/// A row's folder as judged at start, for the walks of every later run.
struct Pin {
    PlaceId id;                // the folder judged; another object at its path measures and empties 0
    std::vector<PlaceId> skip; // other rows' folders inside it: never entered, counted or removed
    std::uint64_t mount = 0;   // Linux: the mount it was judged on; another one there is another object
    // When not 0, only files whose last write and creation times are both before it (seconds since
    // 1970, UTC) count and go; a folder still goes only when it is empty after that.
    std::int64_t files_before = 0;
};

/// Files with several names met by the measuring walks that share it, so a file with names in two
/// folders counts once, in the walk that meets its last name. Safe to share between threads.
class NameBook final {
public:
    /// Notes one more name of the file `id` that has `links` names; true when it was the last.
    bool last_name_met(const PlaceId& id, std::uint64_t links);
    /// Notes the file `id` where its link count is unknown; true only the first time it is met. Kept
    /// as one bit per file in blocks of consecutive file numbers, so a book of the files of a whole
    /// disk stays small where the system numbers its files densely, as NTFS does.
    bool first_meeting(const PlaceId& id);
    void clear();

private:
    struct Key {
        PlaceId id;
        bool operator==(const Key& other) const { return id == other.id; }
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::uint64_t>()(k.id.file_low ^ (k.id.volume << 1));
        }
    };
    struct Block {
        std::uint64_t volume, file_high, number; // the file numbers [number * 512, number * 512 + 512)
        bool operator==(const Block&) const = default;
    };
    struct BlockHash {
        std::size_t operator()(const Block& b) const {
            return std::hash<std::uint64_t>()(b.number ^ (b.volume << 20) ^ (b.file_high << 40));
        }
    };
    std::mutex _mutex;
    std::unordered_map<Key, std::uint64_t, Hash> _met;
    std::unordered_map<Block, std::array<std::uint64_t, 8>, BlockHash> _seen; // of first_meeting
};

/// Bytes held by the regular files in the tree below `path`, each file min(size, allocated bytes),
/// one with several names once and only when the walk met them all. Links are never followed or
/// counted, and nothing on another mount (met inside) is counted. Sums stop at INT64_MAX.
std::int64_t dir_size(const std::filesystem::path& path, const Skip& skip = {});

/// Deletes everything inside `path` (which stays) and returns the bytes that really went: a file
/// counts only when it was removed and that was its last name. Links are removed, never followed,
/// and count 0; mounts met inside stay; entries that cannot go stay and are not counted.
std::int64_t clean_dir(const std::filesystem::path& path, const Skip& skip = {}, const Progress& progress = {});

/// As above for a folder judged at start: when the object at `path` is no longer `pin.id` nothing
/// is measured or removed, 0 comes back and `*moved` (when not null) is true, else false. A measure with `names`
/// (when not null) counts a file with several names once across all the walks that share the book.
/// Every argument is given, so a call with `{}` for the skip list still means the one above.
std::int64_t dir_size(const std::filesystem::path& path, const Pin& pin, NameBook* names, bool* moved);
std::int64_t clean_dir(const std::filesystem::path& path, const Pin& pin, const Progress& progress, bool* moved);

/// Thumbnail cache files: entries of `dir` whose lower-cased name starts "thumbcache_", ends ".db".
bool is_thumbnail_cache_name(std::string_view name);
/// Bytes held by the thumbnail cache files directly in `dir`.
std::int64_t thumbnail_size(const std::filesystem::path& dir);
/// Deletes them and returns the bytes of those that went.
std::int64_t clean_thumbnails(const std::filesystem::path& dir);
/// As above for the folder judged at start: another object at `dir` counts and removes nothing,
/// and `*moved` (when not null) says so. A measure with `names` (when not null) shares the book of
/// the scan's other walks, so a cache file with another name in a row counts once, as the clean frees it.
std::int64_t thumbnail_size(const std::filesystem::path& dir, const Pin& pin, NameBook* names, bool* moved);
std::int64_t clean_thumbnails(const std::filesystem::path& dir, const Pin& pin, bool* moved);

/// The recycle bins of all drives; 0 off Windows.
std::int64_t recycle_bin_size();
/// Empties them and returns the bytes actually gone (before minus after, never below 0).
std::int64_t empty_recycle_bin();

} // namespace junk
