#pragma once

// The walkers' one public road: a folder measured or emptied with one immutable set of options, and
// one result that says what was counted, what went and what stayed and why. The set-up of a walk
// and the check that the folder is still the one judged at start are written once (walk.cpp); each
// system keeps only its tree walk (walk_posix.cpp, walk_win.cpp).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "operations.h"

namespace junk {

/// How one walk is done. A value: the walk never changes it, and one value may serve many walks.
struct WalkOptions {
    /// Folders the walk never enters, counts or removes, by path (opened once, then by identity).
    Skip skip = {};
    /// The folder as judged at start: another object at the path measures and empties nothing and
    /// the result says `moved`. Its skip ids join `skip`; its `files_before` is the age rule. Without
    /// a pin any folder at the path is walked, with no age rule.
    std::optional<Pin> pin = std::nullopt;
    /// Measuring: files with several names met by the other walks of the same scan (may be null).
    NameBook* names = nullptr;
    /// Emptying: the bytes freed so far, now and then and once at the end.
    Progress progress = {};
    /// When set, only the entries directly in the folder whose name it accepts are looked at, and
    /// no folder is entered (the thumbnail caches: `is_thumbnail_cache_name`).
    bool (*top_name_rule)(std::string_view name) = nullptr;
    /// Files the walk neither counts nor removes, by identity (those an update renames or deletes at the
    /// next restart: `pending_rename_files`). Null for none; it must outlive the walk.
    const std::vector<PlaceId>* keep_files = nullptr;
};

/// Files and their bytes.
struct FileCount {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
};

/// Why a file a measure counts could not be removed.
enum class KeptReason {
    in_use,    // open elsewhere without delete sharing, or already being deleted (Linux: EBUSY, ETXTBSY)
    read_only, // Windows' read-only attribute, which the walk never clears; Linux: immutable, append-only, EROFS
    no_right,  // access denied (Linux: EACCES, EPERM)
};

/// What one walk found or did. What the rules leave alone by design (other rows' folders, links,
/// mounts, files younger than the age rule) is neither counted nor kept.
struct WalkResult {
    std::int64_t bytes = 0; // measured, or freed
    std::int64_t files = 0; // files measured, or freed (a file freed when its last name went)
    bool moved = false;     // with a pin: another object, or nothing, stands at the path
    // Emptying: files a measure counts that stayed, with the bytes they hold, in all and by reason.
    std::int64_t kept_files = 0;
    std::int64_t kept_bytes = 0;
    FileCount in_use, read_only, no_right;

    /// Notes one file kept for `reason`, holding `bytes`.
    void keep(KeptReason reason, std::int64_t bytes);
    /// Adds another part of the same walk (another thread's share).
    void add(const WalkResult& other);
};

/// Measures the folder at `path`: the bytes and files a clean would free (see `dir_size`).
WalkResult measure_folder(const std::filesystem::path& path, const WalkOptions& options);
/// Empties the folder at `path`, which stays (see `clean_dir`).
WalkResult empty_folder(const std::filesystem::path& path, const WalkOptions& options);

} // namespace junk
