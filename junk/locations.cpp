/*
 * Turns the row table into folder texts, judges each and keeps one result for the whole process.
 * The slot order of row_slots ties it together: texts, paths and places are filled in that order,
 * so one index from slot_of serves them. Resolution either stays with text alone or goes through
 * PlaceJudge, which is the way the program's own locations are made. Those are published once
 * under g_resolve, and the row table or the environment can be replaced only before that. For
 * display, the folders of one row are then folded into a single state.
 */
#include "locations.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <string_view>

#include "place/acting_user.h"
#include "place/place.h"
#include "place/place_rules.h"
#include "place/user_dirs.h"
#include "platform/platform.h"
#include "rows_detail.h"

namespace fs = std::filesystem;

namespace junk {

using text::path_from_utf8;
using text::utf8_of;

namespace {

std::string process_env(const char* name) {
    return platform::environment_variable(name).value_or(std::string());
}

// The temporary folder: each system's own variable first, TMPDIR on Linux, then TEMP, then TMP.
std::string temp_text(PathStyle style, const EnvLookup& env) {
    std::string temp = style == PathStyle::posix ? env("TMPDIR") : std::string();
    // A variable that is set but empty counts as unset, so the next name is tried; when all are
    // empty the caller gets "".
    if (temp.empty())
        temp = env("TEMP");
    if (temp.empty())
        temp = env("TMP");
    return temp;
}

// Gives one text per slot, and an unset folder still adds its "", because callers pair the texts
// with the slots by index.
std::vector<std::string> slot_texts(const std::vector<RowSlot>& folders, PathStyle style, const EnvLookup& env,
                                    const SystemFolders& system) {
    const std::span<const Row> table = rows();
    std::vector<std::string> texts;
    texts.reserve(folders.size());
    for (const RowSlot& slot : folders)
        texts.push_back(folder_text(table[slot.row].folders[slot.folder], style, env, system));
    return texts;
}

std::vector<FolderPlace> judge_texts(const std::vector<std::string>& texts, const ProtectedTable& table) {
    std::vector<FolderPlace> places(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Verdict verdict = judge_text(texts[i], table);
        places[i].asked = texts[i];
        places[i].state = verdict.state;
        places[i].rule = verdict.rule;
        places[i].rule_folder = verdict.folder;
        // Nothing is opened here, so the text asked for also serves as the resolved one; other
        // states leave it empty.
        if (places[i].state == PlaceState::found)
            places[i].resolved = texts[i];
    }
    return places;
}

// The folder a row's folder is owned by, for the judge: the shell's rows have none.
RowOwner owner_of(const RowFolder& folder) {
    // Any owner other than system is passed on as user.
    return folder.owner == RowOwner::system ? RowOwner::system : RowOwner::user;
}

// "C:\\" of "C:\\Windows"; "" for a folder that starts with no drive letter.
std::string drive_root(const std::string& folder) {
    // The length test comes first so that the index reads stay in bounds. "C:" alone is too short,
    // and "\\server\share" has no colon at index 1, so both give "".
    if (folder.size() < 3 || folder[1] != ':' || (folder[2] != '\\' && folder[2] != '/'))
        return {};
    return folder.substr(0, 2) + "\\";
}

// These stand at namespace scope because path() and place() return references, which must outlive
// the call when no slot matches. A default FolderPlace has the state missing.
const fs::path NO_PATH;
const FolderPlace NO_PLACE;

} // namespace

// A row without folders adds no slot, so a slot index is not a row index: rows with 1, 0 and 2
// folders give {0,0}, {2,0} and {2,1}.
std::vector<RowSlot> row_slots(std::span<const Row> table) {
    std::vector<RowSlot> found;
    for (std::size_t r = 0; r < table.size(); ++r)
        for (std::size_t f = 0; f < table[r].folder_list().size(); ++f)
            found.push_back({r, f});
    return found;
}

// A base that the style does not have gives "", which the judge calls missing. One table can thus
// hold rows for both systems.
std::string folder_text(const RowFolder& folder, PathStyle style, const EnvLookup& env, const SystemFolders& system) {
    switch (folder.base) {
    case FolderBase::none:
        break;
    case FolderBase::temp:
        return text::joined(style, temp_text(style, env), folder.parts);
    case FolderBase::windows:
        return text::joined(style, windows_folder(env, system), folder.parts);
    case FolderBase::local_appdata:
        return text::joined(style, env("LOCALAPPDATA"), folder.parts);
    case FolderBase::roaming_appdata:
        return text::joined(style, env("APPDATA"), folder.parts);
    case FolderBase::program_data:
        // The system's own name alone: the environment's ProgramData is the user's to set.
        return style == PathStyle::windows ? text::joined(style, system.program_data, folder.parts) : std::string();
    case FolderBase::system_drive:
        // The drive follows the Windows folder and is not assumed to be C: "D:\Windows" gives
        // "D:\".
        return style == PathStyle::windows ? text::joined(style, drive_root(windows_folder(env, system)), folder.parts)
                                           : std::string();
    case FolderBase::cache_home:
        return style == PathStyle::posix
                   ? text::joined(style, text::joined(style, env("HOME"), {".cache"}), folder.parts)
                   : std::string();
    }
    return {};
}

std::string profile_folder_text(const RowFolder& folder, PathStyle style, const std::string& profile) {
    switch (folder.base) {
    case FolderBase::none:
    case FolderBase::windows:
    case FolderBase::program_data:
    case FolderBase::system_drive:
    case FolderBase::cache_home:
        break;
    // A fixed place below the profile, where folder_text would ask the variables of the running
    // process, which may belong to another user.
    case FolderBase::temp:
        return text::joined(style, text::joined(style, profile, {"AppData", "Local", "Temp"}), folder.parts);
    case FolderBase::local_appdata:
        return text::joined(style, text::joined(style, profile, {"AppData", "Local"}), folder.parts);
    case FolderBase::roaming_appdata:
        return text::joined(style, text::joined(style, profile, {"AppData", "Roaming"}), folder.parts);
    }
    return {};
}

int Locations::slot_of(std::string_view key, std::size_t folder) const {
    const std::span<const Row> table = rows();
    // The row index is checked before the table is read with it. With slots {0,0}, {2,0} and
    // {2,1}, the key of row 2 and folder 1 give 2.
    for (std::size_t i = 0; i < row_folders.size(); ++i)
        if (row_folders[i].row < table.size() && table[row_folders[i].row].key == key &&
            row_folders[i].folder == folder)
            return static_cast<int>(i);
    return -1;
}

const fs::path& Locations::path(std::string_view key, std::size_t folder) const {
    const int i = slot_of(key, folder);
    return i >= 0 && static_cast<std::size_t>(i) < paths.size() ? paths[static_cast<std::size_t>(i)] : NO_PATH;
}

const FolderPlace& Locations::place(std::string_view key, std::size_t folder) const {
    const int i = slot_of(key, folder);
    // The size check matters for a result of resolve_locations, which fills paths but leaves
    // places empty: each lookup then gives NO_PLACE.
    return i >= 0 && static_cast<std::size_t>(i) < places.size() ? places[static_cast<std::size_t>(i)] : NO_PLACE;
}

// The paths are not judged, so even a protected folder keeps its path here.
Locations resolve_locations(const EnvLookup& env, const SystemFolders& system) {
    Locations l;
    l.row_folders = row_slots(rows());
    for (const std::string& text : slot_texts(l.row_folders, NATIVE_STYLE, env, system))
        l.paths.push_back(path_from_utf8(text));
    return l;
}

std::vector<FolderPlace> judge_folders(PathStyle style, const EnvLookup& env, const SystemFolders& system) {
    auto places = judge_texts(slot_texts(row_slots(rows()), style, env, system), protected_table(style, env, system));
    // Relating the rows comes last because it compares the places with one another and needs the
    // whole list judged.
    relate_rows_by_text(places, style);
    return places;
}

Locations resolve_safe_locations(const EnvLookup& env, const SystemFolders& system) {
    // Answers "" for every name, so the second table is built from the system's records alone and
    // no variable can change it.
    const EnvLookup no_environment = [](const char*) { return std::string(); };
    const PlaceJudge judge(protected_table(NATIVE_STYLE, env, system),
                           protected_table(NATIVE_STYLE, no_environment, system_records(system)),
                           user_named_folders(env, system));
    const std::span<const Row> table = rows();
    Locations l;
    l.row_folders = row_slots(table);
    const std::vector<std::string> texts = slot_texts(l.row_folders, NATIVE_STYLE, env, system);
    for (std::size_t i = 0; i < l.row_folders.size(); ++i)
        l.places.push_back(
            judge.judge(texts[i], owner_of(table[l.row_folders[i].row].folders[l.row_folders[i].folder])));
    // Must run before the paths are filled: it can turn a found place into a shared one, which
    // then gets an empty path, so the folder is not measured and emptied twice.
    relate_rows_by_identity(l.places);
    for (const FolderPlace& place : l.places)
        l.paths.push_back(place.state == PlaceState::found ? path_from_utf8(place.resolved) : fs::path());
    // The shell's answer goes first, and APPDATA is used only when the shell gave none.
    l.locks.roaming_appdata = !system.roaming_appdata.empty() ? system.roaming_appdata : env("APPDATA");
    l.locks.home = env("HOME");
    return l;
}

// A lookup that fails leaves its field as "", so callers test for empty text and need no error
// path.
SystemFolders system_folders() {
    SystemFolders f;
    using platform::KnownFolder;
    f.windows = platform::windows_directory().value_or(std::string());
    // The profile as the profile list records it; the shell's answer only when that cannot be read.
    f.profile = platform::user_profile_directory().value_or(
        platform::known_folder(KnownFolder::profile).value_or(std::string()));
    f.users = platform::known_folder(KnownFolder::users).value_or(std::string());
    f.desktop = platform::known_folder(KnownFolder::desktop).value_or(std::string());
    f.documents = platform::known_folder(KnownFolder::documents).value_or(std::string());
    f.downloads = platform::known_folder(KnownFolder::downloads).value_or(std::string());
    f.program_data = platform::known_folder(KnownFolder::program_data).value_or(std::string());
    f.program_files = platform::known_folder(KnownFolder::program_files).value_or(std::string());
    f.program_files_x86 = platform::known_folder(KnownFolder::program_files_x86).value_or(std::string());
    f.local_appdata = platform::known_folder(KnownFolder::local_app_data).value_or(std::string());
    f.roaming_appdata = platform::known_folder(KnownFolder::roaming_app_data).value_or(std::string());
    for (const platform::RegisteredFolder& known : platform::registered_folders()) {
        if (known.name == "Recent")
            continue;
        // Both places are kept, since a folder the user moved may still have files at its default
        // place. When the two are equal, the folder is listed twice, as nothing here removes
        // duplicates.
        for (const std::string& place : {known.place, known.usual})
            if (!place.empty())
                f.known_folders.push_back(place);
    }
#ifndef _WIN32
    f.password_home = acting_user().home;
    // The desktop's user folders, at their defaults and where the user's settings put them.
    std::string user_dirs;
    for (const std::string& config :
         {text::joined(PathStyle::posix, f.password_home, {".config"}), process_env("XDG_CONFIG_HOME")}) {
        // Skips an unset or relative XDG_CONFIG_HOME, since a relative one would depend on the
        // working directory.
        if (config.empty() || config.front() != '/')
            continue;
        std::ifstream file(path_from_utf8(text::joined(PathStyle::posix, config, {"user-dirs.dirs"})));
        // A file that cannot be opened reads as empty. The added newline keeps the last line of
        // one file from running into the first line of the next.
        user_dirs += std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()) + "\n";
    }
    // HOME can differ from the password database's home, so the folders are worked out below both,
    // each time from the joined text of both files.
    for (const std::string& home : {f.password_home, process_env("HOME")})
        for (const std::string& folder : user_folders(home, user_dirs))
            f.known_folders.push_back(folder);
#endif
    return f;
}

