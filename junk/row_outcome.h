#pragma once

// The one road of a row's outcome: the window, the console and the run over every profile measure or
// empty a row through `run_row`, and tell what it returns.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "operations.h"
#include "platform/platform.h"
#include "rows.h"
#include "verdict.h"
#include "walk/walk.h"

namespace junk {

/// What became of a row in a run.
enum class RowState {
    found,      // measured or emptied
    missing,    // no folder there (or the recycle bins off Windows): 0
    refused,    // a rule refused its folder
    shared,     // another row holds the same folder and measures it
    moved,      // its folder is no longer the one judged at start: left alone
    no_rights,  // it needs administrator rights the program does not have
    failed,     // the walk failed: 0
    in_use,     // what it empties is in use (a browser running): left whole, not a problem
    shown_only, // measured and shown, never emptied nor counted in a total (a previous installation)
};

/// A row's outcome: its state with the rule that decided it and the folder that rule met, the folders it
/// covers (as resolved when found, else as asked) and the bytes measured or freed.
struct RowOutcome {
    std::string_view key;
    std::string profile; // the profile's folder name in a run over every profile, else empty
    RowState state = RowState::found;
    std::string_view rule;
    std::string rule_folder;
    std::string state_folder; // the row's folder whose state the row took (of several, the weightiest)
    std::vector<std::string> folders;
    std::string_view shared_with;     // the label of the row that measures it, when shared
    std::int64_t bytes = 0;           // measured, or freed
    std::int64_t files = 0;           // files measured, or freed
    std::vector<std::string> running; // the programs found running whose files it left whole ("Chrome")
    // An empty's files that a measure counts and that stayed, in all and by why (walk.h).
    FileCount kept, in_use, read_only, no_right;
};

enum class RowAction { measure, empty };

/// What a run gives each row it runs.
struct RowRun {
    RowAction action = RowAction::measure;
    std::int64_t files_before = 0; // the age rule (`Pin::files_before`); 0 for every file
    NameBook* names = nullptr;     // a scan's book, shared by the measures of its rows in table order
    Progress progress;             // an empty's reports of the bytes freed so far
};

/// Measures or empties `row` through its folders as judged at start (`locations()`), with the rights,
/// pins and walks its entry names. Never throws: a walk that fails is `failed`.
RowOutcome run_row(const Row& row, const RowRun& run);

/// The row once for each profile of the system's profile list (a `per_profile` row): its folders as that
/// profile's owner would name them, judged by the same judge as that profile's own, required to lie
/// inside that profile (by identity), pinned, then measured or emptied.
std::vector<RowOutcome> run_row_per_profile(const Row& row, const RowRun& run);

/// The outcome a row's place promises before any run, as judged at start: found, missing, refused or
/// shared, with the rule and folders, and no bytes.
RowOutcome outcome_at_start(const Row& row);

/// With rights, a program whose own folder others can change (`verdict`, as the platform judged it at
/// start) refuses every row at that place: `out` becomes that refusal and true comes back. Nothing changes
/// without rights, or for a folder that is trusted or cannot be judged.
bool refuse_for_own_folder(RowOutcome& out, bool with_rights, const platform::OwnFolderVerdict& verdict);

/// What an update renames or deletes at the next restart, by identity.
struct PendingRenames {
    std::vector<PlaceId> files;   // left uncounted and in place by every walk
    std::vector<PlaceId> folders; // never entered, counted or removed (a folder moved at the restart)
};

/// The system's pending renames, sources and targets, each named file or folder resolved once to its
/// identity (opened without following a link): every row's walk leaves them alone. Read anew at each
/// call, so a run sees what the system holds when it starts.
PendingRenames pending_renames();

/// The identities of what stands at `paths` (UTF-8): the files, and the folders, each once.
PendingRenames identities_of(const std::vector<std::string>& paths);

/// Whether a run that met the state did not do all it was asked: refused, moved, no rights, failed.
bool is_problem(RowState state);

/// Whether the outcome's bytes and files count in a run's totals: all but what is only shown.
bool counts_in_total(const RowOutcome& outcome);

/// The state's stable name in the JSON ("no-rights").
std::string_view state_name(RowState state);

} // namespace junk
