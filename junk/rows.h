#pragma once

// The row table: what each row of the window, each id of the console and each step of a run is. Everything
// that deals with rows (the window's rows and their order, the console's ids and JSON, --all-profiles, the
// rights a row needs, the runs) is derived from it; adding a row is one entry here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace junk {

/// Whose a row's folder is: the user's own, the system's (only administrators and the system can change
/// it), or the shell's (the recycle bins, which the shell empties).
enum class RowOwner { user, system, shell };

/// Where the text of a row's folder starts.
enum class FolderBase {
    none,            // no folder (the end of a row's folder list)
    temp,            // TMPDIR (Linux only), else TEMP, else TMP; in a profile, its AppData\Local\Temp
    windows,         // the Windows folder: the system's, else WINDIR, else C:\Windows
    local_appdata,   // LOCALAPPDATA; in a profile, its AppData\Local
    roaming_appdata, // APPDATA; in a profile, its AppData\Roaming
    program_data,    // the system's ProgramData (its known folder, never the environment); none off Windows
    system_drive,    // the root of the Windows folder's drive ("C:\\"); none off Windows
    cache_home,      // off Windows: HOME's .cache, where the browsers keep their caches; none on Windows
};

/// How a row's folder is found below its place: as it is, or by listing what is there.
enum class FolderSearch {
    none,             // the folder itself
    browser_profiles, // the browser's own user-data folder: each profile listed in it, its cache folders only
};

/// How a row's folder is measured and emptied.
enum class RowWalk {
    whole_folder,     // everything inside the folder, which stays
    matching_entries, // only the entries directly in the folder whose name passes the row's `entry_rule`
    recycle_bins,     // the recycle bins of all drives, through the shell; no folder of the row's own
};

/// One folder of a row: its base, the parts joined below it, whose it is, whether emptying it needs
/// administrator rights, and how what it empties is found in it.
struct RowFolder {
    constexpr RowFolder(FolderBase base_ = FolderBase::none, std::array<std::string_view, 8> parts_ = {},
                        RowOwner owner_ = RowOwner::user, bool needs_rights_ = false,
                        FolderSearch search_ = FolderSearch::none, std::string_view browser_ = {})
        : base(base_), parts(parts_), owner(owner_), needs_rights(needs_rights_), search(search_), browser(browser_) {}

    FolderBase base = FolderBase::none;
    std::array<std::string_view, 8> parts{};
    RowOwner owner = RowOwner::user;
    bool needs_rights = false;
    FolderSearch search = FolderSearch::none;
    std::string_view browser; // `browser_profiles`: the browser's name in the browser table (browsers.h)
};

inline constexpr std::size_t MAX_ROW_FOLDERS = 8;

/// Where the window shows a row: on the summary card of the main panel, or on the card of other places
/// that its "Tempat Lain" row opens.
enum class RowCard { summary, other };

/// One row. Plain string views and function pointers, so a table is built at compile time and has
/// nothing to destroy at exit.
struct Row {
    std::string_view key;   // the window's and every per-row map's key ("user_temp")
    std::string_view id;    // the console's and the JSON's id, stable whatever the label ("user-temp")
    std::string_view label; // as the window shows it ("User Temp")
    std::array<RowFolder, MAX_ROW_FOLDERS> folders{}; // up to the first with no base
    RowWalk walk = RowWalk::whole_folder;
    bool (*entry_rule)(std::string_view name) = nullptr; // for `matching_entries`
    // Entries written or made more recently than this many seconds ago stay, whatever the run's age rule:
    // what Windows still uses (its start-up traces). 0: none stay for their age alone.
    std::int64_t keep_younger_than = 0;
    bool per_profile = false;        // every local profile has a folder of it (--all-profiles)
    bool checked_at_start = true;    // the window's check box at start, and the console's rows by default
    std::string_view glyph;          // the name of the row's picture ("folder"); none for a dot
    std::string_view description;    // one line, in Indonesian, of what it holds
    RowCard card = RowCard::summary; // where the window shows it
    // Measured by a scan and shown, never emptied and never counted in a total: what only Windows itself
    // removes (a previous installation).
    bool shown_only = false;

    /// Its folders, up to the first with no base.
    std::span<const RowFolder> folder_list() const;
    /// Whose the row is: the shell's for the recycle bins, else its first folder's owner.
    RowOwner owner() const;
    /// Whether emptying any of its folders needs administrator rights.
    bool needs_rights() const;
};

/// The program's rows, in the order of the window's rows, of every run and of every total.
extern const std::array<Row, 12> ROWS;

/// The table in force: `ROWS`, or what `use_rows` put in its place.
std::span<const Row> rows();

/// Puts `table` in the place of `ROWS` for the rest of the process (a test's own table). It must outlive
/// the process's use of it, and be set before the locations are worked out; false, and nothing changes,
/// once they have been.
bool use_rows(std::span<const Row> table);

/// The row with `key` in the table in force; null when there is none.
const Row* row_of(std::string_view key);
/// The row with the console id `id`; null when there is none.
const Row* row_of_id(std::string_view id);

} // namespace junk
