#pragma once

// The rules that judge a place and relate the rows, shared by the path-text filter and the
// identity check of opened places, on Linux and Windows alike.

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "locations.h"
#include "path_text.h"

namespace platform {
struct TokenAccounts;
}

namespace junk {

class OpenPlace;

/// The Windows folder the rows use: the system's, else WINDIR, else "C:\Windows".
std::string windows_folder(const EnvLookup& env, const SystemFolders& system);

/// Of the system's folders, what the system records itself (the Windows folder, the folders of programs,
/// of all profiles and the profile list's own): nothing the user's programs can redirect or set.
SystemFolders system_records(const SystemFolders& system);
/// The folders the user's registry or environment can name, of `system` and `env`: the registered
/// folders and application data wherever they are redirected.
std::vector<std::string> user_named_folders(const EnvLookup& env, const SystemFolders& system);

/// What one folder on a place's way up is to the protected table.
enum PlaceMark : unsigned {
    MARK_PROTECTED = 1,       // a protected folder
    MARK_HOLDS_PROTECTED = 2, // a folder above a protected one
    MARK_SYSTEM_TREE = 4,     // the top of a system tree
    MARK_TREE_OPENING = 8,    // a folder inside a system tree that is not part of it
};

/// What the one rule decided over a way up: the state, the rule, and the index of the mark it met.
struct MarksVerdict {
    PlaceState state = PlaceState::found;
    std::string_view rule;
    std::size_t at = 0;
};

/// The one rule. `marks[0]` is the place itself, each next one the folder above it; `reached_root`
/// when the last is the root of its file system. Refused: a protected folder at or below the
/// place, a root, a way up that could not be followed to the root, or a system tree above or at the
/// place that no opening below it excuses (an opening excuses the nearest tree above it).
MarksVerdict judge_marks(const std::vector<unsigned>& marks, bool reached_root);

/// The protected table as identities: each folder of it that exists, opened once.
class IdentityTable final {
public:
    explicit IdentityTable(const ProtectedTable& table);

    /// Judges an opened location by walking up from it by handle; `above` gets the identities of
    /// the folders above it, nearest first, and `below_root` the folder right below the root the way
    /// reached (closed when that is the place itself, or when the way broke off).
    Verdict judge(const OpenPlace& place, std::vector<PlaceId>& above, OpenPlace& below_root) const;

private:
    unsigned mark(const PlaceId& id) const;

    std::vector<PlaceId> _protected, _holds_protected, _trees, _openings;
};

/// Beyond the table, what vouches for an opened folder on this system (vouch_posix.cpp,
/// vouch_win.cpp): empty when something the user's own programs cannot forge does, else the rule that
/// it failed and the folder it failed at. `below_root` is the folder right below the root on its way
/// up, as the table's judgement met it (closed: the place itself).
Verdict system_vouches(const OpenPlace& place, RowOwner owner, const OpenPlace& below_root,
                       const platform::TokenAccounts* user = nullptr);

/// The one road by which every row's folder is judged: the table's text as a first filter, then
/// the folder opened and what it is judged: its final path by the text again, its identity and its
/// way up against the table's identities, then what the system vouches for.
class PlaceJudge final {
public:
    /// Every row judged by one table.
    explicit PlaceJudge(const ProtectedTable& table);
    /// The user's rows by the whole table; the system's rows by `system_table`, made of the system's own
    /// records alone, so that nothing the user's programs can set (the environment, the user's folder
    /// redirections) refuses them. The user's folders of `user_folders` that lie inside a system row's
    /// folder are left whole by its walk instead.
    PlaceJudge(const ProtectedTable& table, const ProtectedTable& system_table, std::vector<std::string> user_folders);

    /// Judges the folder `asked` names for a row of `owner`; a found one gets its final path, its
    /// pin and the identities above it. With rights, a user's row is one the accounts `user` could empty
    /// (on Windows; by default those of the limited token linked to this process).
    FolderPlace judge(const std::string& asked, RowOwner owner, const platform::TokenAccounts* user = nullptr) const;

private:
    void leave_user_folders_whole(FolderPlace& place) const;

    const IdentityTable& system_identities() const;
    // The user's folders that exist, opened once: what each is and where it really lies.
    struct UserFolder {
        PlaceId id;
        std::string final_path;
    };
    const std::vector<UserFolder>& user_folders() const;

    ProtectedTable _first_filter;
    IdentityTable _identities;
    ProtectedTable _system_filter;
    ProtectedTable _system_table;
    // Opened the first time a system row's text passes (never on Linux, where the Windows folder's rows
    // name no folder): the start pays for it only where it is used.
    mutable std::once_flag _system_opened;
    mutable std::optional<IdentityTable> _system_identities;
    std::vector<std::string> _user_folders;
    mutable std::once_flag _user_folders_opened;
    mutable std::vector<UserFolder> _user_folder_chains;
};

/// Each folder belongs to one row: a later row holding the same folder as an earlier one is
/// `shared`, and a row's walk leaves alone the folders of the rows inside it (`skip`, `pin.skip`).
/// Worked out from the identities of the opened rows.
void relate_rows_by_identity(std::vector<FolderPlace>& places);
/// The same from path text alone, in `style`.
void relate_rows_by_text(std::vector<FolderPlace>& places, PathStyle style);

} // namespace junk