namespace {
// Never freed: a worker may still be measuring while the process exits, and a destroyed
// static would pull the paths away under it.
std::mutex g_resolve;
// Guarded by g_resolve. Once it is not null, the locations and the row table are both settled, and
// the calls that would replace them return false.
const Locations* g_resolved = nullptr;
} // namespace

const Locations& locations() {
    // Asked once per category run, so the lock costs nothing worth keeping a second copy for.
    const std::lock_guard lock(g_resolve);
    // The work is done with the lock held, so threads that arrive together wait and get the same
    // object. Nothing called from here may call locations(), because the mutex is not recursive.
    // If the work throws, the pointer stays null and the next call tries again.
    if (g_resolved == nullptr)
        g_resolved = new Locations(resolve_safe_locations(process_env, system_folders()));
    return *g_resolved;
}

bool fix_locations(const EnvLookup& env, const SystemFolders& system) {
    const std::lock_guard lock(g_resolve);
    if (g_resolved != nullptr)
        return false;
    g_resolved = new Locations(resolve_safe_locations(env, system));
    return true;
}

bool use_rows(std::span<const Row> table) {
    const std::lock_guard lock(g_resolve);
    // The resolved slots hold row indices into the table, so a table put in later would make them
    // name other rows.
    if (g_resolved != nullptr)
        return false;
    detail::put_rows(table);
    return true;
}

