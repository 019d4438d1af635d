/*
 * Turns one row of the table into a `RowOutcome` by judging, walking and folding its folders.
 * `run_row` takes the places judged at start from `locations()`, while `run_row_per_profile`
 * judges the same folders anew below each listed profile; both hand every folder to `run_folder`
 * and merge the results with `fold`. The check of the program's own folder comes before any place
 * is walked. Pending renames are read before the loop over folders and must outlive it, since the
 * walk options point into them. A walk that throws becomes the state `failed` of its folder, so
 * the other folders of the row still run.
 */
#include "row_outcome.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "byte_count.h"
#include "locations.h"
#include "place/path_text.h"
#include "place/place.h"
#include "place/place_rules.h"
#include "platform/administration.h"
#include "platform/platform.h"

namespace junk {

namespace {

// `refused` shares the last return with any value the switch does not know, so an unexpected state
// ends as a refusal and no folder is walked for it.
RowState state_of(PlaceState state) {
    switch (state) {
    case PlaceState::found:
        return RowState::found;
    case PlaceState::missing:
        return RowState::missing;
    case PlaceState::shared:
        return RowState::shared;
    case PlaceState::refused:
        break;
    }
    return RowState::refused;
}

// How much a folder's state tells about its row: a row of several folders takes the weightiest.
int weight(RowState state) {
    // The numbers only rank the states against each other in `fold`. Bad news outweighs good: a
    // row with one folder found (3) and one without rights (5) reports `no_rights`, while one
    // found (3) and one missing (0) stays `found`.
    switch (state) {
    case RowState::missing:
        return 0;
    case RowState::shared:
        return 1;
    case RowState::in_use:
        return 2;
    case RowState::found:
    case RowState::shown_only:
        return 3;
    case RowState::failed:
        return 4;
    case RowState::no_rights:
        return 5;
    case RowState::moved:
        return 6;
    case RowState::refused:
        break;
    }
    return 7;
}

// What one folder gives before it is folded into its row. `shared_with` is an index into
// `Locations::row_folders`, with -1 for none; `fold` turns it into a label.
struct FolderOutcome {
    RowState state = RowState::found;
    std::string_view rule;
    std::string rule_folder;
    std::string shown;
    int shared_with = -1;
    WalkResult walk;
    std::vector<std::string> running;
};

// Both sums saturate, so a huge count stays at the limit instead of overflowing a signed integer.
void add_count(FileCount& to, const FileCount& more) {
    to.files = add_saturated(to.files, more.files);
    to.bytes = add_saturated(to.bytes, more.bytes);
}

// The age rule a row's walk takes: the run's, and the row's own where it keeps recent entries; an entry
// must be old by both.
std::int64_t files_before_of(const Row& row, const RowRun& run) {
    // Zero or less means the row has no age rule of its own, and the run's passes through
    // unchanged, 0 included.
    if (row.keep_younger_than <= 0)
        return run.files_before;
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t own = now - row.keep_younger_than;
    // A `files_before` of 0 means every file, so it must not enter the minimum, where it would win
    // and drop the row's rule. With now at 1000000 and 604800 seconds kept, `own` is 395200: a
    // run's 900000 gives 395200, a run's 300000 stays 300000.
    return run.files_before == 0 ? own : std::min(run.files_before, own);
}

// Measures or empties the cache folders a browser's search found, each as pinned when found, the bytes
// freed so far told as one sum over them; a browser found running and nothing else is `in_use`.
template <typename Walk>
void walk_browser_caches(FolderOutcome& out, const BrowserCaches& caches, const WalkOptions& options, const RowRun& run,
                         const Walk& walk) {
    // What the search itself noticed is taken over first, so a folder that moved during the search
    // is told even when no cache is left to walk.
    out.walk.moved = caches.moved;
    out.running = caches.running;
    // The context behind the progress callback. It lives on this stack frame, which is enough
    // because the callback is only handed to walks made inside the loop below.
    struct Offset {
        Progress outer;
        std::int64_t before = 0;
    } offset{run.progress, 0};
    for (const CacheFolder& cache : caches.folders) {
        WalkOptions each = options;
        // The cache's pin replaces the row's pin whole. The age rule and the skipped folders
        // therefore hold for a cache only as far as the search carried them over from the pin it
        // was given.
        each.pin = cache.pin;
        // A walk reports only its own freed bytes. If the first cache freed 100 and the second
        // reports 30, the outer progress hears 130.
        each.progress = {[](void* context, std::int64_t freed) {
                             const auto* o = static_cast<const Offset*>(context);
                             o->outer(o->before + freed);
                         },
                         &offset};
        const WalkResult result = walk(cache.path, each);
        out.walk.add(result);
        out.walk.moved = out.walk.moved || result.moved;
        // Raised only after the walk is done, so the next cache starts its reports from the
        // finished total.
        offset.before = add_saturated(offset.before, result.bytes);
    }
    // With at least one cache to walk the state stays `found`, and the running browsers are still
    // listed beside the bytes. A moved folder also keeps this state away, as `run_folder` reports
    // `moved` instead.
    if (!out.running.empty() && caches.folders.empty() && !caches.moved) {
        out.state = RowState::in_use;
        out.rule = rule::BROWSER_RUNNING;
    }
}

// Measures or empties one judged folder of a row.
FolderOutcome run_folder(const Row& row, const RowFolder& folder, const FolderPlace& place,
                         const std::filesystem::path& path, const RowRun& run, NameBook* names, const LockPlaces& locks,
                         const PendingRenames& pending) {
    FolderOutcome out;
    out.shown = place.state == PlaceState::found ? place.resolved : place.asked;
    // A place not found is never walked: its state, rule and folder are passed on as judged, and
    // `path` is not read, so callers may leave it empty.
    if (place.state != PlaceState::found) {
        out.state = state_of(place.state);
        out.rule = place.rule;
        out.rule_folder = place.rule_folder;
        out.shared_with = place.shared_with;
        return out;
    }
    // Asked per folder, not per row, so a row that mixes user and system folders still handles the
    // user's own ones without rights. Off Windows the flag has no effect.
    if (folder.needs_rights && platform::is_windows() && !platform::is_admin()) {
        out.state = RowState::no_rights;
        out.rule = rule::NO_RIGHTS;
        out.rule_folder = place.resolved;
        return out;
    }
    WalkOptions options;
    options.pin = place.pin;
    // Set before the search below, because the browser search receives this pin and not the run's
    // age rule.
    options.pin->files_before = files_before_of(row, run);
    options.names = names;
    options.progress = run.progress;
    if (!pending.files.empty())
        options.keep_files = &pending.files;
    // Pending folders travel in the pin's skip list and pending files in `keep_files`, so the
    // search for browser caches gets the folders too.
    for (const PlaceId& id : pending.folders)
        options.pin->skip.push_back(id);
    if (row.walk == RowWalk::matching_entries)
        options.top_name_rule = row.entry_rule;
    // Measure and empty take the same options, so both are bound by the same pin, name rule and
    // pending files.
    const auto walk = [&](const std::filesystem::path& at, const WalkOptions& how) {
        return run.action == RowAction::measure ? measure_folder(at, how) : empty_folder(at, how);
    };
    try {
        if (folder.search == FolderSearch::browser_profiles) {
            const Browser* browser = browser_of(folder.browser);
            // An unknown browser name yields no caches at all; the folder then counts as found
            // with 0 bytes instead of being walked whole.
            walk_browser_caches(out,
                                browser ? find_browser_caches(*browser, path, *options.pin, locks) : BrowserCaches{},
                                options, run, walk);
            if (out.state == RowState::in_use)
                out.rule_folder = place.resolved;
        } else {
            out.walk = walk(path, options);
        }
    } catch (...) {
        // The search can throw as well as the walk, and both end here. The walk result is reset so
        // that no partial count appears beside the state `failed`.
        out.state = RowState::failed;
        out.rule = rule::FAILED;
        out.rule_folder = place.resolved;
        out.walk = {};
        return out;
    }
    // Comes last, so that `moved` replaces whatever state was set before. The counts stay, since
    // some files may have been handled before the change was noticed.
    if (out.walk.moved) {
        out.running.clear();
        out.state = RowState::moved;
        out.rule = rule::MOVED;
        out.rule_folder = place.resolved;
    }
    return out;
}

// Folds one folder's outcome into its row's.
void fold(RowOutcome& row, const FolderOutcome& folder, bool first, std::span<const Row> table,
          const Locations& locations) {
    // Each folder adds its name and counts whatever its state; only the state with its rule and
    // folders is chosen by weight.
    if (!folder.shown.empty())
        row.folders.push_back(folder.shown);
    row.bytes = add_saturated(row.bytes, folder.walk.bytes);
    row.files = add_saturated(row.files, folder.walk.files);
    add_count(row.kept, {folder.walk.kept_files, folder.walk.kept_bytes});
    add_count(row.in_use, folder.walk.in_use);
    add_count(row.read_only, folder.walk.read_only);
    add_count(row.no_right, folder.walk.no_right);
    // Several folders can name the same program; each is listed once, in the order first met.
    for (const std::string& name : folder.running)
        if (std::find(row.running.begin(), row.running.end(), name) == row.running.end())
            row.running.push_back(name);
    // The first folder always sets the state, because the row starts as `missing` only as a
    // placeholder. Later ones must weigh strictly more, so on a tie the earlier folder keeps its
    // rule.
    if (!first && weight(folder.state) <= weight(row.state))
        return;
    row.state = folder.state;
    row.rule = folder.rule;
    row.rule_folder = folder.rule_folder;
    row.state_folder = folder.shown;
    row.shared_with = {};
    // For -1 the cast gives a huge number, which is why the sign is tested on the original value
    // before the index is used.
    const auto shared = static_cast<std::size_t>(folder.shared_with);
    if (folder.shared_with >= 0 && shared < locations.row_folders.size())
        row.shared_with = table[locations.row_folders[shared].row].label;
}

// Takes only the action: the bins are handled whole, so the run's age rule, names and progress do
// not apply. Bytes are told but no file count, and the state stays at its default `found` on
// success.
RowOutcome run_recycle_bins(const Row& row, RowAction action) {
    RowOutcome out;
    out.key = row.key;
    if (!platform::is_windows()) {
        out.state = RowState::missing;
        out.rule = rule::WINDOWS_ONLY;
        return out;
    }
    try {
        out.bytes = action == RowAction::measure ? recycle_bin_size() : empty_recycle_bin();
    } catch (...) {
        out.state = RowState::failed;
        out.rule = rule::FAILED;
        out.bytes = 0;
    }
    return out;
}

// A profile as its owner's session would name its folders: the system's own names below the folder
// the profile list records. No environment is read: the variables are the caller's, not the profile's.
SystemFolders folders_of_profile(const std::string& profile) {
    // Starts from the system's folders and replaces the profile's six, so a folder such as the
    // Windows one keeps its system value. For the profile `C:\Users\Ana`, local appdata becomes
    // `C:\Users\Ana\AppData\Local`.
    const PathStyle style = NATIVE_STYLE;
    SystemFolders f = system_folders();
    f.profile = profile;
    f.local_appdata = text::joined(style, profile, {"AppData", "Local"});
    f.roaming_appdata = text::joined(style, profile, {"AppData", "Roaming"});
    f.desktop = text::joined(style, profile, {"Desktop"});
    f.documents = text::joined(style, profile, {"Documents"});
    f.downloads = text::joined(style, profile, {"Downloads"});
    return f;
}

std::string profile_name(const std::string& folder) {
    // Accepts both separators: `C:\Users\Ana` gives `Ana`. A text without a separator is returned
    // whole, and one that ends in a separator gives an empty name.
    const std::size_t cut = folder.find_last_of("\\/");
    return cut == std::string::npos ? folder : folder.substr(cut + 1);
}

// With rights, a program whose own folder others can change cleans nothing: what lies beside it may
// already be theirs. Every row is refused, at that place.
bool refused_for_own_folder(RowOutcome& out) {
    if (!platform::is_windows())
        return false;
    // Either answer is enough to count as having rights. The verdict is asked for only then, and
    // without rights a default one is passed, which `refuse_for_own_folder` does not look at.
    const bool with_rights = platform::is_admin() || platform::process_elevated();
    return refuse_for_own_folder(out, with_rights,
                                 with_rights ? platform::own_folder_verdict() : platform::OwnFolderVerdict{});
}

} // namespace

// The order of the early exits matters: the refusal for the program's own folder covers the
// recycle bins too, and these leave before the folder loop, since their row has no folder.
RowOutcome run_row(const Row& row, const RowRun& run) {
    RowOutcome refused;
    refused.key = row.key;
    if (refused_for_own_folder(refused)) {
        refused.folders = place_of(row.key).folders;
        return refused;
    }
    if (row.walk == RowWalk::recycle_bins)
        return run_recycle_bins(row, run.action);
    RowOutcome out;
    out.key = row.key;
    // Holds only for a row with an empty folder list; otherwise the first `fold` overwrites it.
    out.state = RowState::missing;
    const Locations& l = locations();
    const std::span<const Row> table = rows();
    const std::span<const RowFolder> folders = row.folder_list();
    // What only Windows removes is measured by a scan and never emptied.
    const bool only_shown = row.shown_only && run.action == RowAction::empty;
    // Read once for the row, so all its folders keep the same files back, and skipped when nothing
    // will be walked.
    const PendingRenames pending = only_shown ? PendingRenames() : pending_renames();
    for (std::size_t f = 0; f < folders.size() && !only_shown; ++f)
        fold(out,
             run_folder(row, folders[f], l.place(row.key, f), l.path(row.key, f), run,
                        run.action == RowAction::measure ? run.names : nullptr, l.locks, pending),
             f == 0, table, l);
    // After a measure only `found` is renamed, so a missing or refused folder is still told as
    // such. When emptying, the loop did not run and the row is `shown_only` with 0 bytes and no
    // folders.
    if (row.shown_only && (only_shown || out.state == RowState::found)) {
        out.state = RowState::shown_only;
        out.rule = {};
        out.rule_folder.clear();
    }
    return out;
}

// Meant for rows marked `per_profile`: unlike `run_row` it has no step for recycle bins or
// `shown_only`, and no such row in the built-in table is either. It returns one outcome per listed
// profile, or a single one without a profile name when the program's own folder refuses the run.
std::vector<RowOutcome> run_row_per_profile(const Row& row, const RowRun& run) {
    std::vector<RowOutcome> outcomes;
    if (RowOutcome refused; refused_for_own_folder(refused)) {
        refused.key = row.key;
        outcomes.push_back(std::move(refused));
        return outcomes;
    }
    const EnvLookup no_environment = [](const char*) { return std::string(); };
    // Stays empty on purpose: `fold` finds no row folder in it, so a profile's outcome never
    // carries the label of another row.
    const Locations none;
    const PendingRenames pending = pending_renames();
    for (const platform::ProfileRecord& record : platform::profile_list()) {
        RowOutcome out;
        out.key = row.key;
        out.profile = profile_name(record.folder);
        out.state = RowState::missing;
        const SystemFolders system = folders_of_profile(record.folder);
        // Built anew for each profile, because the protected places include that profile's own
        // folders.
        const PlaceJudge judge(protected_table(NATIVE_STYLE, no_environment, system));
        const OpenPlace home = OpenPlace::open_location(text::path_from_utf8(record.folder));
        const platform::TokenAccounts profile_user = platform::standard_user_of(record.sid);
        // Where the system keeps no access lists to judge by (System32 itself reads as changeable: Wine,
        // whose every file reads as the current user's), the profile's own SID can vouch for nothing; the
        // judgement then stays the one of the user's limited token, as for the program's own rows.
        const bool lists_kept = platform::own_folder_verdict().state != platform::OwnFolderVerdict::State::unknowable;
        const std::span<const RowFolder> folders = row.folder_list();
        // The profile's own locks, below the folder the profile list records.
        const LockPlaces locks{text::joined(NATIVE_STYLE, record.folder, {"AppData", "Roaming"}), {}};
        for (std::size_t f = 0; f < folders.size(); ++f) {
            const std::string asked = profile_folder_text(folders[f], NATIVE_STYLE, record.folder);
            // Judged for that profile's own user, as a standard user's token holds it: never through the
            // administrator's own account or groups.
            const RowOwner owner = folders[f].owner == RowOwner::system ? RowOwner::system : RowOwner::user;
            FolderPlace place = judge.judge(asked, owner, lists_kept ? &profile_user : nullptr);
            // Inside the profile the system records, whatever its path text says.
            if (place.state == PlaceState::found &&
                (!home.is_open() ||
                 std::find(place.above.begin(), place.above.end(), home.id()) == place.above.end())) {
                place.state = PlaceState::refused;
                place.rule = rule::OUTSIDE_PROFILE;
                place.rule_folder = place.resolved;
            }
            const std::filesystem::path path =
                place.state == PlaceState::found ? text::path_from_utf8(place.resolved) : std::filesystem::path();
            fold(out, run_folder(row, folders[f], place, path, run, nullptr, locks, pending), f == 0, rows(), none);
        }
        outcomes.push_back(std::move(out));
    }
    return outcomes;
}

// Expects the caller to set the key. On false `out` is untouched, so callers can go on filling the
// same object, as `outcome_at_start` does.
bool refuse_for_own_folder(RowOutcome& out, bool with_rights, const platform::OwnFolderVerdict& verdict) {
    if (!with_rights || verdict.state != platform::OwnFolderVerdict::State::changeable)
        return false;
    out.state = RowState::refused;
    out.rule = rule::OWN_FOLDER;
    out.rule_folder = verdict.where.path;
    out.state_folder = verdict.where.path;
    out.bytes = 0;
    return true;
}

// Checks the program's own folder first, as `run_row` does, so the promise shown before a run and
// the run itself agree on that refusal.
RowOutcome outcome_at_start(const Row& row) {
    const Place place = place_of(row.key);
    RowOutcome out;
    out.key = row.key;
    if (refused_for_own_folder(out)) {
        out.folders = place.folders;
        return out;
    }
    out.state = state_of(place.state);
    out.rule = place.rule;
    out.rule_folder = place.rule_folder;
    out.folders = place.folders;
    out.shared_with = place.shared_with;
    return out;
}

// A path is tried as a file first and only then as a folder; one that is neither, such as a target
// not yet there, adds nothing. Two spellings of one file lead to the same identity and give one
// entry.
PendingRenames identities_of(const std::vector<std::string>& paths) {
    PendingRenames found;
    const auto add = [](std::vector<PlaceId>& to, const PlaceId& id) {
        if (std::find(to.begin(), to.end(), id) == to.end())
            to.push_back(id);
    };
    for (const std::string& text : paths) {
        const std::filesystem::path path = text::path_from_utf8(text);
        PlaceId id;
        if (detail::identity_of_file(path, id)) {
            add(found.files, id);
            continue;
        }
        const OpenPlace folder = OpenPlace::open_location(path);
        if (folder.is_open())
            add(found.folders, folder.id());
    }
    return found;
}

PendingRenames pending_renames() {
    return identities_of(platform::pending_rename_paths());
}

bool counts_in_total(const RowOutcome& outcome) {
    return outcome.state != RowState::shown_only;
}

// `missing`, `shared` and `in_use` are left out: nothing went wrong in them, there was only
// nothing to do here now.
bool is_problem(RowState state) {
    return state == RowState::refused || state == RowState::moved || state == RowState::no_rights ||
           state == RowState::failed;
}

// Readers of the JSON rely on these texts, so renaming an enum value must not change them. They
// use hyphens where the enum has underscores.
std::string_view state_name(RowState state) {
    switch (state) {
    case RowState::found:
        return "found";
    case RowState::missing:
        return "missing";
    case RowState::refused:
        return "refused";
    case RowState::shared:
        return "shared";
    case RowState::moved:
        return "moved";
    case RowState::no_rights:
        return "no-rights";
    case RowState::in_use:
        return "in-use";
    case RowState::shown_only:
        return "shown-only";
    case RowState::failed:
        break;
    }
    return "failed";
}

} // namespace junk
