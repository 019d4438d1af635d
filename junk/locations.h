#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "browsers.h"
#include "operations.h"
#include "rows.h"
#include "verdict.h"

namespace junk {

/// Reads one environment variable as UTF-8; returns "" when it is not set.
using EnvLookup = std::function<std::string(const char* name)>;

/// Folders the system names itself rather than the environment, as UTF-8; "" when unknown.
struct SystemFolders {
    std::string windows;        // GetWindowsDirectoryW
    std::string profile, users; // the user's profile and the folder of all profiles
    std::string desktop, documents, downloads;
    std::string program_data, program_files, program_files_x86;
    std::string local_appdata, roaming_appdata; // the user's application data, as the shell names it
    std::string password_home;                  // off Windows: the home folder of the password database
    // Every folder the system registers for the user (but the Recent items, a row's own): where the shell
    // names it now and its default place in the profile.
    std::vector<std::string> known_folders;
};

/// How one row folder's location was judged at start.
struct FolderPlace {
    std::string asked;    // UTF-8, as worked out of the environment
    std::string resolved; // UTF-8, the final path of the folder opened; the folder measured when found
    PlaceState state = PlaceState::missing;
    std::string_view rule;      // the rule that decided a state other than found (verdict.h)
    std::string rule_folder;    // UTF-8, the folder that rule met
    int shared_with = -1;       // the earlier row folder (its index among the places) holding the same folder
    Skip skip;                  // other rows' folders inside this one: this row's walk leaves them alone
    Pin pin;                    // the folder opened at start and the skipped ones, as identities
    std::vector<PlaceId> above; // the identities of the folders above it, nearest first
};

/// One folder of one row of the table in force: the row's index and the folder's among the row's own.
struct RowSlot {
    std::size_t row = 0;
    std::size_t folder = 0;
};

/// The folders of the table's rows, in table order (a row's folders in its own order).
std::vector<RowSlot> row_slots(std::span<const Row> table);

/// The junk locations: each row folder of the table, judged. An empty path means "nothing there": it
/// measures 0 and empties 0.
struct Locations {
    std::vector<RowSlot> row_folders;         // as `row_slots` gives them
    std::vector<std::filesystem::path> paths; // per slot: the folder, its final path when judged found
    std::vector<FolderPlace> places;          // per slot; filled by `resolve_safe_locations`
    LockPlaces locks;                         // where the browsers' locks lie, as worked out at start

    /// The index of the row `key`'s folder number `folder` among `row_folders`; -1 when there is none.
    int slot_of(std::string_view key, std::size_t folder = 0) const;
    /// Its path; an empty one when there is none.
    const std::filesystem::path& path(std::string_view key, std::size_t folder = 0) const;
    /// Its place; a missing one when there is none.
    const FolderPlace& place(std::string_view key, std::size_t folder = 0) const;
};

/// Works the locations out of the environment alone (no file-system access): the plain table.
/// The Windows folder is the system's, else WINDIR, else "C:\Windows".
Locations resolve_locations(const EnvLookup& env, const SystemFolders& system = {});

/// The path rules of Windows or of POSIX systems, so either table can be checked anywhere.
enum class PathStyle { posix, windows };
#ifdef _WIN32
inline constexpr PathStyle NATIVE_STYLE = PathStyle::windows;
#else
inline constexpr PathStyle NATIVE_STYLE = PathStyle::posix;
#endif

/// Folders never emptied (nor any folder above them), trees nothing inside of which is emptied,
/// and openings: folders inside a tree that are not part of it (each frees what lies in it from the
/// nearest tree above). Path text; a last part ending in '*' stands for every name so begun.
struct ProtectedTable {
    PathStyle style = NATIVE_STYLE;
    std::vector<std::string> folders;
    std::vector<std::string> system_trees;
    std::vector<std::string> tree_openings;
};

/// The table for `style`, from the environment and the system's own folders.
ProtectedTable protected_table(PathStyle style, const EnvLookup& env, const SystemFolders& system);

/// How the text of a location alone is judged: missing when empty or not absolute; refused when it
/// holds a ".." part, is a drive, file-system or share root, lies on a share (Windows), is or holds
/// a protected folder, or lies in a system tree outside that tree's openings; found otherwise.
PlaceState judge(std::string_view location, const ProtectedTable& table);

/// How the text of a location alone is judged, with the rule that decided and the folder it met.
Verdict judge_text(std::string_view location, const ProtectedTable& table);

/// The text of a row's folder, joined in `style` from the environment and the system's folders; "" when
/// its base is not set.
std::string folder_text(const RowFolder& folder, PathStyle style, const EnvLookup& env, const SystemFolders& system);
/// The same folder in the profile whose folder is `profile`, as its owner's session names it (the system's
/// own names below the profile, no environment); "" for a folder no profile has (the Windows folder's).
std::string profile_folder_text(const RowFolder& folder, PathStyle style, const std::string& profile);

/// Each row folder judged from path text alone, joined in `style`: the table above, then rows
/// sharing a folder (the later one is `shared`) and rows inside another row (its `skip`). Per slot.
std::vector<FolderPlace> judge_folders(PathStyle style, const EnvLookup& env, const SystemFolders& system);

/// The program's resolution: `judge_folders` as a first filter; then each location's links resolved
/// once, the folder opened without following a link, and what the open object is judged: its final
/// path by the table's text, its identity and those of the folders above it (walked up by handle)
/// against the protected folders and trees opened once. A folder that is not there is `missing`;
/// rows are related by identity. Only a found row keeps its path, its final path.
Locations resolve_safe_locations(const EnvLookup& env, const SystemFolders& system);

/// The system's own folders, through the platform layer (and the password database off Windows).
SystemFolders system_folders();

/// The program's locations, worked out once from the process environment on first use
/// (program start) and never changed after. Safe to call from any thread.
const Locations& locations();

/// The place of the row with `key` as judged at start, for the window's tooltip and the console: its
/// state, the rule and the folder, and the folders it covers (as resolved when found, else as asked).
struct Place {
    std::vector<std::string> folders; // UTF-8
    PlaceState state = PlaceState::found;
    std::string_view rule;
    std::string rule_folder;
    std::string_view shared_with; // the label of the earlier row, when shared
};
Place place_of(std::string_view key);

/// Fixes the program's locations before anything has asked for them: worked out from `env` and
/// `system` instead of the process's own (the window's test program points them at its fixtures,
/// on Windows too, where the Windows folder is the system's whatever WINDIR says). False, and
/// nothing changes, once they have been worked out.
bool fix_locations(const EnvLookup& env, const SystemFolders& system);

} // namespace junk