Place place_of(std::string_view key) {
    Place place;
    const Row* row = row_of(key);
    if (row == nullptr) {
        place.state = PlaceState::missing;
        place.rule = rule::UNSET;
        return place;
    }
    // The recycle bins have no folder of their own to look up, so they are answered before the
    // locations are asked for. On Windows the default state, found, is returned with an empty
    // folder list.
    if (row->walk == RowWalk::recycle_bins) {
        if (!platform::is_windows()) {
            place.state = PlaceState::missing;
            place.rule = rule::WINDOWS_ONLY;
        }
        return place;
    }
    const Locations& l = locations();
    const std::span<const Row> table = rows();
    bool any_found = false;
    for (std::size_t f = 0; f < row->folder_list().size(); ++f) {
        const FolderPlace& folder = l.place(key, f);
        const std::string& shown = folder.state == PlaceState::found ? folder.resolved : folder.asked;
        if (!shown.empty())
            place.folders.push_back(shown);
        any_found = any_found || folder.state == PlaceState::found;
        // The first folder that is not found tells the row's state, unless another folder is measured.
        if (folder.state != PlaceState::found && place.rule.empty()) {
            place.state = folder.state;
            place.rule = folder.rule;
            place.rule_folder = folder.rule_folder;
            // shared_with is a slot index, so it goes through row_folders to reach the row and its
            // label: with slots {0,0}, {2,0} and {2,1}, the value 2 gives the label of row 2.
            if (folder.shared_with >= 0 && static_cast<std::size_t>(folder.shared_with) < l.row_folders.size())
                place.shared_with = table[l.row_folders[static_cast<std::size_t>(folder.shared_with)].row].label;
        }
    }
    // One measured folder is enough for the row to count as found, so what a missing or shared
    // folder recorded is cleared. A recorded refusal stays: folders judged refused and found show
    // as refused, while missing and found show as found.
    if (any_found && place.state != PlaceState::refused) {
        place.state = PlaceState::found;
        place.rule = {};
        place.rule_folder.clear();
        place.shared_with = {};
    }
    return place;
}

} // namespace junk
